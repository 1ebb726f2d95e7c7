// DDS: the reader of uncompressed surfaces (bit masks of any order, palettes, the DX10 header's
// 8- and 16-bit normalized, 16- and 32-bit float and 10:10:10:2 formats, the Direct3D 9 codes in
// the FourCC field) against pixels written by the formats' definitions; compressed surfaces
// through ImageMagick; every way a file is refused, with its exact message.

#include "CodecTest.h"

#include <bit>
#include <cmath>
#include <functional>

namespace {

using namespace orvanta::test;

// Every synthetic surface is 16 x 12, so one full layout holds 192 pixels, and the refusal
// messages quote these sizes with the width first.
constexpr int kW = 16, kH = 12;

// The reference picture the surfaces are written from.
const TBitmap32 &Reference() {
    // Built once, on the first call. Red runs 0..255 across the row (15 * 17 = 255) and green runs
    // 0..253 down the picture (11 * 23 = 253). Blue tops out at 15 * 7 + 11 * 11 = 226, so the %
    // 256 never wraps, and every channel is distinct enough to show a swapped channel.
    static const TBitmap32 picture = [] {
        TBitmap32 p;
        p.SetSize(kW, kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                p.ScanLine(y)[x] = Color32(uint8_t(x * 17), uint8_t(y * 23), uint8_t((x * 7 + y * 11) % 256));
        return p;
    }();
    return picture;
}

// Writes the 4-byte magic and then the 124-byte header, with height before width, a mip count of 1
// and 11 zero reserved words, followed by the 32-byte pixel format and the caps words. The result
// is always 128 bytes, the offset at which legacy pixel data, and the palette in palette.dds,
// begin.
QByteArray Header(uint32_t flags, uint32_t fourCC, uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    QByteArray h = "DDS " + Le32(124) + Le32(0x100F) + Le32(kH) + Le32(kW) + Le32(0) + Le32(0) + Le32(1);
    h += QByteArray(44, '\0') + Le32(32) + Le32(flags) + Le32(fourCC) + Le32(bits) + Le32(r) + Le32(g) + Le32(b) + Le32(a);
    return h + Le32(0x1000) + QByteArray(16, '\0');
}
// The FourCC selects the extension header: the DXGI format followed by four more 32-bit fields.
// The 20 extra bytes put DX10 pixel data at offset 148, as the corpus check relies on.
QByteArray Dx10(uint32_t format) {
    return Header(4, 0x30315844u, 0, 0, 0, 0, 0) + Le32(format) + Le32(3) + Le32(0) + Le32(1) + Le32(0);
}
// Mask-described surfaces carry no FourCC. The 0x1 bit is added to the pixel-format flags only
// when an alpha mask is given.
QByteArray Legacy(uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return Header(a ? 0x41 : 0x40, 0, bits, r, g, b, a);
}

// Encodes a positive float as a half from frexp. Since f = (2m) * 2^(e-1), the biased exponent is
// e - 1 + 15 = e + 14, and the fraction is 2m - 1 in 10 bits. For example, 0.5 gives m = 0.5, e =
// 0, so the result is 14 << 10 = 0x3800. Inputs here are n/255; the smallest, 1/255, yields
// exponent field 7, so subnormals never arise. Zero and negatives map to 0.
uint16_t Half(float f) {
    if (f <= 0.0f)
        return 0;
    int exponent;
    const float mantissa = std::frexp(f, &exponent); // f = mantissa * 2^exponent, mantissa in [0.5, 1)
    return uint16_t(((exponent + 14) << 10) | (int(std::lround((mantissa * 2.0f - 1.0f) * 1024.0f)) & 0x3FF));
}
// Scales 0..1 to 0..65535 with rounding; 1.0 gives 65535.
QByteArray U16(float v) { return Le16(uint32_t(std::lround(v * 65535.0f))); }
QByteArray F16(float v) { return Le16(Half(v)); }
// Stores the float's own bit pattern little-endian.
QByteArray F32(float v) { return Le32(std::bit_cast<uint32_t>(v)); }

// Pixels of the reference written channel by channel (R, G, B, A of 0..1) by `put`.
QByteArray Pixels(const std::function<QByteArray(float, float, float, float)> &put) {
    // Pixels are written top row first, left to right, with no row padding. Alpha is fixed at 0.5
    // because the comparison looks only at colour.
    QByteArray out;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const TColor32 c = Reference().Pixel(x, y);
            out += put(RedOf(c) / 255.0f, GreenOf(c) / 255.0f, BlueOf(c) / 255.0f, 0.5f);
        }
    return out;
}
// A 3-byte word is the low three bytes of the little-endian 32-bit form, which is what a 24-bit
// mask layout stores.
QByteArray Word(uint32_t v, int bytes) { return bytes == 2 ? Le16(v) : bytes == 3 ? Le32(v).left(3) : Le32(v); }
// Rounds to the nearest level of an n-bit channel. For example, 0.5 in 5 bits gives lround(15.5) =
// 16.
uint32_t Bits(float v, int bits) { return uint32_t(std::lround(v * float((1 << bits) - 1))); }

// Tells the expected-picture step how many channels a format carries. Grey copies red into all
// three channels; RedGreen keeps red and green and zeroes blue.
enum class Shows { Colour, Grey, RedGreen };

TEST(DdsDecoder, UncompressedLayoutsFollowTheirDefinitions) {
    using P = std::function<QByteArray(float, float, float, float)>;
    // Tolerances sit near half a quantisation step of the stored channel. At 4 bits the step is
    // 255 / 15 = 17, hence 8.5; at 5 bits it is about 8.2, hence 4.2. The 10:10:10:2 and
    // half-float cases allow fractions of a level. Layouts with spare alpha bits fill them with
    // their maximum (3, 1 or 15).
    const struct {
        const char *what;
        QByteArray header;
        P put;
        Shows shows;
        double tolerance; // levels: the rounding of the stored precision (bit masks truncate)
    } cases[] = {
        {"DX10 R8G8B8A8", Dx10(28), [](float r, float g, float b, float a) { return Bytes({char(Bits(r, 8)), char(Bits(g, 8)), char(Bits(b, 8)), char(Bits(a, 8))}); }, Shows::Colour, 0},
        {"DX10 B8G8R8A8", Dx10(87), [](float r, float g, float b, float a) { return Bytes({char(Bits(b, 8)), char(Bits(g, 8)), char(Bits(r, 8)), char(Bits(a, 8))}); }, Shows::Colour, 0},
        {"DX10 R8", Dx10(61), [](float r, float, float, float) { return QByteArray(1, char(Bits(r, 8))); }, Shows::Grey, 0},
        {"DX10 R8G8", Dx10(49), [](float r, float g, float, float) { return Bytes({char(Bits(r, 8)), char(Bits(g, 8))}); }, Shows::RedGreen, 0},
        {"DX10 R16", Dx10(56), [](float r, float, float, float) { return U16(r); }, Shows::Grey, 0},
        {"DX10 R16G16", Dx10(35), [](float r, float g, float, float) { return U16(r) + U16(g); }, Shows::RedGreen, 0},
        {"DX10 R16G16B16A16", Dx10(11), [](float r, float g, float b, float a) { return U16(r) + U16(g) + U16(b) + U16(a); }, Shows::Colour, 0},
        {"DX10 R16 float", Dx10(54), [](float r, float, float, float) { return F16(r); }, Shows::Grey, 0.3},
        {"DX10 R16G16 float", Dx10(34), [](float r, float g, float, float) { return F16(r) + F16(g); }, Shows::RedGreen, 0.3},
        {"DX10 R16G16B16A16 float", Dx10(10), [](float r, float g, float b, float a) { return F16(r) + F16(g) + F16(b) + F16(a); }, Shows::Colour, 0.3},
        {"DX10 R32 float", Dx10(41), [](float r, float, float, float) { return F32(r); }, Shows::Grey, 0},
        {"DX10 R32G32 float", Dx10(16), [](float r, float g, float, float) { return F32(r) + F32(g); }, Shows::RedGreen, 0},
        {"DX10 R32G32B32 float", Dx10(6), [](float r, float g, float b, float) { return F32(r) + F32(g) + F32(b); }, Shows::Colour, 0},
        {"DX10 R32G32B32A32 float", Dx10(2), [](float r, float g, float b, float a) { return F32(r) + F32(g) + F32(b) + F32(a); }, Shows::Colour, 0},
        {"DX10 R10G10B10A2", Dx10(24), [](float r, float g, float b, float) { return Le32(Bits(r, 10) | Bits(g, 10) << 10 | Bits(b, 10) << 20 | 3u << 30); }, Shows::Colour, 0.3},
        {"DX10 B5G6R5", Dx10(85), [](float r, float g, float b, float) { return Le16(Bits(r, 5) << 11 | Bits(g, 6) << 5 | Bits(b, 5)); }, Shows::Colour, 4.2},
        {"DX10 B5G5R5A1", Dx10(86), [](float r, float g, float b, float) { return Le16(1u << 15 | Bits(r, 5) << 10 | Bits(g, 5) << 5 | Bits(b, 5)); }, Shows::Colour, 4.2},
        {"DX10 B4G4R4A4", Dx10(115), [](float r, float g, float b, float) { return Le16(15u << 12 | Bits(r, 4) << 8 | Bits(g, 4) << 4 | Bits(b, 4)); }, Shows::Colour, 8.5},
        {"masks A8B8G8R8", Legacy(32, 0xFFu, 0xFF00u, 0xFF0000u, 0xFF000000u), [](float r, float g, float b, float a) { return Word(Bits(r, 8) | Bits(g, 8) << 8 | Bits(b, 8) << 16 | Bits(a, 8) << 24, 4); }, Shows::Colour, 0},
        {"masks X8B8G8R8", Legacy(32, 0xFFu, 0xFF00u, 0xFF0000u, 0), [](float r, float g, float b, float) { return Word(Bits(r, 8) | Bits(g, 8) << 8 | Bits(b, 8) << 16, 4); }, Shows::Colour, 0},
        {"masks R8G8B8A8 (alpha lowest)", Legacy(32, 0xFF000000u, 0xFF0000u, 0xFF00u, 0xFFu), [](float r, float g, float b, float a) { return Word(Bits(r, 8) << 24 | Bits(g, 8) << 16 | Bits(b, 8) << 8 | Bits(a, 8), 4); }, Shows::Colour, 0},
        {"masks B8G8R8 (24 bits)", Legacy(24, 0xFFu, 0xFF00u, 0xFF0000u, 0), [](float r, float g, float b, float) { return Word(Bits(r, 8) | Bits(g, 8) << 8 | Bits(b, 8) << 16, 3); }, Shows::Colour, 0},
        {"masks A2B10G10R10", Legacy(32, 0x3FFu, 0xFFC00u, 0x3FF00000u, 0xC0000000u), [](float r, float g, float b, float) { return Word(Bits(r, 10) | Bits(g, 10) << 10 | Bits(b, 10) << 20 | 3u << 30, 4); }, Shows::Colour, 0.6},
        {"masks A4R4G4B4", Legacy(16, 0xF00u, 0xF0u, 0xFu, 0xF000u), [](float r, float g, float b, float) { return Word(15u << 12 | Bits(r, 4) << 8 | Bits(g, 4) << 4 | Bits(b, 4), 2); }, Shows::Colour, 8.5},
        {"Direct3D 9 A16B16G16R16", Header(4, 36, 0, 0, 0, 0, 0), [](float r, float g, float b, float a) { return U16(r) + U16(g) + U16(b) + U16(a); }, Shows::Colour, 0},
        {"Direct3D 9 R16F", Header(4, 111, 0, 0, 0, 0, 0), [](float r, float, float, float) { return F16(r); }, Shows::Grey, 0.3},
        {"Direct3D 9 G16R16F", Header(4, 112, 0, 0, 0, 0, 0), [](float r, float g, float, float) { return F16(r) + F16(g); }, Shows::RedGreen, 0.3},
        {"Direct3D 9 A16B16G16R16F", Header(4, 113, 0, 0, 0, 0, 0), [](float r, float g, float b, float a) { return F16(r) + F16(g) + F16(b) + F16(a); }, Shows::Colour, 0.3},
        {"Direct3D 9 R32F", Header(4, 114, 0, 0, 0, 0, 0), [](float r, float, float, float) { return F32(r); }, Shows::Grey, 0},
        {"Direct3D 9 G32R32F", Header(4, 115, 0, 0, 0, 0, 0), [](float r, float g, float, float) { return F32(r) + F32(g); }, Shows::RedGreen, 0},
        {"Direct3D 9 A32B32G32R32F", Header(4, 116, 0, 0, 0, 0, 0), [](float r, float g, float b, float a) { return F32(r) + F32(g) + F32(b) + F32(a); }, Shows::Colour, 0},
    };
    for (const auto &c : cases) {
        TBitmap32 ours;
        // Each case is one header followed by the whole reference written by that case's put. The
        // .dds name is what routes the bytes to this decoder.
        const Outcome o = DecodeBytes(c.header + Pixels(c.put), "x.dds", ours);
        // ASSERT ends the whole test at the first layout that fails to decode, so later layouts
        // are then not checked.
        ASSERT_TRUE(o.error.isEmpty()) << c.what << ": " << o.error.toStdString();
        // Starts again from a fresh copy of the reference for each case, so the grey or red-green
        // reduction of one case never leaks into the next.
        TBitmap32 expected = Reference();
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const TColor32 p = expected.Pixel(x, y);
                if (c.shows == Shows::Grey)
                    expected.ScanLine(y)[x] = Color32(RedOf(p), RedOf(p), RedOf(p));
                else if (c.shows == Shows::RedGreen)
                    expected.ScanLine(y)[x] = Color32(RedOf(p), GreenOf(p), 0);
            }
        // The mean difference, in levels, over the 192 pixels must stay within the case's
        // tolerance.
        EXPECT_LE(MeanDifference(ours, expected), c.tolerance) << c.what;
    }
}

