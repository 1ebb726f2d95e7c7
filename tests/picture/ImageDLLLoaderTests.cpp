// Decoder plug-ins: discovery by name, the entry points by their exact names, load-filter parsing,
// precedence in the decoder table, error codes and the conversion of the plug-in's record.

#include "TestEnv.h"
#include "picture/Bitmap32.h"
#include "picture/ImageDLLLoader.h"
#include "picture/PictureLoader.h"
#include "platform/Errors.h"

#include <QDir>
#include <QFile>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// ASSERT_TRUE inside this void helper ends only the helper on failure; the test itself carries on.
void Copy(const char *from, const QString &to) { ASSERT_TRUE(QFile::copy(from, to)) << to.toStdString(); }

void WriteText(const QString &path, const QByteArray &text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Returns the message of a thrown OrvantaError, or "<no error>" when the action throws nothing.
// Other exception types pass through.
QString Error(const std::function<void()> &action) {
    try {
        action();
    } catch (const OrvantaError &e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

TEST(ImageDLLLoader, KeepsOnlyTheTwoLibraryNamesWithTheirEntryPoints) {
    orvanta::test::TempDir dir;
    // The upper-case name is still found, so matching library names ignores case.
    Copy(TEST_PLUGIN_FULL, dir.file("JasperLib.SO"));  // the name in any case
    Copy(TEST_PLUGIN_FULL, dir.file("other.so"));      // any other library is left alone
    // A directory whose name only begins with a library name isn't taken.
    QDir().mkdir(dir.file("tiffread.so.d"));
    DecoderTable table;
    TImageDLLLoader loader(&table);
    // Works without a trailing slash; the next test passes one.
    EXPECT_TRUE(loader.FindPluginDecoders(dir.path())); // no trailing slash
    ASSERT_EQ(loader.Plugins().size(), 1u);
    const TImageDLLLoader::Plugin &p = loader.Plugins()[0];
    EXPECT_TRUE(p.FileName.endsWith("JasperLib.SO"));
    EXPECT_TRUE(p.LibLoadImage && p.LibSaveImage && p.LibFreeImage);
    // The filter is kept verbatim. Extensions come out upper-cased, in order of first appearance
    // across both halves, each once: TST, TIF, then TIFF, with the repeated TST and TIF dropped.
    EXPECT_EQ(p.LoadFilter, "Test pictures (*.tst;*.TST;*.tif)|*.tst;*.tiff;*.tif;*.TST");
    EXPECT_EQ(p.SaveFilter, "Test pictures|*.tst");
    EXPECT_EQ(p.Extensions, QStringList({"TST", "TIF", "TIFF"}));
}

TEST(ImageDLLLoader, SkipsLibrariesWithoutTheFreeEntryPointOrThatDoNotLoad) {
    orvanta::test::TempDir dir;
    // This copy lacks the free entry point, and the next file isn't a library at all; each is
    // skipped.
    Copy(TEST_PLUGIN_NOFREE, dir.file("tiffread.so"));
    WriteText(dir.file("jasperlib.so"), "not a library");
    DecoderTable table;
    const size_t before = table.Entries().size();
    TImageDLLLoader loader(&table);
    // Returns false when no plug-in is kept, and the table then stays unchanged.
    EXPECT_FALSE(loader.FindPluginDecoders(dir.path() + "/"));
    EXPECT_TRUE(loader.Plugins().empty());
    EXPECT_EQ(table.Entries().size(), before);
}

TEST(ImageDLLLoader, AddsEachExtensionOnceAndTakesPrecedence) {
    orvanta::test::TempDir dir;
    Copy(TEST_PLUGIN_FULL, dir.file("tiffread.so"));
    DecoderTable table;
    const size_t before = table.Entries().size();
    {
        // Scoped so that the loader's destructor runs before the final size check.
        TImageDLLLoader loader(&table);
        ASSERT_TRUE(loader.FindPluginDecoders(dir.path()));
        const std::vector<DecoderTable::Entry> entries = table.Entries();
        // One entry per extension is appended after the existing ones, lower-cased, with the
        // description equal to the extension.
        ASSERT_EQ(entries.size(), before + 3);
        EXPECT_EQ(entries[before].Extension, "tst");
        EXPECT_EQ(entries[before].Description, "tst");
        EXPECT_EQ(entries[before + 1].Extension, "tif");
        EXPECT_EQ(entries[before + 2].Extension, "tiff");
        // The plug-in now serves tif: a file it reads as a 2 x 1 picture.
        WriteText(dir.file("x.tif"), "0 2 1 3");
        TBitmap32 bitmap;
        // Find must give the plug-in's decoder for tif, even though the table held entries before.
        table.Find("tif")(dir.file("x.tif"), bitmap);
        EXPECT_EQ(bitmap.Width(), 2);
        EXPECT_EQ(bitmap.Height(), 1);
    }
    EXPECT_EQ(table.Entries().size(), before); // the loader took its entries out again
}

TEST(ParseLoadFilterExtensions, FindsEveryPatternOnce) {
    // JP2 appears in both halves and in two cases, yet it is listed once.
    EXPECT_EQ(ParseLoadFilterExtensions("JPEG 2000 (*.jp2;*.j2k)|*.jp2;*.j2k;*.JP2"), QStringList({"JP2", "J2K"}));
    // An extension that begins another one still counts as its own.
    EXPECT_EQ(ParseLoadFilterExtensions("*.tiff;*.tif"), QStringList({"TIFF", "TIF"}));
    // "*." and "*" have no extension and are dropped; underscores and digits are kept.
    EXPECT_EQ(ParseLoadFilterExtensions("*.my_ext1|*.|*"), QStringList({"MY_EXT1"}));
    EXPECT_TRUE(ParseLoadFilterExtensions("").isEmpty());
}

class PluginDecodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Copy(TEST_PLUGIN_FULL, dir.file("jasperlib.so"));
        ASSERT_TRUE(loader.FindPluginDecoders(dir.path()));
        // The test plug-in exports an extra counter of calls to its free entry point. Tests use it
        // to check that each record handed back is freed.
        freeCount = reinterpret_cast<int (*)()>(dlsym(loader.Plugins()[0].Handle, "TestPluginFreeCount"));
        ASSERT_TRUE(freeCount);
    }
    // Writes the content under the given name, decodes it through the normal picture loader, and
    // returns the error message or "<no error>".
    QString Decode(const QByteArray &content, TBitmap32 &bitmap, const char *name = "picture.tst") {
        WriteText(dir.file(name), content);
        return Error([&] { LoadPictureFile(dir.file(name), bitmap); });
    }
    orvanta::test::TempDir dir;
    TImageDLLLoader loader; // uses the program-wide table, as LoadPictureFile does
    int (*freeCount)() = nullptr;
};

TEST_F(PluginDecodeTest, ErrorCodesBecomeMessages) {
    const struct {
        const char *content;
        const char *message;
    } cases[] = {
        {"2 1 1 3", "Unable to open file"},     {"3 1 1 3", "Error in bitmap data"},
        {"4 1 1 3", "Unsupported pixel format"}, {"5 1 1 3", "Unable to close file"},
        {"7 1 1 3", "Error in bitmap data: 7"},  {"-1 1 1 3", "Error in bitmap data: -1"},
    };
    // Codes 2 to 5 map to fixed messages; codes without a message of their own, such as 7 or -1,
    // get the generic text with the number appended.
    for (const auto &c : cases) {
        TBitmap32 bitmap;
        EXPECT_EQ(Decode(c.content, bitmap), c.message) << c.content;
    }
}

TEST_F(PluginDecodeTest, FourPlanesAreLoadedButRefused) {
    TBitmap32 bitmap;
    const int before = freeCount();
    EXPECT_EQ(Decode("0 3 2 4", bitmap), "The image contains 4 color planes, only 3 were loaded");
    // The record is freed even though the picture is refused: one free per decode.
    EXPECT_EQ(freeCount(), before + 1);
    EXPECT_EQ(Decode("0 3 2 0x14", bitmap), "The image contains 4 color planes, only 3 were loaded");
    // A failed conversion still gives the record back.
    EXPECT_EQ(Decode("0 3 2 0x10", bitmap), "Unsupported bitmap format");
    EXPECT_EQ(Decode("0 3 2 0x22", bitmap), "Unsupported pixel format");
    // Four decodes mean four frees, including the two whose conversion failed.
    EXPECT_EQ(freeCount(), before + 4);
}

TEST_F(PluginDecodeTest, ThreePlanesAreBlueGreenRed) {
    TBitmap32 bitmap;
    // The upper-case extension is still served by the plug-in.
    ASSERT_EQ(Decode("0 3 2 3", bitmap, "upper.TST"), "<no error>");
    ASSERT_EQ(bitmap.Width(), 3);
    ASSERT_EQ(bitmap.Height(), 2);
    // For x = 2, y = 1 the bytes are 2, 1, 3 as blue, green, red, giving red 3, green 1, blue 2.
    EXPECT_EQ(bitmap.Pixel(2, 1), Color32(3, 1, 2)); // bytes x, y, x + y are blue, green, red
}

TEST_F(PluginDecodeTest, UnlistedTypeIsUnsupported) {
    TBitmap32 bitmap;
    WriteText(dir.file("x.abc"), "0 1 1 3");
    // The message shows the extension upper-cased; a file without one leaves nothing after the
    // colon.
    EXPECT_EQ(Error([&] { loader.LoadPicture(dir.file("x.abc"), bitmap); }), "Unsupported file format: ABC");
    EXPECT_EQ(Error([&] { loader.LoadPicture(dir.file("noext"), bitmap); }), "Unsupported file format: ");
}

TEST(ConvertImageContainer, EveryPixelFormat) {
    // Byte i holds 3i + 1, so the bytes run 1, 4, 7, 10, 13, and so on.
    uint8_t pixels[64];
    for (int i = 0; i < 64; ++i)
        pixels[i] = uint8_t(i * 3 + 1);
    // Palette byte i holds 255 − i mod 256.
    uint8_t palette[768];
    for (int i = 0; i < 768; ++i)
        palette[i] = uint8_t(255 - i % 256);
    const struct {
        int32_t format;
        bool withPalette;
        TColor32 second; // pixel (1, 0)
    } cases[] = {
        {1, false, Color32(4, 4, 4)},                           // grey ramp
        {0x31, true, Color32(palette[12], palette[13], palette[14])}, // palette entry 4
        {3, false, Color32(16, 13, 10)},                        // bytes 10, 13, 16 = B, G, R
        {4, false, Color32(19, 16, 13)},
        {0x11, false, Color32(10, 10, 10)},                     // 16-bit grey: high byte of (7, 10)
        {0x13, false, Color32(34, 28, 22)},
        {0x21, false, 0},                                       // computed below
    };
    for (const auto &c : cases) {
        TImageContainer image{2, 2, 0, c.format, pixels, c.withPalette ? palette : nullptr, nullptr};
        TBitmap32 bitmap;
        ConvertImageContainer(image, bitmap);
        ASSERT_EQ(bitmap.Width(), 2);
        ASSERT_EQ(bitmap.Height(), 2);
        TColor32 want = c.second;
        if (c.format == 0x21) {
            // Bytes 2 and 3 (7 and 10) form the little-endian word 2567, which splits into r 1, g
            // 16, b 7. Repeating the top bits gives 8, 65 and 57.
            const unsigned w = pixels[2] | pixels[3] << 8;
            const unsigned r = w >> 11, g = (w >> 5) & 63, b = w & 31;
            want = Color32(uint8_t(r << 3 | r >> 2), uint8_t(g << 2 | g >> 4), uint8_t(b << 3 | b >> 2));
        }
        EXPECT_EQ(bitmap.Pixel(1, 0), want) << std::hex << c.format;
    }
}

TEST(ConvertImageContainer, RefusesBadRecords) {
    uint8_t pixels[16] = {};
    const struct {
        TImageContainer image;
        const char *message;
    } cases[] = {
        {{2, 2, 0, 0x10, pixels, nullptr, nullptr}, "Unsupported bitmap format"},
        {{2, 2, 0, 0x20, pixels, nullptr, nullptr}, "Unsupported bitmap format"},
        {{2, 2, 0, 2, pixels, nullptr, nullptr}, "Unsupported pixel format"},
        {{2, 2, 0, 0x12, pixels, nullptr, nullptr}, "Unsupported pixel format"},
        {{2, 2, 0, 3, nullptr, nullptr, nullptr}, "Error in bitmap data"},
        {{0, 2, 0, 3, pixels, nullptr, nullptr}, "Error in bitmap data"},
        {{-4, 2, 0, 3, pixels, nullptr, nullptr}, "Error in bitmap data"},
    };
    // Null pixels and a zero or negative width get the generic data error; unknown format codes
    // get one of the two format messages.
    for (const auto &c : cases) {
        TBitmap32 bitmap;
        EXPECT_EQ(Error([&] { ConvertImageContainer(c.image, bitmap); }), c.message) << c.image.PixelFormat;
    }
    TBitmap32 bitmap;
    // A 2^20 × 2^20 picture must be refused with a size message while pixels holds only 16 bytes,
    // so the size has to be checked before any pixel is read.
    const TImageContainer huge{1 << 20, 1 << 20, 0, 3, pixels, nullptr, nullptr};
    EXPECT_TRUE(Error([&] { ConvertImageContainer(huge, bitmap); }).contains("too large"));
}

} // namespace
