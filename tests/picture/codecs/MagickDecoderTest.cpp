// Decoders on ImageMagick (BMP, Targa, PCX, portable maps, Photoshop, Photo CD, SGI, DDS, Sun
// raster): the extension names the coder, no other coder runs, every way a file is refused with
// its exact message, pictures over the decode limits refused with their size, and the .pnm and
// .ras rows decoding like ImageMagick's and netpbm's own tools.

#include "CodecTest.h"
#include "picture/codecs/MagickDecoder.h"

namespace {

using namespace orvanta::test;

// The extension names the coder; content of another format under it is refused.
TEST(MagickDecoders, NeverGuessTheFormatFromTheContent) {
    // Each corpus file is handed over under the extension of a different format, so the coder that
    // the extension names must refuse it rather than recognise the real content and decode it.
    const QByteArray png = ReadFile(Corpus("png/basn2c08.png"));
    const QByteArray bmp = ReadFile(Corpus("bmp/rgb24.bmp"));
    const QByteArray ppm = ReadFile(Corpus("pnm/input_p6.ppm"));
    const QByteArray gif = ReadFile(Corpus("gif/hopper.gif"));
    // Each case expects the error to contain a short name: the coder's own name, or for .jpg the
    // "JPEG error #" prefix that libjpeg messages carry.
    const struct {
        const QByteArray *bytes;
        const char *name;
        const char *shortName;
    } cases[] = {
        {&png, "x.bmp", "BMP"},  {&gif, "x.dib", "BMP"},  {&png, "x.tga", "TGA"},  {&bmp, "x.vda", "TGA"},
        {&ppm, "x.pcx", "PCX"},  {&bmp, "x.ppm", "PPM"},  {&png, "x.pgm", "PGM"},  {&png, "x.pbm", "PBM"},
        {&bmp, "x.psd", "PSD"},  {&png, "x.pcd", "PCD"},  {&gif, "x.sgi", "SGI"},  {&png, "x.dds", "DDS"},
        {&png, "x.tif", "TIFF"}, {&png, "x.eps", "EPS"},  {&bmp, "x.jpg", "JPEG error #"},
        {&png, "x.pnm", "PNM"},  {&bmp, "x.ras", "RAS"},
    };
    // Only the presence of the short name is checked, so the rest of each message is free to vary.
    for (const auto &c : cases) {
        const Outcome o = DecodeBytes(*c.bytes, c.name);
        EXPECT_TRUE(o.error.contains(c.shortName)) << c.name << ": " << o.error.toStdString();
    }
    // PostScript is never handed to an interpreter, whatever its name.
    const QByteArray ps = "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 10 10\nshowpage\n";
    // Any error at all is enough here; the point is that no name leads to a decoded PostScript
    // picture.
    for (const char *name : {"x.ppm", "x.bmp", "x.psd", "x.eps", "x.pnm", "x.ras"})
        EXPECT_FALSE(DecodeBytes(ps, name).error.isEmpty()) << name;
}

// Only the coders of the decoder table may run, whoever asks.
TEST(MagickDecoders, OtherCodersAreDisabled) {
    // DecodeWithMagick is called directly, with coder names outside the decoder table, so the
    // refusal must come from the table itself and not from the extension lookup.
    const QByteArray gif = ReadFile(Corpus("gif/hopper.gif"));
    const QByteArray png = ReadFile(Corpus("png/basn2c08.png"));
    TBitmap32 bitmap;
    EXPECT_THROW(DecodeWithMagick(gif, "GIF", "GIF", bitmap), OrvantaError);
    EXPECT_THROW(DecodeWithMagick(png, "PNG", "PNG", bitmap), OrvantaError);
    EXPECT_THROW(DecodeWithMagick("%!PS-Adobe-3.0\nshowpage\n", "PS", "PS", bitmap), OrvantaError);
    // BMP is in the table, so the same call succeeds; the width check shows the bitmap was really
    // filled.
    EXPECT_NO_THROW(DecodeWithMagick(ReadFile(Corpus("bmp/rgb24.bmp")), "BMP", "BMP", bitmap));
    EXPECT_EQ(bitmap.Width(), 127);
}

// Headers of each format stating a picture of the given size, with a little data behind.
QByteArray BmpHeader(int32_t w, int32_t h) {
    // A 54-byte header followed by 64 bytes of 0x7f, so the file is 54 + 64 = 118 bytes long. The
    // width and height are cast to uint32_t, which keeps the bit pattern of the signed values.
    return "BM" + Le32(54 + 64) + Le32(0) + Le32(54) + Le32(40) + Le32(uint32_t(w)) + Le32(uint32_t(h)) + Le16(1) +
           Le16(24) + Le32(0) + Le32(0) + Le32(2835) + Le32(2835) + Le32(0) + Le32(0) + QByteArray(64, '\x7f');
}
// A text header with a maximum value of 255 and 64 bytes of data behind it; int64_t lets the tests
// write sizes such as 2000000.
QByteArray PpmHeader(const char *magic, int64_t w, int64_t h) {
    return QByteArray(magic) + "\n" + QByteArray::number(w) + " " + QByteArray::number(h) + "\n255\n" +
           QByteArray(64, '\x7f');
}
// Twelve fixed bytes, then the width and height little-endian, then two more bytes before the
// data.
QByteArray TgaHeader(uint16_t w, uint16_t h) {
    return QByteArray("\0\0\x02\0\0\0\0\0\0\0\0\0", 12) + Le16(w) + Le16(h) + QByteArray("\x18\x20", 2) +
           QByteArray(64, '\x7f');
}
// The picture spans from 0 to w - 1 and h - 1, so PcxHeader(20000, 20000) stores 19999 for both
// and the coder reads back 20000 x 20000.
QByteArray PcxHeader(uint16_t w, uint16_t h) {
    QByteArray p = QByteArray("\x0a\x05\x01\x08", 4) + Le16(0) + Le16(0) + Le16(uint16_t(w - 1)) +
                   Le16(uint16_t(h - 1)) + Le16(72) + Le16(72) + QByteArray(48, '\0');
    // Both parts of the header are 64 bytes (4 + 8 + 4 + 48, then 1 + 1 + 2 + 2 + 58), for 128
    // bytes before the data.
    p += QByteArray(1, '\0') + QByteArray(1, '\x03') + Le16(w) + Le16(1) + QByteArray(58, '\0');
    return p + QByteArray(64, '\x7f');
}
// The fields add up to 108 bytes, and the header is padded with zeros to 512 bytes before the
// data.
QByteArray SgiHeader(uint16_t w, uint16_t h) {
    QByteArray s = Be16(474) + QByteArray("\x00\x01", 2) + Be16(3) + Be16(w) + Be16(h) + Be16(3) + Be32(0) +
                   Be32(255) + Be32(0) + QByteArray(80, '\0') + Be32(0);
    return s + QByteArray(512 - s.size(), '\0') + QByteArray(64, '\x7f');
}
// The height comes before the width in this header.
QByteArray PsdHeader(uint32_t w, uint32_t h) {
    return "8BPS" + Be16(1) + QByteArray(6, '\0') + Be16(3) + Be32(h) + Be32(w) + Be16(8) + Be16(3) + Be32(0) +
           Be32(0) + Be32(0) + Be16(0) + QByteArray(64, '\x7f');
}
// The stated data length w * h * 3 still fits in 32 bits at 20000 x 20000 (1,200,000,000), so it
// does not wrap.
QByteArray SunHeader(uint32_t w, uint32_t h) {
    return Be32(0x59a66a95u) + Be32(w) + Be32(h) + Be32(24) + Be32(w * h * 3) + Be32(1) + Be32(0) + Be32(0) +
           QByteArray(64, '\x7f');
}
// The main header is 4 + 124 bytes; the DXT1 pixel-format block inside it gives 128 bytes in all
// before the data. At 20000 x 20000, w * h / 2 is 200,000,000.
QByteArray DxtHeader(uint32_t w, uint32_t h) {
    QByteArray d = "DDS " + Le32(124) + Le32(0x1007) + Le32(h) + Le32(w) + Le32(w * h / 2) + Le32(0) + Le32(1);
    d += QByteArray(44, '\0') + Le32(32) + Le32(4) + "DXT1" + QByteArray(20, '\0') + Le32(0x1000) + QByteArray(16, '\0');
    return d + QByteArray(64, '\x7f');
}

// 268435456 is 2^28 pixels and 1048576 is 2^20 pixels a side. 20000 x 20000 is 400,000,000 pixels
// and breaks the first limit. 2000000 x 1 stays under the area limit but breaks the side limit, so
// it gets the other message.
TEST(MagickDecoders, PicturesOverTheLimitsAreRefusedWithTheirSize) {
    const char *tooLarge = "Cannot load image. The picture is too large (20000 x 20000 pixels; at most 268435456 pixels).";
    const char *tooWide =
        "Cannot load image. The picture is too large (2000000 x 1 pixels; at most 1048576 pixels a side).";
    const struct {
        const char *name;
        QByteArray bytes;
        const char *message;
    } cases[] = {
        {"x.bmp", BmpHeader(20000, 20000), tooLarge},     {"x.dib", BmpHeader(2000000, 1), tooWide},
        {"x.tga", TgaHeader(20000, 20000), tooLarge},
        {"x.pcx", PcxHeader(20000, 20000), tooLarge},      {"x.sgi", SgiHeader(20000, 20000), tooLarge},
        {"x.psd", PsdHeader(20000, 20000), tooLarge},      {"x.ras", SunHeader(20000, 20000), tooLarge},
        {"x.dds", DxtHeader(20000, 20000), tooLarge},
    };
    // On a failure, the first eight bytes are printed in hex, which shows the header that was
    // built.
    for (const auto &c : cases)
        EXPECT_EQ(DecodeBytes(c.bytes, c.name).error, c.message) << c.name << " " << c.bytes.left(8).toHex().toStdString();
    // Portable maps are read to their end for their size (MagickCore's coder leaks otherwise): a
    // whole 20000 x 20000 bitmap is too large, a header without its data too short.
    const QByteArray wholeBitmap = "P4\n20000 20000\n" + QByteArray(2500 * 20000, '\x55');
    EXPECT_EQ(DecodeBytes(wholeBitmap, "x.pbm").error, tooLarge);
    EXPECT_EQ(DecodeBytes(wholeBitmap, "x.pnm").error, tooLarge);
    const char *tooShort = "Cannot load image. The file is too short for the picture its header describes.";
    // Three magics under four extensions make twelve combinations, and each one is checked.
    for (const char *magic : {"P6", "P5", "P4"})
        for (const char *name : {"x.ppm", "x.pgm", "x.pbm", "x.pnm"}) {
            const QByteArray header = PpmHeader(magic, 20000, 20000);
            const QString error = DecodeBytes(header, name).error;
            // Each coder takes its own kind (and the anymap coder all three); others are invalid.
            const bool own = QString(name).endsWith("pnm") || (QString(name).endsWith("ppm") && magic[1] == '6') ||
                             (QString(name).endsWith("pgm") && magic[1] == '5') ||
                             (QString(name).endsWith("pbm") && magic[1] == '4');
            // The coder that owns the kind finds the 64 data bytes short; the other coders only
            // need to refuse with some message.
            if (own)
                EXPECT_EQ(error, tooShort) << magic << " as " << name;
            else
                EXPECT_FALSE(error.isEmpty()) << magic << " as " << name;
        }
    // Here the expected message for a P6 file 2000000 pixels wide is the short-file one and not
    // the side limit.
    EXPECT_EQ(DecodeBytes(PpmHeader("P6", 2000000, 1), "x.ppm").error, tooShort);
}

// The header builders reappear with small sizes, or cut short, so that each coder meets its own
// malformed input.
TEST(MagickDecoders, EveryRefusalHasItsMessage) {
    const struct {
        const char *name;
        QByteArray bytes;
        const char *message;
    } cases[] = {
        {"x.bmp", QByteArray(), "Cannot load image. Invalid or unexpected BMP image format."},
        {"x.bmp", QByteArray("BM"), "Cannot load image. Invalid or unexpected BMP image format."},
        {"x.bmp", BmpHeader(64, 64), "Cannot load image. The file is too short for the picture its header describes."},
        {"x.ppm", PpmHeader("P6", 64, 64), "Cannot load image. The file is too short for the picture its header describes."},
        {"x.ppm", "P6\n-1 5\n255\n", "Cannot load image. Invalid or unexpected PPM image format."},
        {"x.pnm", "P9\n5 5\n255\n", "Cannot load image. Invalid or unexpected PNM image format."},
        {"x.tga", QByteArray(), "Cannot load image. Invalid or unexpected TGA image format."},
        {"x.tga", TgaHeader(64, 64), "Cannot load image. Invalid or unexpected TGA image format."},
        {"x.pcx", QByteArray("\x0a\x05", 2), "Cannot load image. Invalid or unexpected PCX image format."},
        {"x.sgi", SgiHeader(64, 64).left(100), "Cannot load image. Invalid or unexpected SGI image format."},
        {"x.psd", "8BPS", "Cannot load image. Invalid or unexpected PSD image format."},
        {"x.pcd", QByteArray(4096, '\0'), "Cannot load image. Invalid or unexpected PCD image format."},
        {"x.dds", "DDS ", "Cannot load image. Invalid or unexpected DDS image format."},
        {"x.ras", QByteArray(), "Cannot load image. Invalid or unexpected RAS image format."},
        {"x.ras", SunHeader(64, 64), "Cannot load image. The file is too short for the picture its header describes."},
    };
    // Unlike the coder test above, these messages must match exactly.
    for (const auto &c : cases)
        EXPECT_EQ(DecodeBytes(c.bytes, c.name).error, c.message) << c.name << " " << c.bytes.left(8).toHex().toStdString();
}

// .pnm and .ras files decode at their size with the explicit coder; pixels as netpbm's own
// readers (pnmtopnm, rasttopnm) and ImageMagick give them.
TEST(MagickDecoders, PortableAnymapsAndSunRastersDecode) {
    TempDir dir;
    const QString source = dir.file("source.ppm");
    // The 67 x 45 plasma is the single source for every generated file; the grey and bitmap
    // versions are derived from it below.
    RunTool("convert", {"-size", "67x45", "-seed", "3", "plasma:fractal", "-depth", "8", source});
    WriteFile(dir.file("grey.pgm"), RunTool("ppmtopgm", {source}));
    WriteFile(dir.file("bits.pbm"), RunTool("pgmtopbm", {dir.file("grey.pgm")}));
    const struct {
        const char *what;
        // The file name is relative and is resolved in dir when decoded.
        QString file;     // decoded by us
        QString netpbm;   // the same picture as netpbm reads it (a portable map)
    } made[] = {
        {"colour .pnm", "colour.pnm", source},
        {"grey .pnm", "grey.pnm", dir.file("grey.pgm")},
        {"bitmap .pnm", "bits.pnm", dir.file("bits.pbm")},
        {"plain .pnm", "plain.pnm", source},
        {"24-bit .ras", "rgb.ras", source},
        {"24-bit run-length .ras", "rgbrle.ras", source},
        {"8-bit grey .ras", "grey.ras", dir.file("grey.pgm")},
        {"1-bit .ras", "bits.ras", dir.file("bits.pbm")},
        {"1-bit run-length .ras", "bitsrle.ras", dir.file("bits.pbm")},
    };
    // The netpbm files are copied under .pnm so that the anymap coder reads each of the three
    // kinds.
    WriteFile(dir.file("colour.pnm"), ReadFile(source));
    WriteFile(dir.file("grey.pnm"), ReadFile(dir.file("grey.pgm")));
    WriteFile(dir.file("bits.pnm"), ReadFile(dir.file("bits.pbm")));
    // The -plain option writes the map as text samples instead of binary.
    WriteFile(dir.file("plain.pnm"), RunTool("pnmtopnm", {"-plain", source}));
    WriteFile(dir.file("rgb.ras"), RunTool("pnmtorast", {"-standard", source}));
    WriteFile(dir.file("rgbrle.ras"), RunTool("pnmtorast", {"-rle", source}));
    WriteFile(dir.file("grey.ras"), RunTool("pnmtorast", {"-standard", dir.file("grey.pgm")}));
    WriteFile(dir.file("bits.ras"), RunTool("pnmtorast", {"-standard", dir.file("bits.pbm")}));
    WriteFile(dir.file("bitsrle.ras"), RunTool("pnmtorast", {"-rle", dir.file("bits.pbm")}));
    for (const auto &c : made) {
        TBitmap32 ours;
        const Outcome o = DecodePath(dir.file(c.file), ours);
        ASSERT_TRUE(o.error.isEmpty()) << c.what << ": " << o.error.toStdString();
        // For .ras files the reference is what rasttopnm reads back, so run-length decoding is
        // checked against netpbm rather than against the source.
        const QByteArray netpbm = c.file.endsWith(".ras") ? RunTool("rasttopnm", {dir.file(c.file)}) : ReadFile(c.netpbm);
        // ImageMagick turns the netpbm output into 8-bit RGB on standard output, and FromRgb lays
        // it out at the known 67 x 45 size.
        const TBitmap32 reference = FromRgb(RunTool("convert", {"-", "-depth", "8", "rgb:-"}, netpbm), 67, 45);
        // Every row is expected to match exactly, with no difference at all.
        EXPECT_EQ(MeanDifference(ours, reference), 0.0) << c.what;
    }
    // The corpus files that were listed without a decoder, at their listed size.
    const struct {
        const char *file;
        int width, height;
    } corpus[] = {{"pnm/hopper.pnm", 128, 128},   {"ras/hopper.ras", 128, 128},   {"ras/sunraster_rle.ras", 640, 400},
                  {"ras/input_im1.ras", 70, 46}, {"ras/input_im8.ras", 70, 46}, {"ras/input_im24.ras", 70, 46}};
    // These files have no generator, so both their size and their ImageMagick rendering are
    // checked.
    for (const auto &c : corpus) {
        TBitmap32 ours;
        const Outcome o = DecodePath(Corpus(c.file), ours);
        ASSERT_TRUE(o.error.isEmpty()) << c.file << ": " << o.error.toStdString();
        EXPECT_EQ(o.width, c.width) << c.file;
        EXPECT_EQ(o.height, c.height) << c.file;
        EXPECT_EQ(MeanDifference(ours, MagickRendering(Corpus(c.file), c.width, c.height)), 0.0) << c.file;
    }
}

// Photoshop files of the colour modes and depths other tools write (16 bits, extra alpha
// channels, multichannel), through ImageMagick as the reference reads them.
QByteArray RawPsd(int mode, int channels, int depth, int width, int height) {
    // The same header layout as PsdHeader, with the colour mode, channel count and depth as
    // parameters; the zero lengths leave the optional sections empty, so the pixel data follows
    // directly.
    QByteArray psd = "8BPS" + Be16(1) + QByteArray(6, '\0') + Be16(uint32_t(channels)) + Be32(uint32_t(height)) +
                     Be32(uint32_t(width)) + Be16(uint32_t(depth)) + Be16(uint32_t(mode)) + Be32(0) + Be32(0) +
                     Be32(0) + Be16(0);
    // The channels are written one after another, each one whole, row by row.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < width * height; ++i) {
            // The pattern varies with the channel, the pixel and the row. For example, channel 1,
            // pixel 10, width 9 gives (70 + 250 + 13) % 256 = 77.
            const int v = (c * 70 + i * 25 + (i / width) * 13) % 256;
            // At 16 bits, v * 257 stretches the 8-bit value to the 16-bit range (77 gives 19789),
            // and adding c makes each channel's low byte differ.
            psd += depth == 16 ? Be16(uint32_t(v * 257 + c)) : QByteArray(1, char(v));
        }
    return psd;
}