// Expected values worked out from the corpus files' bytes by the layouts' definitions.
uint8_t Scale5(unsigned v) { return uint8_t(v * 255 / 31); }

// Loads the corpus file and returns one pixel, so expected values can be compared against decoded
// output directly.
TColor32 DecodedPixel(const char *file, int x, int y) {
    TBitmap32 bitmap;
    LoadPictureFile(Corpus(file), bitmap);
    return bitmap.Pixel(x, y);
}

TEST(DdsDecoder, CorpusPixelsFollowTheFileBytes) {
    // bgr15.dds: X1R5G5B5 words 0x0848 and 0x0847 at the start of the pixel data.
    EXPECT_EQ(DecodedPixel("dds/bgr15.dds", 0, 0), Color32(Scale5(2), Scale5(2), Scale5(8)));
    // The bits are read as red 14..10, green 9..5 and blue 4..0. For 0x0847 that gives 2, 2 and 7,
    // which Scale5 turns into 16, 16 and 57; 0x0848 differs only in blue, 8 giving 65.
    EXPECT_EQ(DecodedPixel("dds/bgr15.dds", 1, 0), Color32(Scale5(2), Scale5(2), Scale5(7)));
    // palette.dds: index bytes after a 256-entry R, G, B, A palette.
    const QByteArray pal = ReadFile(Corpus("dds/palette.dds"));
    const auto *p = reinterpret_cast<const uint8_t *>(pal.constData());
    // The first index byte follows the 128-byte header and 256 four-byte palette entries, at
    // offset 1152.
    const uint8_t index = p[128 + 1024];
    // The expected colour is the palette entry that index selects, read as bytes R, G, B.
    EXPECT_EQ(DecodedPixel("dds/palette.dds", 0, 0), Color32(p[128 + 4 * index], p[129 + 4 * index], p[130 + 4 * index]));
    // DX10 R8G8B8A8: bytes R, G, B, A from offset 148.
    const QByteArray dx10 = ReadFile(Corpus("dds/DXGI_FORMAT_R8G8B8A8_UNORM_SRGB.dds"));
    // Pixel (1, 1) is 17 pixels in for a surface 16 pixels wide, 4 bytes each, after the 148 bytes
    // of headers.
    const auto *d = reinterpret_cast<const uint8_t *>(dx10.constData()) + 148 + 4 * 17;
    // The expected values are the raw stored bytes, so the sRGB-named format is checked with no
    // colour-space conversion.
    EXPECT_EQ(DecodedPixel("dds/DXGI_FORMAT_R8G8B8A8_UNORM_SRGB.dds", 1, 1), Color32(d[0], d[1], d[2]));
}

