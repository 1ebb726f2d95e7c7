// WebP pictures through the front end: lossy, lossless with alpha and animated files made by
// libwebp's own tools decode at their size and opaque; every refusal has its message.

#include "ModernDecoderTestSupport.h"

using namespace orvanta::test;

namespace {

QString Corpus(const char *name) { return CorpusDir() + "/" + name; }

class WebpDecoder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(RunTool("convert", {Corpus("jpeg/flower.jpg"), dir.file("photo.png")}));
        // A picture with a transparent border, for the lossless and alpha rows.
        ASSERT_TRUE(RunTool("convert", {dir.file("photo.png"), "-alpha", "set", "-bordercolor", "none", "-border",
                                        "10", dir.file("alpha.png")}));
    }
    TempDir dir;
};

} // namespace

TEST_F(WebpDecoder, DecodesWhatLibwebpsToolsWrite) {
    ASSERT_TRUE(RunTool("cwebp", {"-quiet", "-q", "80", dir.file("photo.png"), "-o", dir.file("lossy.webp")}));
    ASSERT_TRUE(RunTool("cwebp", {"-quiet", "-lossless", "-exact", dir.file("alpha.png"), "-o", dir.file("alpha.webp")}));
    // An animation's frames share one size: the photo grows to the bordered picture's.
    ASSERT_TRUE(RunTool("convert", {dir.file("photo.png"), "-resize", "500x380!", dir.file("photo500.png")}));
    ASSERT_TRUE(RunTool("img2webp", {"-loop", "0", "-lossy", dir.file("photo500.png"), "-d", "100",
                                     dir.file("alpha.png"), "-o", dir.file("anim.webp")}));
    const struct {
        const char *file;
        const char *size;
    } cases[] = {{"lossy.webp", "480x360"}, {"alpha.webp", "500x380"}, {"anim.webp", "500x380"}};
    for (const auto &c : cases) {
        TBitmap32 bitmap;
        EXPECT_EQ(DecodeResult(dir.file(c.file), bitmap), c.size) << c.file;
        bool opaque = true;
        for (int i = 0; i < bitmap.Width() * bitmap.Height(); ++i)
            opaque = opaque && AlphaOf(bitmap.Bits()[i]) == 255;
        EXPECT_TRUE(opaque) << c.file;
    }
}

TEST_F(WebpDecoder, RefusesBrokenAndHostileFiles) {
    ASSERT_TRUE(RunTool("cwebp", {"-quiet", dir.file("photo.png"), "-o", dir.file("good.webp")}));
    const QByteArray good = ReadBytes(dir.file("good.webp"));
    // A lossless header that claims 16384 x 16384 pixels with nothing behind it.
    QByteArray vp8l("RIFF\x1a\0\0\0WEBPVP8L\x0d\0\0\0\x2f\xff\xff\xff\x0f\0\0\0\0\0\0\0\0\0", 34);
    // An extended header whose canvas is 16777216 x 16777216.
    QByteArray vp8x("RIFF\x16\0\0\0WEBPVP8X\x0a\0\0\0\0\0\0\0\xff\xff\xff\xff\xff\xff", 30);
    const QString invalid = "Cannot load image. Invalid or unexpected WebP image format.";
    ExpectRefusals(dir.file("bad.webp"), {
        {"empty", QByteArray(), invalid},
        {"truncated", good.left(good.size() / 2), invalid},
        {"header only", good.left(30), invalid},
        {"garbage", QByteArray(4000, 'W'), invalid},
        {"16384 x 16384 in 34 bytes", vp8l,
         "Cannot load image. The file is too short for the picture its header describes."},
        {"absurd canvas", vp8x, invalid},
    });
}