// The first three files come from ImageMagick with a layer; the rest are written raw by RawPsd.
TEST(MagickDecoders, PhotoshopModesAndDepthsMatchImageMagick) {
    TempDir dir;
    RunTool("convert", {"-size", "40x30", "-seed", "5", "plasma:fractal", dir.file("plasma.png")});
    RunTool("convert", {dir.file("plasma.png"), "-depth", "16", dir.file("layers16.psd")});
    RunTool("convert", {dir.file("plasma.png"), "-depth", "8", dir.file("layers8.psd")});
    RunTool("convert", {dir.file("plasma.png"), "-colorspace", "Gray", "-depth", "16", dir.file("grey16.psd")});
    const struct {
        const char *what;
        QString file;
        QByteArray bytes; // written under file when not empty
    } cases[] = {
        {"16-bit RGB with a layer (ImageMagick)", "layers16.psd", {}},
        {"8-bit RGB with a layer (ImageMagick)", "layers8.psd", {}},
        {"16-bit grey with a layer (ImageMagick)", "grey16.psd", {}},
        {"RGB with two extra alpha channels", "rgb5.psd", RawPsd(3, 5, 8, 9, 7)},
        {"16-bit RGB", "rgb16.psd", RawPsd(3, 3, 16, 9, 7)},
        {"16-bit RGB with an extra channel", "rgb16x4.psd", RawPsd(3, 4, 16, 9, 7)},
        {"16-bit grey", "grey16raw.psd", RawPsd(1, 1, 16, 9, 7)},
        {"grey with extra channels", "grey3.psd", RawPsd(1, 3, 8, 9, 7)},
        {"multichannel of three", "multi3.psd", RawPsd(7, 3, 8, 9, 7)},
        {"multichannel of four", "multi4.psd", RawPsd(7, 4, 8, 9, 7)},
        {"CMYK with two extra channels", "cmyk6.psd", RawPsd(4, 6, 8, 9, 7)},
    };
    for (const auto &c : cases) {
        // An empty bytes field means that convert has already written the file.
        if (!c.bytes.isEmpty())
            WriteFile(dir.file(c.file), c.bytes);
        TBitmap32 ours;
        const Outcome o = DecodePath(dir.file(c.file), ours);
        ASSERT_TRUE(o.error.isEmpty()) << c.what << ": " << o.error.toStdString();
        // 16-bit samples round to 8 bits a little differently in the two conversions.
        EXPECT_LE(MeanDifference(ours, MagickRendering(dir.file(c.file), o.width, o.height)), 1.0) << c.what;
    }
}

} // namespace