// The layouts ImageMagick reads (DXT-compressed, 8-bit masks in its own order) give its pixels.
TEST(DdsDecoder, CompressedAndCommonSurfacesMatchImageMagick) {
    for (const char *file : {"dds/dxt1-rgb-4bbp-noalpha_MipMaps-1.dds", "dds/dxt5-argb-8bbp-interpolatedalpha_MipMaps-1.dds",
                             "dds/dds_rgba8.dds", "dds/dds_rgb8.dds", "dds/dds_l8.dds", "dds/dds_r5g6b5.dds"}) {
        TBitmap32 ours;
        const Outcome o = DecodePath(Corpus(file), ours);
        ASSERT_TRUE(o.error.isEmpty()) << file << ": " << o.error.toStdString();
        // ImageMagick's rendering is taken at the size this decoder reported. The means must match
        // exactly, not merely within a tolerance.
        EXPECT_EQ(MeanDifference(ours, MagickRendering(Corpus(file), o.width, o.height)), 0.0) << file;
    }
}

TEST(DdsDecoder, EveryRefusalHasItsMessage) {
    // 192 pixels at 4 bytes, 768 bytes: exactly what an R8G8B8A8 surface of 16 x 12 needs.
    const QByteArray rgba = Pixels([](float r, float g, float b, float a) {
        return Bytes({char(Bits(r, 8)), char(Bits(g, 8)), char(Bits(b, 8)), char(Bits(a, 8))});
    });
    QByteArray noPixels = Dx10(28);
    noPixels.replace(12, 4, Le32(0)); // height 0
    QByteArray huge = Dx10(28);
    // Offsets 12 and 16 hold height and width. 20000 x 20000 is 400,000,000 pixels, beyond the
    // limit of 2^28.
    huge.replace(12, 8, Le32(20000) + Le32(20000));
    const char *invalid = "Cannot load image. Invalid or unexpected DDS image format.";
    const char *tooShort = "Cannot load image. The file is too short for the picture its header describes.";
    // Truncated cases fall one byte short (767 of 768) or far short: the bare R8 header lacks 192
    // bytes, and the 16-bit masks case supplies 10 of 384. Unreadable formats are refused as
    // invalid even when enough pixel data follows.
    ExpectRefusals({"x.dds"}, {
        {"an empty file", QByteArray(), invalid},
        {"a PNG", ReadFile(Corpus("png/basn2c08.png")), invalid},
        {"the magic only", "DDS ", invalid},
        {"pixels cut short", Dx10(28) + rgba.left(rgba.size() - 1), tooShort},
        {"no pixel data", Dx10(61), tooShort},
        {"a DXGI format nobody reads (BC7)", Dx10(98) + rgba, invalid},
        {"a DXGI format out of range", Dx10(0xFFFFu) + rgba, invalid},
        {"16-bit masks cut short", Legacy(16, 0xF800u, 0x7E0u, 0x1Fu, 0) + QByteArray(10, 'x'), tooShort},
        {"no pixels", noPixels + rgba, "Cannot load image. The picture has no pixels (16 x 0)."},
        {"over 2^28 pixels", huge + rgba,
         "Cannot load image. The picture is too large (20000 x 20000 pixels; at most 268435456 pixels)."},
        {"a DXT1 surface without its blocks (corpus)", ReadFile(Corpus("dds/dds_bc3_just_header.dds")), tooShort},
    });
}

} // namespace
