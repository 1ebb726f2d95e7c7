// PNG decoder (libpng): every way a file is refused, with its exact message, and sizes checked
// before anything of the picture's size is allocated.

#include "CodecTest.h"

namespace {

using namespace orvanta::test;

uint32_t Crc32(const QByteArray &bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (char ch : bytes) {
        crc ^= uint8_t(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG with the given size and one tiny IDAT chunk.
QByteArray CraftPng(uint32_t width, uint32_t height) {
    QByteArray ihdr = "IHDR" + Be32(width) + Be32(height) + QByteArray("\x08\x02\x00\x00\x00", 5);
    QByteArray idat = QByteArray("IDAT") + QByteArray::fromHex("789c030000000001");
    QByteArray png = QByteArray::fromHex("89504e470d0a1a0a");
    png += Be32(13) + ihdr + Be32(Crc32(ihdr));
    png += Be32(uint32_t(idat.size() - 4)) + idat + Be32(Crc32(idat));
    png += Be32(0) + QByteArray("IEND") + Be32(Crc32("IEND"));
    return png;
}

TEST(PngDecoder, EveryRefusalHasItsMessage) {
    const QByteArray good = ReadFile(Corpus("png/basn2c08.png"));
    const char *invalid = "Cannot load image. Invalid or unexpected PNG image format.";
    ExpectRefusals({"x.png"}, {
        {"a JPEG", ReadFile(Corpus("jpeg/testorig.jpg")), invalid},
        {"an empty file", QByteArray(), invalid},
        {"the signature only", good.left(8), invalid},
        {"over 2^28 pixels", CraftPng(20000, 20000),
         "Cannot load image. The picture is too large (20000 x 20000 pixels; at most 268435456 pixels)."},
        {"wider than any side", CraftPng(2000000, 1), invalid},
        {"2^28 pixels in 80 bytes", CraftPng(16384, 16384),
         "Cannot load image. The file is too short for the picture its header describes."},
        {"a bad header checksum (corpus)", ReadFile(Corpus("png/xcrn0g04.png")), invalid},
    });
}

} // namespace
