/*
 * Decodes the flattened composite image of a PSD or PSB file (8-bit greyscale, indexed or RGB, raw
 * or PackBits) into a TBitmap32, returning false when the header is not one it handles.
 * DecodePsdComposite walks the header and skips the colour-mode, resource and layer sections. It
 * checks that enough data remains before sizing anything, then unpacks the colour planes with
 * UnpackRow and interleaves them into pixels.
 */
#include "picture/codecs/PsdComposite.h"

#include "picture/DecodeLimits.h"
#include "picture/codecs/ByteReader.h"

#include <cstring>
#include <vector>

namespace {

constexpr int kGrey = 1, kIndexed = 2, kRgb = 3;
// A PackBits run of 2 bytes stands for up to 128 bytes.
constexpr int64_t kMaxPixelsPerByte = 64;

// Unpacks one PackBits row of exactly `width` bytes; false on malformed data.
bool UnpackRow(ByteReader &r, size_t packed, uint8_t *out, uint32_t width) {
    // A packed row stops at the byte count the count table gives it, even if that count is shorter
    // than the bytes it would need.
    const size_t end = r.Pos() + packed;
    uint32_t x = 0;
    while (x < width && r.Pos() < end) {
        // The signed header byte chooses the run: 0..127 copies n+1 literal bytes, -1..-127
        // repeats the next byte 1-n times (-2 gives three copies), and -128 is skipped.
        const int n = int8_t(r.U8());
        if (n >= 0) {
            const uint32_t count = uint32_t(n) + 1;
            if (count > width - x || !r.Has(count))
                return false;
            for (uint32_t i = 0; i < count; ++i)
                out[x++] = r.U8();
        } else if (n != -128) {
            const uint32_t count = uint32_t(1 - n);
            if (count > width - x)
                return false;
            const uint8_t v = r.U8();
            for (uint32_t i = 0; i < count; ++i)
                out[x++] = v;
        }
    }
    // Seeking to end rather than staying put keeps every row aligned to its own count when a row
    // fills early.
    if (r.Overrun() || x != width || end > r.Size())
        return false;
    r.Seek(end);
    return true;
}

} // namespace

bool DecodePsdComposite(const QByteArray &data, TBitmap32 &bitmap) {
    ByteReader r(data);
    if (r.Be32() != 0x38425053u) // "8BPS"
        return false;
    const uint16_t version = r.Be16();
    r.Skip(6);
    const uint16_t channels = r.Be16();
    const uint32_t height = r.Be32(), width = r.Be32();
    const uint16_t depth = r.Be16(), mode = r.Be16();
    if (r.Overrun() || (version != 1 && version != 2) || depth != 8 || channels < 1 || channels > 56)
        return false;
    const int needed = mode == kRgb ? 3 : 1;
    if ((mode != kGrey && mode != kIndexed && mode != kRgb) || channels < needed)
        return false;
    const uint32_t colourBytes = r.Be32();
    const size_t paletteAt = r.Pos();
    // An indexed palette holds 256 reds, then 256 greens, then 256 blues, read back at paletteAt
    // below.
    if (mode == kIndexed && colourBytes < 768)
        return false;
    r.Skip(colourBytes);
    r.Skip(r.Be32());                                // image resources
    uint64_t layerBytes = r.Be32(); // layers and masks
    if (version == 2)
        layerBytes = layerBytes << 32 | r.Be32();
    r.Skip(layerBytes);
    const uint16_t compression = r.Be16();
    if (r.Overrun() || compression > 1)
        return false;
    decode_limits::CheckPictureSize(width, height);
    const size_t plane = size_t(width) * height;
    // The data must be there before anything of the picture's size is allocated: raw planes in
    // full, packed rows at least their counts and two bytes for each 128 pixels.
    if (compression == 0 && !r.Has(uint64_t(plane) * needed))
        decode_limits::RaiseTooShort();
    // The count table has an entry for every row of every channel, extra channels included. Colour
    // planes come first, so their rows are the first height*needed entries.
    const uint64_t rows = uint64_t(height) * channels;
    const int countBytes = version == 1 ? 2 : 4;
    if (compression == 1 && !r.Has(rows * countBytes))
        decode_limits::RaiseTooShort();
    decode_limits::CheckDataPromise(int64_t(plane) * needed, int64_t(r.Left()), kMaxPixelsPerByte);
    decode_limits::SizeBitmapForOverwrite(bitmap, int(width), int(height));

    // The composite is stored plane by plane; only the colour planes are read.
    std::vector<uint8_t> planes(plane * needed);
    if (compression == 0) {
        std::memcpy(planes.data(), r.Here(), planes.size());
    } else {
        std::vector<uint32_t> counts(rows);
        for (uint64_t i = 0; i < rows; ++i)
            counts[i] = version == 1 ? r.Be16() : r.Be32();
        // Row i lands at i*width, so with height 50, rows 50..99 fill the green plane.
        for (uint64_t i = 0; i < uint64_t(height) * needed; ++i)
            if (!UnpackRow(r, counts[i], planes.data() + i * width, width))
                decode_limits::RaiseTooShort();
    }
    const auto *pal = reinterpret_cast<const uint8_t *>(data.constData()) + paletteAt;
    for (uint32_t y = 0; y < height; ++y) {
        TColor32 *out = bitmap.ScanLine(int(y));
        const size_t row = size_t(y) * width;
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t v = planes[row + x];
            if (mode == kGrey)
                out[x] = Color32(v, v, v);
            else if (mode == kIndexed)
                out[x] = Color32(pal[v], pal[256 + v], pal[512 + v]);
            else
                out[x] = Color32(v, planes[plane + row + x], planes[2 * plane + row + x]);
        }
    }
    return true;
}
