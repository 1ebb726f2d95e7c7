// The JPEG 2000 plug-in (jasperlib on OpenJPEG), found the way the program finds it: the
// container told by its signature whatever the extension says, the RGB, CMYK and YCC colour
// spaces as OpenJPEG's own opj_decompress shows them, and every refusal with its exact message.

#include "CodecTest.h"
#include "picture/ImageDLLLoader.h"

namespace {

using namespace orvanta::test;

class Jpeg2000Plugin : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        loader = new TImageDLLLoader;
        ASSERT_TRUE(loader->FindPluginDecoders(BinDir())) << "jasperlib.so not built";
    }
    static void TearDownTestSuite() {
        delete loader;
        loader = nullptr;
    }
    static TImageDLLLoader *loader;
};
TImageDLLLoader *Jpeg2000Plugin::loader = nullptr;

TEST_F(Jpeg2000Plugin, DecodesJpeg2000Files) {
    TBitmap32 bitmap;
    LoadPictureFile(Corpus("jpeg2000/input.jpc"), bitmap);
    EXPECT_EQ(bitmap.Width(), 70);
    EXPECT_EQ(bitmap.Height(), 46);
}

TEST_F(Jpeg2000Plugin, TheSignatureNamesTheContainer) {
    // JP2 boxes and a bare codestream, each under every JPEG 2000 extension.
    for (const char *file : {"jpeg2000/test-card-lossless.jp2", "jpeg2000/input.jpc"}) {
        const QByteArray bytes = ReadFile(Corpus(file));
        TBitmap32 reference;
        ASSERT_TRUE(DecodePath(Corpus(file), reference).error.isEmpty()) << file;
        for (const char *name : {"x.jp2", "x.jpc", "x.j2k", "x.j2c", "x.JPC"}) {
            TBitmap32 ours;
            const Outcome o = DecodeBytes(bytes, name, ours);
            ASSERT_TRUE(o.error.isEmpty()) << file << " as " << name << ": " << o.error.toStdString();
            EXPECT_EQ(MeanDifference(ours, reference), 0.0) << file << " as " << name;
        }
    }
}

// A JP2 file of raw planes (no component transform) whose colour box states the colour space.
QByteArray WithColourSpace(QByteArray jp2, uint32_t enumeratedSpace) {
    const qsizetype colr = jp2.indexOf("colr");
    EXPECT_GT(colr, 0);
    jp2.replace(colr + 7, 4, Be32(enumeratedSpace)); // after the method, precedence and approximation bytes
    return jp2;
}

TEST_F(Jpeg2000Plugin, ColourSpacesMatchOpenJpeg) {
    TempDir dir;
    const QString source = dir.file("source.png");
    RunTool("convert", {"-size", "48x32", "-seed", "4", "plasma:fractal", source});
    const auto planes = [&](const QStringList &colourspace, const QString &format, const QString &out) {
        RunTool("convert", QStringList{source} + colourspace + QStringList{"-interlace", "plane", "-depth", "8",
                                                                           format + ":" + dir.file(out)});
    };
    planes({}, "rgb", "rgb.raw");
    planes({"-colorspace", "CMYK"}, "cmyk", "cmyk.raw");
    planes({"-colorspace", "YCbCr", "-set", "colorspace", "sRGB"}, "rgb", "ycc.raw");
    const struct {
        const char *what;
        const char *raw;
        int components;
        uint32_t space; // the colour box's enumerated colour space
    } cases[] = {
        {"sRGB", "rgb.raw", 3, 16},
        {"CMYK", "cmyk.raw", 4, 12},
        {"sYCC", "ycc.raw", 3, 18},
        {"e-sYCC", "ycc.raw", 3, 24},
    };
    for (const auto &c : cases) {
        const QString jp2 = dir.file(QString("%1.jp2").arg(c.space)), png = dir.file(QString("%1.png").arg(c.space));
        RunTool("opj_compress", {"-i", dir.file(c.raw), "-F", QString("48,32,%1,8,u").arg(c.components), "-mct", "0",
                                 "-o", jp2});
        WriteFile(jp2, WithColourSpace(ReadFile(jp2), c.space));
        RunTool("opj_decompress", {"-i", jp2, "-o", png});
        TBitmap32 ours, reference;
        const Outcome o = DecodePath(jp2, ours);
        ASSERT_TRUE(o.error.isEmpty()) << c.what << ": " << o.error.toStdString();
        ASSERT_TRUE(DecodePath(png, reference).error.isEmpty()) << c.what;
        EXPECT_LE(MeanDifference(ours, reference), 1.0) << c.what;
        // And all of them show the picture they were made from.
        EXPECT_LE(MeanDifference(ours, MagickRendering(source, 48, 32)), 2.5) << c.what;
    }
}

TEST_F(Jpeg2000Plugin, EveryRefusalHasItsMessage) {
    const QByteArray good = ReadFile(Corpus("jpeg2000/test-card-lossless.jp2"));
    ExpectRefusals({"x.jp2", "x.j2k"}, {
        {"an empty file", QByteArray(), "Error in bitmap data"},
        {"a PNG", ReadFile(Corpus("png/basn2c08.png")), "Error in bitmap data"},
        {"the signature box only", good.left(12), "Error in bitmap data"},
        {"cut in half", good.left(good.size() / 2), "Error in bitmap data"},
        {"a bare codestream cut short", ReadFile(Corpus("jpeg2000/input.jpc")).left(40), "Error in bitmap data"},
        {"no height (corpus)", ReadFile(Corpus("jpeg2000/zero_height.j2k")), "Error in bitmap data"},
    });
    EXPECT_EQ(DecodePath("/nonexistent/x.jp2").error, "Unable to open file");
}

} // namespace
