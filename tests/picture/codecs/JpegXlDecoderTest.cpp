// JPEG XL pictures through the front end (libjxl): lossy, lossless and recompressed JPEG files
// made by cjxl decode at their size; every refusal has its message.

#include "ModernDecoderTestSupport.h"

#include <vector>

using namespace orvanta::test;

namespace {

// A bare codestream header (signature, size, default metadata) claiming w x h pixels and then
// nothing: the fields are written least significant bit first.
QByteArray CodestreamClaiming(uint32_t w, uint32_t h) {
    std::vector<bool> bits;
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            bits.push_back((v >> i) & 1u);
    };
    auto size = [&](uint32_t v) { // U32(1 + u(9), 1 + u(13), 1 + u(18), 1 + u(30))
        const int widths[4] = {9, 13, 18, 30};
        for (int sel = 0; sel < 4; ++sel)
            if (v - 1 < (1u << widths[sel])) {
                put(uint32_t(sel), 2);
                put(v - 1, widths[sel]);
                return;
            }
    };
    put(0, 1); // not small
    size(h);
    put(0, 3); // no ratio: the width follows
    size(w);
    put(1, 1); // default image metadata
    QByteArray out("\xff\x0a", 2);
    for (size_t i = 0; i < bits.size(); i += 8) {
        uint8_t byte = 0;
        for (size_t b = 0; b < 8 && i + b < bits.size(); ++b)
            byte |= uint8_t(bits[i + b]) << b;
        out.append(char(byte));
    }
    return out + QByteArray(8, '\0');
}

class JpegXlDecoder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(RunTool("convert", {CorpusDir() + "/jpeg/flower.jpg", "-define",
                                        "png:exclude-chunk=gAMA,cHRM,sRGB,iCCP", dir.file("photo.png")}));
    }
    TempDir dir;
};

} // namespace

TEST_F(JpegXlDecoder, DecodesWhatCjxlWrites) {
    ASSERT_TRUE(RunTool("cjxl", {"--quiet", dir.file("photo.png"), dir.file("lossy.jxl")}));
    ASSERT_TRUE(RunTool("cjxl", {"--quiet", "-d", "0", dir.file("photo.png"), dir.file("lossless.jxl")}));
    ASSERT_TRUE(RunTool("cjxl", {"--quiet", CorpusDir() + "/jpeg/flower.jpg", dir.file("recompressed.jxl")}));
    for (const char *file : {"lossy.jxl", "lossless.jxl", "recompressed.jxl"}) {
        TBitmap32 bitmap;
        EXPECT_EQ(DecodeResult(dir.file(file), bitmap), "480x360") << file;
    }
}

TEST_F(JpegXlDecoder, RefusesBrokenAndHostileFiles) {
    ASSERT_TRUE(RunTool("cjxl", {"--quiet", dir.file("photo.png"), dir.file("good.jxl")}));
    const QByteArray good = ReadBytes(dir.file("good.jxl"));
    const QString invalid = "Cannot load image. Invalid or unexpected JPEG XL image format.";
    ExpectRefusals(dir.file("bad.jxl"), {
        {"empty", QByteArray(), invalid},
        {"truncated", good.left(good.size() / 2), invalid},
        {"signature only", QByteArray("\xff\x0a", 2), invalid},
        {"garbage", QByteArray(3000, 'j'), invalid},
        {"100000 x 100000", CodestreamClaiming(100000, 100000),
         "Cannot load image. The picture is too large (100000 x 100000 pixels; at most 268435456 pixels)."},
        {"16000 x 16000", CodestreamClaiming(16000, 16000),
         "Cannot load image. The file is too short for the picture its header describes."},
        {"4000 x 3000 and no frame", CodestreamClaiming(4000, 3000), invalid},
    });
}
