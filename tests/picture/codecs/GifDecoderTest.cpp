// GIF decoder (giflib): every way a file is refused, with its exact message; the logical screen
// may be larger than the first image.

#include "CodecTest.h"

namespace {

using namespace orvanta::test;

QByteArray GifWithScreen(uint16_t width, uint16_t height) {
    QByteArray gif = ReadFile(Corpus("gif/hopper.gif"));
    gif[6] = char(width);
    gif[7] = char(width >> 8);
    gif[8] = char(height);
    gif[9] = char(height >> 8);
    return gif;
}

TEST(GifDecoder, EveryRefusalHasItsMessage) {
    const QByteArray good = ReadFile(Corpus("gif/hopper.gif"));
    const char *invalid = "Cannot load image. Invalid or unexpected GIF image format.";
    ExpectRefusals({"x.gif", "x.GIF"}, {
        {"a PNG", ReadFile(Corpus("png/basn2c08.png")), invalid},
        {"an empty file", QByteArray(), invalid},
        {"the screen descriptor only", good.left(13), invalid},
        {"screen over 2^28 pixels", GifWithScreen(65535, 65535),
         "Cannot load image. The picture is too large (65535 x 65535 pixels; at most 268435456 pixels)."},
        {"screen of 256 MP in 15 KB", GifWithScreen(16000, 16000),
         "Cannot load image. The file is too short for the picture its header describes."},
    });
}

// Up to 16 MP (a 64 MB bitmap) a picture needs no data behind it: a GIF whose screen is larger
// than its first image is fine.
TEST(GifDecoder, ModestPicturesNeedNoDataBehindThem) {
    const Outcome o = DecodeBytes(GifWithScreen(4096, 4096), "x.gif");
    EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
    EXPECT_EQ(o.width, 4096);
    EXPECT_EQ(o.height, 4096);
}

} // namespace
