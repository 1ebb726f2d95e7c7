// Camera RAW files through the front end (libraw): a DNG of sensor data develops at half size,
// a DNG with a full-size preview shows the preview, the camera's orientation turns either one;
// every refusal has its message, and no claim of a huge sensor allocates beyond the limits.

#include "DngFixture.h"
#include "ModernDecoderTestSupport.h"

using namespace orvanta::test;

namespace {

class RawDecoder : public ::testing::Test {
protected:
    void SetUp() override {
        photo.load(CorpusDir() + "/jpeg/flower.jpg");
        ASSERT_FALSE(photo.isNull());
    }
    TempDir dir;
    QImage photo;
};

} // namespace

TEST_F(RawDecoder, SensorDataAndPreviews) {
    ASSERT_TRUE(WriteDng(dir.file("sensor.dng"), {photo}));
    DngContent turned{photo};
    turned.orientation = 6;
    ASSERT_TRUE(WriteDng(dir.file("turned.dng"), turned));
    ASSERT_TRUE(RunTool("convert", {CorpusDir() + "/jpeg/flower.jpg", "-resize", "432x324!", dir.file("preview.jpg")}));
    DngContent withPreview{photo, ReadBytes(dir.file("preview.jpg")), 432, 324};
    ASSERT_TRUE(WriteDng(dir.file("preview.dng"), withPreview));
    withPreview.orientation = 8;
    ASSERT_TRUE(WriteDng(dir.file("preview-turned.dng"), withPreview));
    const struct {
        const char *file;
        bool upright;
        const char *decoded;
        int fullW, fullH;
    } cases[] = {
        {"sensor.dng", false, "240x180", 480, 360},     // half size, the sensor's full size reported
        {"turned.dng", true, "180x240", 360, 480},
        {"turned.dng", false, "240x180", 480, 360},
        {"preview.dng", false, "432x324", 432, 324},    // the preview, at its own size
        {"preview-turned.dng", true, "324x432", 324, 432},
    };
    for (const auto &c : cases) {
        TBitmap32 bitmap;
        PictureSize full;
        EXPECT_EQ(DecodeResult(dir.file(c.file), bitmap, c.upright, &full), c.decoded) << c.file << " " << c.upright;
        EXPECT_EQ(full.Width, c.fullW) << c.file;
        EXPECT_EQ(full.Height, c.fullH) << c.file;
    }
    // Every extension of the camera formats reaches libraw, which reads the file by its content.
    for (const char *ext : {"cr2", "cr3", "nef", "arw", "orf", "rw2", "raf", "pef", "srw"}) {
        ASSERT_TRUE(QFile::copy(dir.file("sensor.dng"), dir.file(QStringLiteral("sensor.") + ext)));
        TBitmap32 bitmap;
        EXPECT_EQ(DecodeResult(dir.file(QStringLiteral("sensor.") + ext), bitmap), "240x180") << ext;
    }
}

TEST_F(RawDecoder, RefusesBrokenAndHostileFiles) {
    ASSERT_TRUE(WriteDng(dir.file("good.dng"), {photo}));
    const QByteArray good = ReadBytes(dir.file("good.dng"));
    auto claiming = [&](int w, int h) {
        DngContent content;
        content.claimWidth = w;
        content.claimHeight = h;
        EXPECT_TRUE(WriteDng(dir.file("claim.dng"), content));
        return ReadBytes(dir.file("claim.dng"));
    };
    const QString invalid = "Cannot load image. Invalid or unexpected RAW image format.";
    ExpectRefusals(dir.file("bad.dng"), {
        {"empty", QByteArray(), invalid},
        {"truncated", good.left(good.size() / 3), invalid},
        {"header only", good.left(16), invalid},
        {"garbage", QByteArray(70000, 'r'), invalid},
        {"a JPEG", ReadBytes(CorpusDir() + "/jpeg/flower.jpg"), invalid},
        {"100000 x 100000", claiming(100000, 100000), invalid},
        {"60000 x 60000", claiming(60000, 60000),
         "Cannot load image. The picture is too large (60000 x 60000 pixels; at most 268435456 pixels)."},
        {"16000 x 16000", claiming(16000, 16000),
         "Cannot load image. The file is too short for the picture its header describes."},
    });
}
