#include "picture/codecs/DdsUncompressed.h"

#include "picture/DecodeLimits.h"
#include "picture/codecs/ByteReader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kFourCC = 0x4, kPaletteIndexed8 = 0x20, kRgb = 0x40, kLuminance = 0x20000;
constexpr uint32_t kDx10 = 0x30315844u; // "DX10"

struct Mask {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    explicit Mask(uint32_t m) : mask(m) {
        if (m) {
            shift = std::countr_zero(m);
            max = m >> shift;
        }
    }
    uint8_t Of(uint32_t v) const { return max ? uint8_t(((v & mask) >> shift) * 255u / max) : 0; }
};

// How the pixels of a surface are stored.
enum class Kind {
    Masks,      // one little-endian word per pixel, channels picked by bit masks
    Palette,    // one index byte into the 256-entry R, G, B, A palette after the header
    Unorm8,     // channels of 8-bit unsigned normalized values, in R, G, B, A order
    Unorm16,    // the same with 16-bit values
    Float16,    // the same with half-precision floats
    Float32,    // the same with single-precision floats
    Rgb10A2,    // R10G10B10A2: red in the lowest 10 bits of a word
};

struct Layout {
    Kind kind = Kind::Masks;
    uint32_t bytes = 0;   // per pixel
    int channels = 0;     // stored channels for Unorm/Float kinds
    uint32_t red = 0, green = 0, blue = 0; // masks for Kind::Masks
};

// A single stored channel (R8, R16, R16F, R32F, the successors of the luminance formats) shows as
// grey; two channels as red and green, as the graphics hardware samples them.
Layout Channels(Kind kind, int channels, uint32_t channelBytes) {
    Layout l;
    l.kind = kind;
    l.channels = channels;
    l.bytes = uint32_t(channels) * channelBytes;
    return l;
}

Layout MaskLayout(uint32_t bytes, uint32_t red, uint32_t green, uint32_t blue) {
    Layout l;
    l.bytes = bytes;
    l.red = red;
    l.green = green;
    l.blue = blue;
    return l;
}

// The DXGI formats of the DX10 header this reader takes; bytes 0 means none.
Layout Dxgi(uint32_t format) {
    switch (format) {
    case 2: return Channels(Kind::Float32, 4, 4);  // R32G32B32A32_FLOAT
    case 6: return Channels(Kind::Float32, 3, 4);  // R32G32B32_FLOAT
    case 10: return Channels(Kind::Float16, 4, 2); // R16G16B16A16_FLOAT
    case 11: return Channels(Kind::Unorm16, 4, 2); // R16G16B16A16_UNORM
    case 16: return Channels(Kind::Float32, 2, 4); // R32G32_FLOAT
    case 24: return Layout{Kind::Rgb10A2, 4, 0};   // R10G10B10A2_UNORM
    case 28: case 29: return Channels(Kind::Unorm8, 4, 1); // R8G8B8A8_UNORM(_SRGB)
    case 34: return Channels(Kind::Float16, 2, 2); // R16G16_FLOAT
    case 35: return Channels(Kind::Unorm16, 2, 2); // R16G16_UNORM
    case 41: return Channels(Kind::Float32, 1, 4); // R32_FLOAT
    case 49: return Channels(Kind::Unorm8, 2, 1);  // R8G8_UNORM
    case 54: return Channels(Kind::Float16, 1, 2); // R16_FLOAT
    case 56: return Channels(Kind::Unorm16, 1, 2); // R16_UNORM
    case 61: return Channels(Kind::Unorm8, 1, 1);  // R8_UNORM
    case 85: return MaskLayout(2, 0xF800u, 0x07E0u, 0x001Fu); // B5G6R5_UNORM
    case 86: return MaskLayout(2, 0x7C00u, 0x03E0u, 0x001Fu); // B5G5R5A1_UNORM
    case 87: case 88: case 91: case 93: return MaskLayout(4, 0xFF0000u, 0xFF00u, 0xFFu); // B8G8R8A8/X8
    case 115: return MaskLayout(2, 0x0F00u, 0x00F0u, 0x000Fu); // B4G4R4A4_UNORM
    default: return Layout{};
    }
}

// The Direct3D 9 format codes that writers put in the FourCC field for these layouts.
Layout D3dFormat(uint32_t code) {
    switch (code) {
    case 36: return Channels(Kind::Unorm16, 4, 2);  // A16B16G16R16
    case 111: return Channels(Kind::Float16, 1, 2); // R16F
    case 112: return Channels(Kind::Float16, 2, 2); // G16R16F
    case 113: return Channels(Kind::Float16, 4, 2); // A16B16G16R16F
    case 114: return Channels(Kind::Float32, 1, 4); // R32F
    case 115: return Channels(Kind::Float32, 2, 4); // G32R32F
    case 116: return Channels(Kind::Float32, 4, 4); // A32B32G32R32F
    default: return Layout{};
    }
}

