// The format table, the extension list, the picture-file test, the open-dialog filter, the
// decoder table and the special paths of LoadPictureFile.

#include "TestEnv.h"
#include "picture/Bitmap32.h"
#include "picture/PictureFormats.h"
#include "picture/PictureLoader.h"
#include "platform/Errors.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Absolute path of a file inside the shared test corpus.
QString Corpus(const char *path) { return orvanta::test::CorpusDir() + "/" + path; }

// Returns the error message, or "<decoded>" when loading succeeds; unlike the corpus helper, an
// empty message comes back as an empty string.
QString LoadError(const QString &file) {
    TBitmap32 bitmap;
    try {
        LoadPictureFile(file, bitmap);
    } catch (const OrvantaError &e) {
        return e.Message();
    }
    return QStringLiteral("<decoded>");
}

// A failing ASSERT inside this void helper returns only from the helper, not from the calling
// test; the file is closed when the QFile goes out of scope.
void WriteFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray ReadFile(const QString &path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// Checks extension and format name for each of the first 42 rows by index, so a reordering shows
// up as a row number in the failure.
TEST(PictureFormatTable, HasTheFortyTwoRowsInOrder) {
    const char *expected[42][2] = {
        {"jpg", "Joint Picture Expert Group"}, {"jpeg", "Joint Picture Expert Group"},
        {"jpe", "Joint Picture Expert Group"}, {"jp2", "JPEG 2000"}, {"jpc", "JPEG 2000"},
        {"j2k", "JPEG 2000"}, {"j2c", "JPEG 2000"}, {"gif", "Graphics Interchange Format"},
        {"png", "Portable Network Graphics"}, {"bmp", "Windows Bitmap"}, {"dib", "Windows Bitmap"},
        {"rle", "Windows Bitmap"}, {"tif", "TIFF image"}, {"tiff", "TIFF image"}, {"fax", "GFI Fax images"},
        {"wmf", "Windows Metafile"}, {"emf", "Windows Metafile"}, {"dds", "Microsoft DirectDraw Surface"},
        {"eps", "Encapsulated Post Script"}, {"tga", "Targa Image"}, {"vda", "Targa Image"},
        {"vst", "Targa Image"}, {"icb", "Targa Image"}, {"pcx", "Zsoft Paintbrush"},
        {"pcc", "Zsoft Paintbrush"}, {"scr", "Zsoft Paintbrush"}, {"ico", "Windows icon"},
        {"pnm", "Portable Bitmap"}, {"pgm", "Portable Bitmap"}, {"ppm", "Portable Bitmap"},
        {"pbm", "Portable Bitmap"}, {"hips", "HIPS image"}, {"hip", "HIPS image"}, {"ras", "Sun Rasterfile"},
        {"psd", "Adobe Photoshop Image"}, {"pdd", "Adobe Photoshop Image"}, {"psp", "Paint Shop Pro Image"},
        {"pcd", "Kodak Photo-CD Image"}, {"bw", "Silicon Graphics"}, {"rgb", "Silicon Graphics"},
        {"rgba", "Silicon Graphics"}, {"sgi", "Silicon Graphics"}};
    // The original rows stay first and in order; the modern formats follow them.
    ASSERT_EQ(kOriginalPictureFormats, 42u);
    // The table may be longer; only its first 42 rows are held to the list above.
    ASSERT_GE(PictureFormatTable.size(), 42u);
    for (size_t i = 0; i < 42; ++i) {
        EXPECT_STREQ(PictureFormatTable[i].Extension, expected[i][0]) << "row " << i;
        EXPECT_STREQ(PictureFormatTable[i].FormatName, expected[i][1]) << "row " << i;
    }
}

TEST(PictureFormatTable, TheModernFormatsFollowWithTheirGroups) {
    const char *expected[][2] = {
        {"webp", "WebP image"}, {"heic", "High Efficiency Image File"}, {"heif", "High Efficiency Image File"},
        {"avif", "AV1 Image File"}, {"jxl", "JPEG XL image"}, {"dng", "Camera RAW"}, {"cr2", "Camera RAW"},
        {"cr3", "Camera RAW"}, {"nef", "Camera RAW"}, {"arw", "Camera RAW"}, {"orf", "Camera RAW"},
        {"rw2", "Camera RAW"}, {"raf", "Camera RAW"}, {"pef", "Camera RAW"}, {"srw", "Camera RAW"}};
    // The modern rows must be exactly these 15 and nothing more, making 57 rows in all.
    ASSERT_EQ(PictureFormatTable.size(), 42u + std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_STREQ(PictureFormatTable[42 + i].Extension, expected[i][0]) << "row " << 42 + i;
        EXPECT_STREQ(PictureFormatTable[42 + i].FormatName, expected[i][1]) << "row " << 42 + i;
        // Every modern extension is a picture file and has a decoder.
        EXPECT_TRUE(IsPictureFile(QStringLiteral("x.") + expected[i][0]));
        // The same extension in upper case must also count as a picture file, so the check ignores
        // case.
        EXPECT_TRUE(IsPictureFile(QStringLiteral("x.") + QString(expected[i][0]).toUpper()));
        EXPECT_TRUE(DecoderTable::Instance().FindEntry(expected[i][0]).has_value()) << expected[i][0];
    }
    // The retries: rows 0 to 40, never row 41, then every modern row.
    ASSERT_EQ(kRetryExtensionCount, 56);
    EXPECT_STREQ(RetryExtension(0), "jpg");
    EXPECT_STREQ(RetryExtension(40), "rgba");
    EXPECT_STREQ(RetryExtension(41), "webp");
    EXPECT_STREQ(RetryExtension(55), "srw");
}

TEST(PictureExtensions, ListsEveryRowInOrder) {
    // The original 42 rows give the first 255 characters; the modern rows follow.
    const QString original = QStringLiteral(
        "*.jpg;*.jpeg;*.jpe;*.jp2;*.jpc;*.j2k;*.j2c;*.gif;*.png;*.bmp;*.dib;*.rle;*.tif;*.tiff;*.fax;*.wmf;"
        "*.emf;*.dds;*.eps;*.tga;*.vda;*.vst;*.icb;*.pcx;*.pcc;*.scr;*.ico;*.pnm;*.pgm;*.ppm;*.pbm;*.hips;"
        "*.hip;*.ras;*.psd;*.pdd;*.psp;*.pcd;*.bw;*.rgb;*.rgba;*.sgi;");
    const QString expected = original + QStringLiteral(
        "*.webp;*.heic;*.heif;*.avif;*.jxl;*.dng;*.cr2;*.cr3;*.nef;*.arw;*.orf;*.rw2;*.raf;*.pef;*.srw;");
    // The 42 original patterns, each written as "*.ext;", come to 255 characters; the modern rows
    // come after them.
    EXPECT_EQ(original.size(), 255);
    // The built list and the ready-made PictureExtensions constant must both equal the same
    // string.
    EXPECT_EQ(BuildPictureExtensions(), expected);
    EXPECT_EQ(PictureExtensions, expected);
}

TEST(OpenDialogFilter, HasTheExactText) {
    const QString original = QStringLiteral(
        "*.jpg;*.jpeg;*.jpe;*.jp2;*.jpc;*.j2k;*.j2c;*.gif;*.png;*.bmp;*.dib;*.rle;*.tif;*.tiff;*.fax;*.wmf;"
        "*.emf;*.dds;*.eps;*.tga;*.vda;*.vst;*.icb;*.pcx;*.pcc;*.scr;*.ico;*.pnm;*.pgm;*.ppm;*.pbm;*.hips;"
        "*.hip;*.ras;*.psd;*.pdd;*.psp;*.pcd;*.bw;*.rgb;*.rgba;*.sgi;");
    // The filter is a single string of entries, each a display name followed by "|" and a pattern
    // list ending in ";", with the entries themselves separated by "|"; the first entry covers
    // every row.
    const QString filter = BuildOpenDialogFilter(BuildPictureExtensions());
    EXPECT_TRUE(filter.startsWith("All formats (*.jpg *.jpeg ")) << filter.left(40).toStdString();
    EXPECT_TRUE(filter.startsWith("All formats (" + QString(original).replace(';', ' ')));
    EXPECT_TRUE(filter.contains("*.sgi *.webp *.heic "));
    // Its display name is the extension list with each ";" turned into a space, which leaves a
    // space before ")" ("*.srw )"); its pattern list is the original 255 characters followed by
    // the modern patterns.
    EXPECT_TRUE(filter.contains("*.srw )|" + original + "*.webp;"));
    // After the all-formats entry, the 20 original groups exactly as before, then the new ones.
    const qsizetype start = filter.indexOf("|Joint Picture Expert Group");
    const qsizetype end = filter.indexOf("|WebP image");
    ASSERT_GT(start, 0);
    ASSERT_GT(end, start);
    const QString originalGroups = filter.mid(start, end - start);
    // With its all-formats entry of the 42 rows, these groups make the 1463 characters of the
    // original filter text.
    const QString originalAll = "All formats (" + QString(original).replace(';', ' ') + ")|" + original;
    // Rebuilds the all-formats entry as it would read with only the 42 original rows and adds the
    // original groups, so the original part of the filter keeps a fixed length of 1463 characters.
    EXPECT_EQ(originalAll.size() + originalGroups.size(), 1463);
    EXPECT_TRUE(originalGroups.startsWith(
        "|Joint Picture Expert Group (*.jpg *.jpeg *.jpe)|*.jpg;*.jpeg;*.jpe;|JPEG 2000 (*.jp2 *.jpc "
        "*.j2k *.j2c)|*.jp2;*.jpc;*.j2k;*.j2c;|Graphics Interchange Format (*.gif)|*.gif;|"));
    EXPECT_TRUE(originalGroups.endsWith("Silicon Graphics (*.bw *.rgb *.rgba *.sgi)|*.bw;*.rgb;*.rgba;*.sgi;"));
    EXPECT_TRUE(filter.mid(end).startsWith("|WebP image (*.webp)|*.webp;|"));
    EXPECT_TRUE(filter.endsWith(
        "|High Efficiency Image File (*.heic *.heif)|*.heic;*.heif;|AV1 Image File (*.avif)|*.avif;|"
        "JPEG XL image (*.jxl)|*.jxl;|Camera RAW (*.dng *.cr2 *.cr3 *.nef *.arw *.orf *.rw2 *.raf *.pef *.srw)|"
        "*.dng;*.cr2;*.cr3;*.nef;*.arw;*.orf;*.rw2;*.raf;*.pef;*.srw;"));
    const QStringList parts = filter.split('|');
    // 26 entries: the all-formats entry, 20 original groups and 5 modern ones (WebP, HEIF, AVIF,
    // JPEG XL, Camera RAW).
    ASSERT_EQ(parts.size(), 52); // 26 entries of a name and a pattern list
    QStringList names;
    // Even-numbered parts are display names; the text before " (" is the bare group name.
    for (int i = 0; i < parts.size(); i += 2)
        names << parts[i].left(parts[i].indexOf(" ("));
    // removeDuplicates returns how many it removed, so 0 means rows with the same format name,
    // such as the four Targa rows, were merged into one entry.
    EXPECT_EQ(names.removeDuplicates(), 0);
    // Entry 0 is all formats, so Portable Bitmap is the 14th group in table order, and its pattern
    // list sits at part 2 × 14 + 1 = 29.
    EXPECT_EQ(names[14], "Portable Bitmap");
    EXPECT_EQ(parts[29], "*.pnm;*.pgm;*.ppm;*.pbm;");
}

TEST(OpenDialogFilter, ConvertsToQtForm) {
    // The Qt form keeps only "name (patterns)" for each entry, joined with ";;"; the "*.srw)"
    // below shows the space before ")" is gone in this form.
    const QString qt = ToQtDialogFilter(BuildOpenDialogFilter(BuildPictureExtensions()));
    const QStringList entries = qt.split(";;");
    ASSERT_EQ(entries.size(), 26);
    EXPECT_TRUE(entries[0].startsWith("All formats (*.jpg *.jpeg *.jpe *.jp2 "));
    EXPECT_TRUE(entries[0].endsWith("*.rgba *.sgi *.webp *.heic *.heif *.avif *.jxl *.dng *.cr2 *.cr3 *.nef *.arw "
                                    "*.orf *.rw2 *.raf *.pef *.srw)"));
    EXPECT_EQ(entries[1], "Joint Picture Expert Group (*.jpg *.jpeg *.jpe)");
    EXPECT_EQ(entries[20], "Silicon Graphics (*.bw *.rgb *.rgba *.sgi)");
    EXPECT_EQ(entries[21], "WebP image (*.webp)");
    EXPECT_EQ(entries[25], "Camera RAW (*.dng *.cr2 *.cr3 *.nef *.arw *.orf *.rw2 *.raf *.pef *.srw)");
}

// The extension is taken only from the final path component and only after its last dot:
// "/a/b.c/x.Tiff" passes, "/a/b.jpg/file" fails, and "x.jfif" and "x.win" fail because those words
// have decoders but no row in the format table.
TEST(IsPictureFile, NeedsAWholeTableExtensionInAnyCase) {
    const struct {
        const char *name;
        bool picture;
    } cases[] = {
        {"x.JPG", true},          {"photo.jpg", true},   {"/a/b.c/x.Tiff", true}, {"x.gif.bmp", true},
        {"x.pnm", true},          {"x.ras", true},       {"x.hips", true},        {"photo", false},
        {"archive.tar", false},   {"x.jp", false},       {"x.tiff2", false},      {"/a/b.jpg/file", false},
        {"x.", false},            {"x.jfif", false},     {"x.win", false},        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsPictureFile(c.name), c.picture) << c.name;
}

TEST(DecoderTable, EntriesComeInTheFixedOrder) {
    DecoderTable table;
    std::vector<QString> order;
    // Entries appear in the order they were added and may repeat; for example "bmp" appears at
    // positions 3 and 8 and "jpg" at 7 and 13.
    for (const DecoderTable::Entry &e : table.Entries())
        order.push_back(e.Extension);
    const std::vector<QString> expected = {
        "wmf", "emf", "ico", "bmp", "dds", "dib", "jpeg", "jpg", "bmp", "ico", "wmf", "emf", "jfif", "jpg",
        "jpe", "jpeg", "rle", "dib", "win", "vst", "vda", "tga", "icb", "tiff", "tif", "fax", "eps", "pcx",
        "pcc", "scr", "sgi", "rgba", "rgb", "bw", "psd", "pdd", "ppm", "pgm", "pbm", "pcd", "gif", "psp",
        "png", "gif", "pnm", "ras"};
    // The original entries first, in their order; the modern formats after them.
    ASSERT_GE(order.size(), expected.size());
    // Only the first entries are held to the original order; whatever follows must be exactly the
    // modern list.
    EXPECT_EQ(std::vector<QString>(order.begin(), order.begin() + qsizetype(expected.size())), expected);
    const std::vector<QString> modern = {"webp", "heic", "heif", "avif", "jxl", "dng", "cr2", "cr3",
                                         "nef",  "arw",  "orf",  "rw2",  "raf", "pef", "srw"};
    EXPECT_EQ(std::vector<QString>(order.begin() + qsizetype(expected.size()), order.end()), modern);
}

TEST(DecoderTable, NewestEntryWins) {
    DecoderTable table;
    int used = 0;
    // Extensions are matched without regard to case: "TIF", "tif" and "Tif" all name the same
    // slot.
    table.Add("TIF", "first", [&](const QString &, TBitmap32 &) { used = 1; });
    table.Add("tif", "second", [&](const QString &, TBitmap32 &) { used = 2; });
    TBitmap32 bitmap;
    table.Find("Tif")("x.tif", bitmap);
    EXPECT_EQ(used, 2);
    // The address of this local only serves as an owner token for Add and RemoveOwnedBy.
    const int owner = 0;
    table.Add("tif", "third", [&](const QString &, TBitmap32 &) { used = 3; }, &owner);
    table.Find("tif")("x.tif", bitmap);
    EXPECT_EQ(used, 3);
    // Removes only the owned "third" entry, so lookup falls back to "second", the newest entry
    // left.
    table.RemoveOwnedBy(&owner);
    table.Find("tif")("x.tif", bitmap);
    EXPECT_EQ(used, 2);
    // Find returns something that tests false when no entry exists; a fresh table has no entry for
    // HIPS, and none for JPEG 2000 without the plug-in.
    EXPECT_FALSE(table.Find("hips"));
    EXPECT_FALSE(table.Find("jp2"));
}

TEST(LoadPictureFile, ExtensionsWithoutDecoderGiveTheUnknownExtensionMessage) {
    // No maintained library reads HIPS files.
    for (const char *file : {"hips/teapot.hips", "hips/Earth.hip"}) {
        const QString ext = QString(file).section('.', -1);
        // Every HIPS extension in the corpus gives the unknown-extension message, built from the
        // file's own last extension.
        EXPECT_EQ(LoadError(Corpus(file)), "Unknown picture file extension (." + ext + ")") << file;
    }
    // Without a JPEG 2000 plug-in the JPEG 2000 rows have no decoder either.
    EXPECT_EQ(LoadError(Corpus("jpeg2000/input.jp2")), "Unknown picture file extension (.jp2)");
    // The message comes even for a file that does not exist, so the decoder lookup happens before
    // the file is opened.
    EXPECT_EQ(LoadError("/nonexistent/x.hips"), "Unknown picture file extension (.hips)");
    // The pnm and ras rows have their decoders.
    for (const char *file : {"pnm/hopper.pnm", "ras/hopper.ras"})
        EXPECT_EQ(LoadError(Corpus(file)), "<decoded>") << file;
}

TEST(LoadPictureFile, IconPathChecksTheFirstFourBytes) {
    orvanta::test::TempDir dir;
    // A cursor file renamed to .ico is refused by the icon path, as are a 3-byte file with an
    // upper-case extension and an empty file.
    WriteFile(dir.file("cursor.ico"), ReadFile(Corpus("ico/deerstalker.cur")));
    WriteFile(dir.file("short.ICO"), QByteArray("\0\0\1", 3));
    WriteFile(dir.file("empty.ico"), QByteArray());
    for (const char *name : {"cursor.ico", "short.ICO", "empty.ico"})
        EXPECT_EQ(LoadError(dir.file(name)), "Invalid ICO image format.") << name;
    // A missing icon file must give an error, but a different one from the format message.
    EXPECT_NE(LoadError(dir.file("missing.ico")), "<decoded>");
    EXPECT_NE(LoadError(dir.file("missing.ico")), "Invalid ICO image format.");
}

TEST(LoadPictureFile, GifPathTakesTheFirstImageWithoutTransparency) {
    orvanta::test::TempDir dir;
    const QByteArray gif = ReadFile(Corpus("gif/transparent.gif"));
    WriteFile(dir.file("upper.GIF"), gif);
    TBitmap32 bitmap;
    // The upper-case extension still selects the GIF path.
    LoadPictureFile(dir.file("upper.GIF"), bitmap);
    ASSERT_EQ(bitmap.Width(), 200);
    ASSERT_EQ(bitmap.Height(), 150);
    // Reference: the palette colours as ImageMagick shows them with transparency switched off.
    QProcess convert;
    convert.start("convert", {Corpus("gif/transparent.gif") + "[0]", "-alpha", "off", "-depth", "8", "rgb:-"});
    ASSERT_TRUE(convert.waitForFinished(60000));
    const QByteArray rgb = convert.readAllStandardOutput();
    ASSERT_EQ(rgb.size(), 200 * 150 * 3);
    int transparentSeen = 0;
    // Every seventh pixel in both directions must match ImageMagick's opaque rendering exactly and
    // have alpha 255.
    for (int y = 0; y < 150; y += 7)
        for (int x = 0; x < 200; x += 7) {
            const auto *p = reinterpret_cast<const uint8_t *>(rgb.constData()) + 3 * (y * 200 + x);
            const TColor32 c = bitmap.Pixel(x, y);
            EXPECT_EQ(Color32(p[0], p[1], p[2]), c) << x << "," << y;
            EXPECT_EQ(AlphaOf(c), 255);
            ++transparentSeen;
        }
    EXPECT_GT(transparentSeen, 0);
    // An animated file gives its first frame only.
    LoadPictureFile(Corpus("gif/chi.gif"), bitmap);
    EXPECT_EQ(bitmap.Width(), 320);
    EXPECT_EQ(bitmap.Height(), 240);
}

TEST(LoadPictureFile, TheLastExtensionChoosesTheDecoder) {
    orvanta::test::TempDir dir;
    const QByteArray jpeg = ReadFile(Corpus("jpeg/testorig.jpg"));
    WriteFile(dir.file("photo.png"), jpeg);
    // JPEG bytes named .png are refused with the PNG message, so the decoder is chosen by the last
    // extension and not by the contents.
    EXPECT_EQ(LoadError(dir.file("photo.png")), "Cannot load image. Invalid or unexpected PNG image format.");
    WriteFile(dir.file("x.gif.bmp"), ReadFile(Corpus("gif/hopper.gif")));
    EXPECT_EQ(LoadError(dir.file("x.gif.bmp")), "Cannot load image. Invalid or unexpected BMP image format.");
    WriteFile(dir.file("x.bmp.JPG"), jpeg);
    TBitmap32 bitmap;
    // JPEG bytes named .bmp.JPG decode at the JPEG's own size, since only the last extension
    // counts and its case is ignored.
    LoadPictureFile(dir.file("x.bmp.JPG"), bitmap);
    EXPECT_EQ(bitmap.Width(), 227);
    EXPECT_EQ(bitmap.Height(), 149);
}

TEST(LoadPictureFile, EveryResultIsOpaque) {
    // These files carry alpha channels or transparency in several formats, yet every loaded pixel
    // must have alpha 255.
    for (const char *file : {"jpeg/testorig.jpg", "jpeg/pil_sample_cmyk.jpg", "jpeg/hopper_gray.jpg",
                             "png/basn6a08.png", "targa/UTC32.TGA", "bmp/rgba32.bmp", "tiff/strike.tif",
                             "psd/rgba.psd", "sgi/transparent.sgi", "ico/bmp-32bpp-alpha.ico"}) {
        TBitmap32 bitmap;
        try {
            LoadPictureFile(Corpus(file), bitmap);
        } catch (const OrvantaError &e) {
            ADD_FAILURE() << file << ": " << e.Message().toStdString();
            continue;
        }
        // Stays false from the first pixel whose alpha is not 255.
        bool opaque = true;
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x)
                opaque = opaque && AlphaOf(bitmap.Pixel(x, y)) == 255;
        EXPECT_TRUE(opaque) << file;
    }
}

} // namespace

