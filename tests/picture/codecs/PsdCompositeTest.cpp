// The reader of the composite of Photoshop files that ImageMagick refuses (indexed colour among
// them): pixels as the file's bytes define them, raw and PackBits-packed, and every refusal with
// its outcome (not this reader's file, or the exact message).

#include "CodecTest.h"
#include "picture/codecs/PsdComposite.h"

namespace {

using namespace orvanta::test;

// Assembles a minimal Photoshop file in field order: signature, version, six reserved zero bytes,
// channel count, height before width, depth, colour mode, the colour data with its 32-bit length,
// an empty resources section, the layer section length, the compression word and the pixel bytes.
// The defaults describe a 4 x 2 RGB picture of 8 bits, stored raw.
struct Psd {
    uint16_t version = 1, channels = 3, depth = 8, mode = 3, compression = 0;
    uint32_t width = 4, height = 2;
    QByteArray colourData, pixels;
    QByteArray Bytes() const {
        QByteArray p = "8BPS" + Be16(version) + QByteArray(6, '\0') + Be16(channels) + Be32(height) + Be32(width) +
                       Be16(depth) + Be16(mode) + Be32(uint32_t(colourData.size())) + colourData + Be32(0);
        // The layer section length takes 32 bits in version 1 and 64 in version 2, so version 2
        // writes two zero words; writing one word would shift the compression field by four bytes.
        p += version == 2 ? Be32(0) + Be32(0) : Be32(0);
        return p + Be16(compression) + pixels;
    }
};

// Raw planes: plane c, pixel i has the value (c * 70 + i * 25) % 256.
QByteArray Planes(int channels, int pixels) {
    // Channel-major: all pixels of plane 0, then all of plane 1, and so on. Plane 2, pixel 3 holds
    // (140 + 75) % 256 = 215.
    QByteArray out;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < pixels; ++i)
            out += char((c * 70 + i * 25) % 256);
    return out;
}

// The same packed row by row with PackBits literal runs, after the table of row lengths.
QByteArray PackedPlanes(int channels, int width, int height, int countBytes) {
    const QByteArray raw = Planes(channels, width * height);
    QByteArray counts, rows;
    // Writes one packed row per channel per picture row. Each row starts with the header byte
    // width - 1, a literal of width bytes (3 for a width of 4), so every row is width + 1 bytes
    // long. That length goes into the table, at two bytes an entry for version 1 files and four
    // for version 2.
    for (int r = 0; r < channels * height; ++r) {
        const QByteArray row = char(width - 1) + raw.mid(r * width, width);
        counts += countBytes == 2 ? Be16(uint32_t(row.size())) : Be32(uint32_t(row.size()));
        rows += row;
    }
    return counts + rows;
}

