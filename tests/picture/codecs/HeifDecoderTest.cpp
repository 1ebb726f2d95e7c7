// HEIC and AVIF pictures through the front end (libheif): what heif-enc and avifenc write
// decodes at its size, rotated and mirrored as the file says when upright pictures are asked
// for; every refusal has its message.

#include "ModernDecoderTestSupport.h"

#include <QtEndian>

using namespace orvanta::test;

namespace {

// The file with the sizes of its first 'ispe' box replaced.
QByteArray WithImageSize(QByteArray file, uint32_t w, uint32_t h) {
    const qsizetype at = file.indexOf("ispe");
    if (at < 0 || at + 16 > file.size())
        return QByteArray();
    qToBigEndian(w, file.data() + at + 8);
    qToBigEndian(h, file.data() + at + 12);
    return file;
}

class HeifDecoder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(RunTool("convert", {CorpusDir() + "/jpeg/flower.jpg", dir.file("photo.png")}));
        // Small files, so that a claim of a huge picture is not backed by their data.
        ASSERT_TRUE(RunTool("heif-enc", {"-q", "10", dir.file("photo.png"), "-o", dir.file("photo.heic")}));
        ASSERT_TRUE(RunTool("avifenc", {"-s", "9", dir.file("photo.png"), dir.file("photo.avif")}));
        ASSERT_TRUE(RunTool("avifenc", {"-s", "9", "--irot", "1", "--imir", "0", dir.file("photo.png"),
                                        dir.file("turned.avif")}));
    }
    TempDir dir;
};

} // namespace

TEST_F(HeifDecoder, DecodesWhatTheToolsWrite) {
    const struct {
        const char *file;
        bool upright;
        const char *size;
    } cases[] = {{"photo.heic", false, "480x360"}, {"photo.avif", false, "480x360"},
                 {"turned.avif", true, "360x480"}, {"turned.avif", false, "480x360"}};
    for (const auto &c : cases) {
        TBitmap32 bitmap;
        EXPECT_EQ(DecodeResult(dir.file(c.file), bitmap, c.upright), c.size) << c.file << " upright " << c.upright;
    }
}

TEST_F(HeifDecoder, RefusesBrokenAndHostileFiles) {
    for (const char *ext : {"heic", "avif"}) {
        const QByteArray good = ReadBytes(dir.file(QStringLiteral("photo.") + ext));
        ASSERT_FALSE(good.isEmpty());
        const QString shortName = QString(ext) == "heic" ? "HEIF" : "AVIF";
        const QString invalid = "Cannot load image. Invalid or unexpected " + shortName + " image format.";
        ExpectRefusals(dir.file(QStringLiteral("bad.") + ext), {
            {"empty", QByteArray(), invalid},
            {"truncated", good.left(good.size() / 2), invalid},
            {"boxes only", good.left(400), invalid},
            {"garbage", QByteArray(5000, 'h'), invalid},
            {"100000 x 100000", WithImageSize(good, 100000, 100000),
             "Cannot load image. The picture is too large (100000 x 100000 pixels; at most 268435456 pixels)."},
            {"30000 x 30000", WithImageSize(good, 30000, 30000),
             "Cannot load image. The picture is too large (30000 x 30000 pixels; at most 268435456 pixels)."},
            {"16000 x 16000", WithImageSize(good, 16000, 16000),
             "Cannot load image. The file is too short for the picture its header describes."},
            {"no pixels", WithImageSize(good, 0, 0), "Cannot load image. The picture has no pixels (0 x 0)."},
        });
    }
}
