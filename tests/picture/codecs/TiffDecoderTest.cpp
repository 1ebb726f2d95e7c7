// TIFF decoder (libtiff): alpha comes out as the colours beside it, as with every other format
// (associated alpha divided out, unassociated alpha left alone), checked against ImageMagick's and
// libtiff's own renderings; and every way a file is refused, with its exact message.

#include "CodecTest.h"

#include <functional>

namespace {

using namespace orvanta::test;

// A grey TIFF of one strip whose header states the given size, over `data` bytes of pixels.
QByteArray CraftTiff(uint32_t width, uint32_t height, const QByteArray &data) {
    struct Tag {
        uint16_t id, type;
        uint32_t value;
    };
    const uint32_t entries = 8, pixelsAt = 8 + 2 + 12 * entries + 4;
    const Tag tags[entries] = {{256, 4, width}, {257, 4, height}, {258, 3, 8},       {262, 3, 1},
                               {273, 4, pixelsAt}, {277, 3, 1},   {278, 4, height},  {279, 4, uint32_t(data.size())}};
    QByteArray t = QByteArray("II*\0", 4) + Le32(8) + Le16(entries);
    for (const Tag &tag : tags)
        t += Le16(tag.id) + Le16(tag.type) + Le32(1) + (tag.type == 3 ? Le16(tag.value) + Le16(0) : Le32(tag.value));
    return t + Le32(0) + data;
}

TEST(TiffDecoder, EveryRefusalHasItsMessage) {
    const char *invalid = "Cannot load image. Invalid or unexpected TIFF image format.";
    ExpectRefusals({"x.tif"}, {
        {"a PNG", ReadFile(Corpus("png/basn2c08.png")), invalid},
        {"an empty file", QByteArray(), invalid},
        {"the byte order only", QByteArray("II*\0", 4), invalid},
        {"no pixels", CraftTiff(0, 5, QByteArray(5, 'x')), invalid},
        {"over 2^28 pixels", CraftTiff(20000, 20000, QByteArray(64, 'x')),
         "Cannot load image. The picture is too large (20000 x 20000 pixels; at most 268435456 pixels)."},
        {"wider than any side", CraftTiff(2000000, 1, QByteArray(64, 'x')),
         "Cannot load image. The picture is too large (2000000 x 1 pixels; at most 1048576 pixels a side)."},
        {"strip cut short", CraftTiff(64, 64, QByteArray(100, 'x')), invalid},
    });
    // A well-formed little grey file decodes, so the refusals above are about what they change.
    TBitmap32 bitmap;
    const Outcome o = DecodeBytes(CraftTiff(4, 2, QByteArray("\x00\x40\x80\xff\x10\x20\x30\x40", 8)), "x.tif", bitmap);
    ASSERT_TRUE(o.error.isEmpty()) << o.error.toStdString();
    EXPECT_EQ(bitmap.Pixel(1, 0), Color32(0x40, 0x40, 0x40));
}

// A picture with alpha written by ImageMagick (colours and alpha as stored, "unassociated") and
// by libtiff's tiff2rgba (colours multiplied by alpha, "associated"). The program shows the
// colours as the picture has them, like every other format; where alpha is 0 only the
// unassociated file still has them.
TEST(TiffDecoder, AlphaShowsTheColoursAsTheyAre) {
    TempDir dir;
    const QString source = dir.file("source.png");
    RunTool("convert", {"-size", "64x48", "gradient:orange-purple", "(", "-size", "64x48", "gradient:white-black", ")",
                        "-alpha", "off", "-compose", "CopyOpacity", "-composite", source});
    const TBitmap32 colours = MagickRendering(source, 64, 48);
    const TBitmap32 grey = FromRgb(RunTool("convert", {source, "-colorspace", "Gray", "-alpha", "off", "-depth", "8",
                                                       "-colorspace", "sRGB", "rgb:-"}),
                                   64, 48);
    const QByteArray alpha = RunTool("convert", {source, "-alpha", "extract", "-depth", "8", "gray:-"});
    ASSERT_EQ(alpha.size(), 64 * 48);
    const auto alphaAtLeast = [&alpha](int level) {
        return [&alpha, level](int x, int y) { return uint8_t(alpha[y * 64 + x]) >= level; };
    };
    const QString unassociated8 = dir.file("u8.tif"), unassociated16 = dir.file("u16.tif"),
                  greyUnassociated = dir.file("g8.tif"), associated8 = dir.file("a8.tif"),
                  separate = dir.file("sep.tif");
    RunTool("convert", {source, "-define", "tiff:alpha=unassociated", "-depth", "8", unassociated8});
    RunTool("convert", {source, "-define", "tiff:alpha=unassociated", "-depth", "16", unassociated16});
    RunTool("convert", {source, "-colorspace", "Gray", "-define", "tiff:alpha=unassociated", "-depth", "8",
                        greyUnassociated});
    RunTool("convert", {source, "-define", "tiff:alpha=unassociated", "-depth", "8", "-interlace", "plane", separate});
    RunTool("tiff2rgba", {unassociated8, associated8});
    const struct {
        const char *what;
        QString file;
        const TBitmap32 *reference;
        int minimumAlpha; // pixels below carry too few bits of their colour once multiplied
        double tolerance;
    } cases[] = {
        {"RGB, unassociated, 8 bits", unassociated8, &colours, 0, 0.5},
        {"RGB, unassociated, 16 bits", unassociated16, &colours, 0, 0.5},
        {"RGB, unassociated, separate planes", separate, &colours, 0, 0.5},
        {"grey, unassociated, 8 bits", greyUnassociated, &grey, 0, 0.5},
        {"RGB, associated, 8 bits", associated8, &colours, 32, 1.5},
    };
    for (const auto &c : cases) {
        TBitmap32 ours;
        const Outcome o = DecodePath(c.file, ours);
        ASSERT_TRUE(o.error.isEmpty()) << c.what << ": " << o.error.toStdString();
        EXPECT_LE(MeanDifferenceWhere(ours, *c.reference, alphaAtLeast(c.minimumAlpha)), c.tolerance) << c.what;
    }
}

} // namespace