float HalfToFloat(uint16_t h) {
    const int exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
    const float sign = (h & 0x8000) ? -1.0f : 1.0f;
    if (exponent == 0)
        return sign * std::ldexp(float(mantissa), -24);
    if (exponent == 31)
        return mantissa ? 0.0f : sign * INFINITY; // NaN shows as black
    return sign * std::ldexp(float(mantissa | 0x400), exponent - 25);
}

// A value of 0..1 (clamped; NaN as 0) as 8 bits.
uint8_t Level(float v) {
    if (!(v > 0.0f))
        return 0;
    return v >= 1.0f ? 255 : uint8_t(v * 255.0f + 0.5f);
}

// Channel c of the pixel at p, as 8 bits.
uint8_t ChannelAt(const Layout &l, const uint8_t *p, int c) {
    switch (l.kind) {
    case Kind::Unorm8:
        return p[c];
    case Kind::Unorm16: {
        const unsigned v = p[2 * c] | p[2 * c + 1] << 8;
        return uint8_t((v * 255u + 32767u) / 65535u);
    }
    case Kind::Float16:
        return Level(HalfToFloat(uint16_t(p[2 * c] | p[2 * c + 1] << 8)));
    case Kind::Float32: {
        float f;
        std::memcpy(&f, p + 4 * c, 4);
        return Level(f);
    }
    default:
        return 0;
    }
}

TColor32 PixelAt(const Layout &l, const uint8_t *p, const Mask masks[3]) {
    uint32_t word = 0; // little-endian word of the Masks and Rgb10A2 kinds
    for (uint32_t b = 0; b < l.bytes && b < 4; ++b)
        word |= uint32_t(p[b]) << (8 * b);
    switch (l.kind) {
    case Kind::Masks:
        return Color32(masks[0].Of(word), masks[1].Of(word), masks[2].Of(word));
    case Kind::Rgb10A2: {
        const auto ten = [](uint32_t v) { return uint8_t(((v & 0x3FFu) * 255u + 511u) / 1023u); };
        return Color32(ten(word), ten(word >> 10), ten(word >> 20));
    }
    default:
        break;
    }
    const uint8_t r = ChannelAt(l, p, 0);
    if (l.channels == 1)
        return Color32(r, r, r);
    return Color32(r, ChannelAt(l, p, 1), l.channels >= 3 ? ChannelAt(l, p, 2) : 0);
}

} // namespace

bool DecodeUncompressedDds(const QByteArray &data, TBitmap32 &bitmap) {
    ByteReader r(data);
    if (r.Le32() != 0x20534444u || r.Le32() != 124u) // "DDS ", header size
        return false;
    r.Skip(4);
    const uint32_t height = r.Le32(), width = r.Le32();
    r.Seek(80);
    const uint32_t flags = r.Le32(), fourCC = r.Le32(), bits = r.Le32();
    const uint32_t rm = r.Le32(), gm = r.Le32(), bm = r.Le32();
    if (r.Overrun())
        return false;
    Layout layout;
    size_t offset = 128;
    if ((flags & kFourCC) && fourCC == kDx10) {
        r.Seek(128);
        layout = Dxgi(r.Le32());
        offset = 148;
    } else if (flags & kFourCC) {
        layout = D3dFormat(fourCC); // other codes are compressed: ImageMagick's part
    } else if (flags & kPaletteIndexed8) {
        layout.kind = Kind::Palette;
        layout.bytes = 1;
        offset = 128 + 1024;
    } else if (flags & (kRgb | kLuminance)) {
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return false;
        layout = MaskLayout(bits / 8, rm, gm, bm);
        if (flags & kLuminance)
            layout.green = layout.blue = layout.red;
    }
    if (layout.bytes == 0 || r.Overrun())
        return false;
    decode_limits::CheckPictureSize(width, height);
    const uint64_t need = uint64_t(width) * height * layout.bytes;
    if (uint64_t(data.size()) < offset || uint64_t(data.size()) - offset < need)
        decode_limits::RaiseTooShort();
    decode_limits::SizeBitmapForOverwrite(bitmap, int(width), int(height));
    const auto *p = reinterpret_cast<const uint8_t *>(data.constData());
    const Mask masks[3] = {Mask(layout.red), Mask(layout.green), Mask(layout.blue)};
    for (uint32_t y = 0; y < height; ++y) {
        TColor32 *out = bitmap.ScanLine(int(y));
        const uint8_t *in = p + offset + size_t(y) * width * layout.bytes;
        for (uint32_t x = 0; x < width; ++x, in += layout.bytes) {
            if (layout.kind == Kind::Palette) {
                const uint8_t *e = p + 128 + 4 * size_t(in[0]);
                out[x] = Color32(e[0], e[1], e[2]);
            } else {
                out[x] = PixelAt(layout, in, masks);
            }
        }
    }
    return true;
}
