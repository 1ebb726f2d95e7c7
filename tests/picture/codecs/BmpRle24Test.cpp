// The reader of OS/2 bitmaps with 24-bit run-length compression (ImageMagick 6 refuses them):
// runs, literal runs with their padding, line ends, deltas and the end mark as the layout defines
// them, and every refusal with its outcome.

#include "CodecTest.h"
#include "picture/codecs/BmpRle24.h"

namespace {

using namespace orvanta::test;

QByteArray Bitmap(int32_t width, int32_t height, const QByteArray &runs, uint32_t infoSize = 64,
                  uint16_t bits = 24, uint32_t compression = 4) {
    const uint32_t offset = 14 + infoSize;
    QByteArray info = Le32(infoSize) + Le32(uint32_t(width)) + Le32(uint32_t(height)) + Le16(1) + Le16(bits) +
                      Le32(compression);
    info += QByteArray(int(infoSize) - info.size(), '\0');
    return "BM" + Le32(offset + uint32_t(runs.size())) + Le32(0) + Le32(offset) + info + runs;
}

QByteArray Bgr(uint8_t r, uint8_t g, uint8_t b) { return Bytes({char(b), char(g), char(r)}); }

TEST(BmpRle24, RunsFollowTheLayout) {
    // Rows bottom-up: the bottom row a run of one red and a literal of green, blue, red (9 bytes,
    // padded to 10), a line end, then a delta of (1, 1) over the middle row to the top row's
    // second pixel, a run of 3 blue to its end, and the end mark.
    const QByteArray runs = QByteArray("\x01", 1) + Bgr(255, 0, 0) + QByteArray("\x00\x03", 2) + Bgr(0, 255, 0) +
                            Bgr(0, 0, 255) + Bgr(255, 0, 0) + QByteArray(1, '\0') + QByteArray("\x00\x00", 2) +
                            QByteArray("\x00\x02\x01\x01", 4) + QByteArray("\x03", 1) + Bgr(0, 0, 255) +
                            QByteArray("\x00\x01", 2);
    const OwnReaderResult r = RunOwnReader(DecodeBmpRle24, Bitmap(4, 3, runs));
    ASSERT_TRUE(r.taken && r.error.isEmpty()) << r.error.toStdString();
    const TColor32 red = Color32(255, 0, 0), green = Color32(0, 255, 0), blue = Color32(0, 0, 255),
                   black = Color32(0, 0, 0);
    const TColor32 expected[3][4] = {{black, blue, blue, blue}, {black, black, black, black}, {red, green, blue, red}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(r.bitmap.Pixel(x, y), expected[y][x]) << x << "," << y;
    // The corpus file through the front end.
    EXPECT_TRUE(DecodePath(Corpus("bmp/rgb24rle24.bmp")).error.isEmpty());
}

TEST(BmpRle24, EveryRefusalHasItsOutcome) {
    const QByteArray end("\x00\x01", 2);
    const char *tooShort = "Cannot load image. The file is too short for the picture its header describes.";
    ExpectRefusals(DecodeBmpRle24, {
        {"an empty file", QByteArray(), nullptr},
        {"no BM", "XX" + Bitmap(4, 3, end).mid(2), nullptr},
        {"a Windows header (40 bytes)", Bitmap(4, 3, end, 40), nullptr},
        {"8 bits", Bitmap(4, 3, end, 64, 8), nullptr},
        {"no compression", Bitmap(4, 3, end, 64, 24, 0), nullptr},
        {"top-down rows", Bitmap(4, -3, end), nullptr},
        {"header cut short", Bitmap(4, 3, end).left(30), nullptr},
        {"runs cut short", Bitmap(4, 3, QByteArray("\x03", 1) + Bgr(1, 2, 3).left(2)), tooShort},
        {"a literal cut short", Bitmap(4, 3, QByteArray("\x00\x05", 2) + Bgr(1, 2, 3)), tooShort},
        {"no pixels", Bitmap(0, 3, end), "Cannot load image. The picture has no pixels (0 x 3)."},
        {"over 2^28 pixels", Bitmap(20000, 20000, end),
         "Cannot load image. The picture is too large (20000 x 20000 pixels; at most 268435456 pixels)."},
        {"a large picture in a few bytes", Bitmap(8000, 8000, end), tooShort},
    });
}

} // namespace
