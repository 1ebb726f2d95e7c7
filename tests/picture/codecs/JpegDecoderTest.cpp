// JPEG decoder (libjpeg-turbo): every way a file is refused, with its exact message. Broken files
// carry libjpeg's own wording after the message code.

#include "CodecTest.h"

namespace {

using namespace orvanta::test;

// testorig.jpg with its frame header claiming another size.
QByteArray JpegWithSize(uint16_t width, uint16_t height) {
    QByteArray jpeg = ReadFile(Corpus("jpeg/testorig.jpg"));
    const qsizetype sof = jpeg.indexOf("\xFF\xC0");
    EXPECT_GT(sof, 0);
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width);
    return jpeg;
}

TEST(JpegDecoder, EveryRefusalHasItsMessage) {
    const QByteArray good = ReadFile(Corpus("jpeg/testorig.jpg"));
    ExpectRefusals({"x.jpg"}, {
        {"a bitmap", ReadFile(Corpus("bmp/rgb24.bmp")), "JPEG error #53: Not a JPEG file: starts with 0x42 0x4d"},
        {"an empty file", QByteArray(), "JPEG error #42: Empty input file"},
        {"only the start marker", good.left(2), "JPEG error #51: JPEG datastream contains no image"},
        {"cut inside the headers", good.left(300), "JPEG error #59: Invalid JPEG file structure: missing SOS marker"},
        {"a frame of no pixels", JpegWithSize(0, 10), "JPEG error #32: Empty JPEG image (DNL not supported)"},
        {"over 2^28 pixels", JpegWithSize(60000, 60000),
         "Cannot load image. The picture is too large (60000 x 60000 pixels; at most 268435456 pixels)."},
        {"256 MP in 5 KB", JpegWithSize(16000, 16000),
         "Cannot load image. The file is too short for the picture its header describes."},
        {"a damaged header (corpus)", ReadFile(Corpus("jpeg/corrupt-header.jpg")), "JPEG error #51: JPEG datastream contains no image"},
    });
}

// A file cut inside its scans shows what it has at its full size (libjpeg only warns and
// fills the missing blocks with mid grey).
TEST(JpegDecoder, ACutScanShowsWhatItHas) {
    const QByteArray good = ReadFile(Corpus("jpeg/testorig.jpg"));
    TBitmap32 bitmap;
    const Outcome o = DecodeBytes(good.left(good.size() * 6 / 10), "x.jpg", bitmap);
    ASSERT_TRUE(o.error.isEmpty()) << o.error.toStdString();
    EXPECT_EQ(o.width, 227);
    EXPECT_EQ(o.height, 149);
    EXPECT_EQ(bitmap.Pixel(226, 148), Color32(128, 128, 128));
}

} // namespace
