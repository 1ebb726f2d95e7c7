// Large ordinary pictures through every decoder on ImageMagick: an 8000 x 5000 picture (40
// megapixels, more than the memory that Debian's ImageMagick policy allows) decodes in every
// format, whatever the machine's policy says. With MAGICK_CONFIGURE_PATH naming a policy that
// allows 16 MiB, 1000 pixels a side and one megapixel, run as ORVANTA_STRICT_MAGICK_POLICY=1
// (a second run of this program), the same pictures still decode.

#include "CodecTest.h"

#include <QDir>
#include <cstdlib>

namespace {

using namespace orvanta::test;

// Installs the strict policy before anything starts ImageMagick in this process.
class StrictPolicy : public ::testing::Environment {
public:
    void SetUp() override {
        if (!qEnvironmentVariableIsSet("ORVANTA_STRICT_MAGICK_POLICY"))
            return;
        folder_ = std::make_unique<TempDir>();
        WriteFile(folder_->file("policy.xml"),
                  "<policymap>\n"
                  "<policy domain=\"resource\" name=\"memory\" value=\"16MiB\"/>\n"
                  "<policy domain=\"resource\" name=\"map\" value=\"32MiB\"/>\n"
                  "<policy domain=\"resource\" name=\"width\" value=\"1000\"/>\n"
                  "<policy domain=\"resource\" name=\"height\" value=\"1000\"/>\n"
                  "<policy domain=\"resource\" name=\"area\" value=\"1000000\"/>\n"
                  "<policy domain=\"resource\" name=\"disk\" value=\"0\"/>\n"
                  "</policymap>\n");
        qputenv("MAGICK_CONFIGURE_PATH", folder_->path().toLocal8Bit());
        // ImageMagick reads its policies once, as it starts: here, with the strict one in force.
        DecoderTable::Instance();
        // The tools that make the pictures run under the machine's policy.
        qunsetenv("MAGICK_CONFIGURE_PATH");
    }

private:
    std::unique_ptr<TempDir> folder_;
};
const auto *const kStrictPolicy = ::testing::AddGlobalTestEnvironment(new StrictPolicy);

TEST(MagickLimits, LargeOrdinaryPicturesDecodeInEveryFormat) {
    TempDir dir;
    const QString source = dir.file("source.miff");
    // Red at the top, blue at the bottom, a white square in the top-left corner.
    RunTool("convert", {"-size", "8000x5000", "gradient:red-blue", "-fill", "white", "-draw", "rectangle 0,0 99,99",
                        "-type", "TrueColor", source});
    const struct {
        const char *file;
        const char *coder;   // ImageMagick's output coder prefix
        QStringList options; // and options
    } cases[] = {
        {"big.bmp", "BMP3:", {}},  {"big.ppm", "", {}}, {"big.pnm", "PPM:", {}}, {"big.pgm", "", {}},
        {"big.tga", "", {}},       {"big.pcx", "", {}}, {"big.sgi", "", {}},     {"big.ras", "SUN:", {}},
        {"big.psd", "", {}},       {"big.dds", "DDS:", {"-define", "dds:compression=none"}},
        {"bigdxt.dds", "DDS:", {"-define", "dds:compression=dxt1", "-define", "dds:mipmaps=0"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        RunTool("convert", QStringList{source} + c.options + QStringList{c.coder + dir.file(c.file)});
        TBitmap32 ours;
        const Outcome o = DecodePath(dir.file(c.file), ours);
        ASSERT_TRUE(o.error.isEmpty()) << o.error.toStdString();
        ASSERT_EQ(o.width, 8000);
        ASSERT_EQ(o.height, 5000);
        const bool grey = QString(c.file).endsWith(".pgm");
        const auto near = [](TColor32 c, int r, int g, int b) {
            return std::abs(RedOf(c) - r) <= 4 && std::abs(GreenOf(c) - g) <= 4 && std::abs(BlueOf(c) - b) <= 4;
        };
        EXPECT_TRUE(near(ours.Pixel(50, 50), 255, 255, 255)) << std::hex << ours.Pixel(50, 50);
        if (!grey) {
            EXPECT_TRUE(near(ours.Pixel(7999, 0), 255, 0, 0)) << std::hex << ours.Pixel(7999, 0);
            EXPECT_TRUE(near(ours.Pixel(4000, 4999), 0, 0, 255)) << std::hex << ours.Pixel(4000, 4999);
        }
        QFile::remove(dir.file(c.file));
    }
}

} // namespace