TEST(PsdComposite, PixelsFollowTheFileBytes) {
    Psd rgb;
    rgb.pixels = Planes(3, 8);
    Psd rgbPacked = rgb;
    rgbPacked.compression = 1;
    rgbPacked.pixels = PackedPlanes(3, 4, 2, 2);
    Psd big = rgbPacked;
    big.version = 2;
    big.pixels = PackedPlanes(3, 4, 2, 4);
    Psd extra = rgb;
    extra.channels = 5;
    extra.pixels = Planes(5, 8);
    Psd grey = rgb;
    grey.mode = 1;
    grey.channels = 1;
    grey.pixels = Planes(1, 8);
    Psd indexed = grey;
    indexed.mode = 2;
    // The colour data is three tables of 256 bytes (red, green, then blue), where each entry is
    // 255 minus its index. The grey plane's 75 at (3, 0) therefore maps to 180 in all three.
    for (int i = 0; i < 768; ++i)
        indexed.colourData += char(255 - i % 256);
    const struct {
        const char *what;
        Psd psd;
        TColor32 pixel3; // at (3, 0): planes' value 75 + 70 c
    } cases[] = {
        {"RGB raw", rgb, Color32(75, 145, 215)},
        {"RGB packed", rgbPacked, Color32(75, 145, 215)},
        {"RGB packed, large document", big, Color32(75, 145, 215)},
        {"RGB with two extra channels", extra, Color32(75, 145, 215)},
        {"grey", grey, Color32(75, 75, 75)},
        {"indexed", indexed, Color32(180, 180, 180)},
    };
    for (const auto &c : cases) {
        const OwnReaderResult r = RunOwnReader(DecodePsdComposite, c.psd.Bytes());
        ASSERT_TRUE(r.taken && r.error.isEmpty()) << c.what << ": " << r.error.toStdString();
        ASSERT_EQ(r.bitmap.Width(), 4) << c.what;
        ASSERT_EQ(r.bitmap.Height(), 2) << c.what;
        EXPECT_EQ(r.bitmap.Pixel(3, 0), c.pixel3) << c.what;
    }
    // Through the front end: a corpus file that ImageMagick refuses.
    const QByteArray psd = ReadFile(Corpus("psd/4x4_8bit_index_color.psd"));
    const auto *s = reinterpret_cast<const uint8_t *>(psd.constData());
    const uint8_t last = s[psd.size() - 1]; // pixel (3, 3) of the raw composite
    TBitmap32 bitmap;
    ASSERT_TRUE(DecodePath(Corpus("psd/4x4_8bit_index_color.psd"), bitmap).error.isEmpty());
    // The colour data starts at byte 30 (26 header bytes plus its 4-byte length), so the red,
    // green and blue entries for index last sit at 30, 30 + 256 and 30 + 512.
    EXPECT_EQ(bitmap.Pixel(3, 3), Color32(s[30 + last], s[30 + 256 + last], s[30 + 512 + last]));
}

TEST(PsdComposite, EveryRefusalHasItsOutcome) {
    Psd rgb;
    rgb.pixels = Planes(3, 8);
    const auto with = [&rgb](auto change) {
        Psd p = rgb;
        change(p);
        return p.Bytes();
    };
    const char *tooShort = "Cannot load image. The file is too short for the picture its header describes.";
    // A null outcome means the reader declines the file as not its own; a message means it takes
    // the file and fails with that exact text. In the packed-row case, byte 12 follows the six
    // 2-byte row lengths, so it is the first row's header, raised from 3 to 9 to claim 10 literal
    // bytes. The 8000 x 8000 case supplies only 96000 zero bytes for three planes of 64 million
    // pixels each.
    ExpectRefusals(DecodePsdComposite, {
        {"an empty file", QByteArray(), nullptr},
        {"another signature", "8BPX" + rgb.Bytes().mid(4), nullptr},
        {"version 3", with([](Psd &p) { p.version = 3; }), nullptr},
        {"16 bits", with([](Psd &p) { p.depth = 16; }), nullptr},
        {"CMYK", with([](Psd &p) { p.mode = 4; p.channels = 4; }), nullptr},
        {"no channel", with([](Psd &p) { p.channels = 0; }), nullptr},
        {"57 channels", with([](Psd &p) { p.channels = 57; }), nullptr},
        {"RGB of two channels", with([](Psd &p) { p.channels = 2; }), nullptr},
        {"indexed without a palette", with([](Psd &p) { p.mode = 2; p.channels = 1; }), nullptr},
        {"ZIP compression", with([](Psd &p) { p.compression = 2; }), nullptr},
        {"header cut short", rgb.Bytes().left(20), nullptr},
        {"raw planes cut short", rgb.Bytes().chopped(1), tooShort},
        {"packed row lengths cut short", with([](Psd &p) { p.compression = 1; p.pixels = Be16(5); }), tooShort},
        {"a packed row longer than the picture",
         with([](Psd &p) { p.compression = 1; p.pixels = PackedPlanes(3, 4, 2, 2); p.pixels[12] = char(9); }), tooShort},
        {"no pixels", with([](Psd &p) { p.width = 0; }), "Cannot load image. The picture has no pixels (0 x 2)."},
        {"over 2^28 pixels", with([](Psd &p) { p.width = p.height = 20000; }),
         "Cannot load image. The picture is too large (20000 x 20000 pixels; at most 268435456 pixels)."},
        {"a large picture in a few bytes", with([](Psd &p) { p.compression = 1; p.width = p.height = 8000; p.pixels = QByteArray(96000, '\0'); }),
         tooShort},
    });
}

} // namespace