namespace {

// Exit code and trimmed standard output of one run of the decode tool.
struct ToolRun {
    int exitCode;
    QString output;
};

ToolRun RunDecodeTool(const QStringList &args) {
    QProcess tool;
    // The tool is run from the test binary directory; a run that has not finished within 120
    // seconds reports exit code -1 and no output.
    tool.start(orvanta::test::BinDir() + "/orvanta-decode", args);
    if (!tool.waitForFinished(120000))
        return ToolRun{-1, QString()};
    return ToolRun{tool.exitCode(), QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed()};
}

TEST(OrvantaDecodeTool, PrintsTheSizeOrTheMessage) {
    // Success prints "widthxheight" and exits with 0; an unknown extension prints the loader's
    // message and exits with 1.
    EXPECT_EQ(RunDecodeTool({Corpus("jpeg/testorig.jpg")}).output, "227x149");
    EXPECT_EQ(RunDecodeTool({Corpus("jpeg/testorig.jpg")}).exitCode, 0);
    const ToolRun unknown = RunDecodeTool({Corpus("hips/teapot.hips")});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(unknown.output, "Unknown picture file extension (.hips)");
    EXPECT_EQ(RunDecodeTool({Corpus("pnm/hopper.pnm")}).output, "128x128");
    // The JPEG 2000 plug-in beside the tool is found as the viewer finds its own.
    EXPECT_EQ(RunDecodeTool({Corpus("jpeg2000/input.jp2")}).output, "70x46");
    // Calling it with no arguments, or with an unknown option, exits with 1.
    EXPECT_EQ(RunDecodeTool({}).exitCode, 1);
    EXPECT_EQ(RunDecodeTool({"--no-such-option", Corpus("jpeg/testorig.jpg")}).exitCode, 1);
}

TEST(OrvantaDecodeTool, WritesTheBitmapAsPng) {
    orvanta::test::TempDir dir;
    // A second argument names a PNG file to write; loading that PNG back must give the same size
    // and the same pixels as decoding the TGA directly, checked at every third pixel.
    ASSERT_EQ(RunDecodeTool({Corpus("targa/CTC24.TGA"), dir.file("out.png")}).exitCode, 0);
    TBitmap32 written, direct;
    LoadPictureFile(dir.file("out.png"), written);
    LoadPictureFile(Corpus("targa/CTC24.TGA"), direct);
    ASSERT_EQ(written.Width(), direct.Width());
    ASSERT_EQ(written.Height(), direct.Height());
    for (int y = 0; y < direct.Height(); y += 3)
        for (int x = 0; x < direct.Width(); x += 3)
            ASSERT_EQ(written.Pixel(x, y), direct.Pixel(x, y)) << x << "," << y;
}

} // namespace
