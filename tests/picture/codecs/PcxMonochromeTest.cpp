// One-bit PCX files: the two colours of the header's palette (black and white when it is left
// black), as netpbm's pcxtoppm shows them (ImageMagick 6 inverts every such file); every refusal
// with its outcome.

#include "CodecTest.h"
#include "picture/codecs/PcxMonochrome.h"

namespace {

using namespace orvanta::test;

// Four one-bit PCX files are made with ImageMagick and netpbm, and each is decoded under three
// file names and compared pixel for pixel with what pcxtoppm shows.
TEST(PcxMonochrome, PicturesMatchNetpbm) {
    TempDir dir;
    // Odd widths, so that the last byte of each line is partly padding.
    RunTool("convert", {"-size", "61x37", "pattern:checkerboard", "-rotate", "20", "-gravity", "center", "-extent",
                        "61x37", "-monochrome", dir.file("bits.pbm")});
    // A two-colour checkerboard, which the check below requires ppmtopcx to store at one bit with
    // its colours in the header palette.
    RunTool("convert", {"-size", "61x37", "pattern:checkerboard", "-fill", "rgb(200,40,10)", "-opaque", "black",
                        "-fill", "rgb(10,60,220)", "-opaque", "white", dir.file("two.ppm")});
    WriteFile(dir.file("bits.pcx"), RunTool("ppmtopcx", {dir.file("bits.pbm")}));
    WriteFile(dir.file("packed.pcx"), RunTool("ppmtopcx", {"-packed", dir.file("bits.pbm")}));
    WriteFile(dir.file("two.pcx"), RunTool("ppmtopcx", {dir.file("two.ppm")}));
    // The same file with its palette left black: black and white.
    QByteArray black = ReadFile(dir.file("two.pcx"));
    // Bytes 16..63 of the header are the 48-byte palette (4 bytes and six 16-bit fields come
    // first, as Header shows), so zeroing them gives the palette-left-black case.
    black.replace(16, 48, QByteArray(48, '\0'));
    WriteFile(dir.file("black.pcx"), black);
    for (const char *file : {"bits.pcx", "packed.pcx", "two.pcx", "black.pcx"}) {
        // Byte 3 holds the bits per pixel, so this confirms that each tool output really is
        // one-bit before it is compared.
        ASSERT_EQ(ReadFile(dir.file(file)).mid(3, 1), QByteArray(1, '\1')) << file << " is no one-bit file";
        // The same bytes under the .pcx, .pcc and .scr names must each decode alike.
        for (const char *name : {"x.pcx", "x.pcc", "x.scr"}) {
            WriteFile(dir.file(name), ReadFile(dir.file(file)));
            TBitmap32 ours;
            const Outcome o = DecodePath(dir.file(name), ours);
            ASSERT_TRUE(o.error.isEmpty()) << file << ": " << o.error.toStdString();
            // The reference is pcxtoppm's output turned into raw 8-bit RGB and read as a 61 x 37
            // bitmap.
            const TBitmap32 netpbm =
                FromRgb(RunTool("convert", {"-", "-depth", "8", "rgb:-"}, RunTool("pcxtoppm", {dir.file(file)})), 61, 37);
            EXPECT_EQ(MeanDifference(ours, netpbm), 0.0) << file << " as " << name;
        }
    }
}

// Builds a 128-byte header with encoding, depth, planes and line length as given, a palette of
// black then white, and the window stored as w-1 and h-1; for example, 8 x 2 stores 7 and 1.
QByteArray Header(uint8_t encoding, uint8_t bits, uint8_t planes, uint16_t w, uint16_t h, uint16_t lineBytes) {
    QByteArray p = Bytes({0x0a, 5, char(encoding), char(bits)}) + Le16(0) + Le16(0) + Le16(uint16_t(w - 1)) +
                   Le16(uint16_t(h - 1)) + Le16(72) + Le16(72);
    p += QByteArray("\x00\x00\x00\xff\xff\xff", 6) + QByteArray(42, '\0');
    p += Bytes({0, char(planes)}) + Le16(lineBytes) + Le16(1);
    return p + QByteArray(128 - p.size(), '\0');
}

TEST(PcxMonochrome, EveryRefusalHasItsOutcome) {
    const char *tooShort = "Cannot load image. The file is too short for the picture its header describes.";
    const char *invalid = "Cannot load image. Invalid or unexpected PCX image format.";
    // Size cases trace as follows: 20000 x 20000 is 400000000 pixels, over 268435456, so the
    // picture is too large; 16000 x 16000 is 256000000, under the limit, but 64 bytes cannot fill
    // it. A width of 17 needs 3 bytes a line, so 2 is too few.
    ExpectRefusals(DecodeMonochromePcx, {
        {"an empty file", QByteArray(), nullptr},
        {"header cut short", Header(1, 1, 1, 8, 2, 2).left(60), nullptr},
        {"another maker byte", "\x0b" + Header(1, 1, 1, 8, 2, 2).mid(1), nullptr},
        {"8 bits", Header(1, 8, 1, 8, 2, 8) + QByteArray(16, 'x'), nullptr},
        {"four planes of one bit", Header(1, 1, 4, 8, 2, 2) + QByteArray(16, 'x'), nullptr},
        {"an unknown encoding", Header(2, 1, 1, 8, 2, 2) + QByteArray(4, 'x'), invalid},
        {"lines too short for the width", Header(1, 1, 1, 17, 2, 2) + QByteArray(6, 'x'), invalid},
        {"lines of no bytes", Header(1, 1, 1, 8, 2, 0), invalid},
        {"lines far longer than the width", Header(1, 1, 1, 1, 60000, 65535) + QByteArray(64, '\xff'), invalid},
        {"raw lines cut short", Header(0, 1, 1, 8, 2, 1) + QByteArray(1, 'x'), tooShort},
        {"a run cut short", Header(1, 1, 1, 8, 2, 1) + QByteArray("\xc1", 1), tooShort},
        {"only empty runs", Header(1, 1, 1, 8, 2, 1) + QByteArray(64, '\xc0'), tooShort},
        {"over 2^28 pixels", Header(1, 1, 1, 20000, 20000, 2500) + QByteArray(64, 'x'),
         "Cannot load image. The picture is too large (20000 x 20000 pixels; at most 268435456 pixels)."},
        {"a large picture in a few bytes", Header(1, 1, 1, 16000, 16000, 2000) + QByteArray(64, '\xff'), tooShort},
    });
}

} // namespace
