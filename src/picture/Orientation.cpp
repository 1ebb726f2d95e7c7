/*
 * Reads the EXIF Orientation tag with libexif and turns a decoded bitmap upright. ExifOrientation
 * accepts either an APP1 payload or bare TIFF data, gives it the APP1 header when missing, and
 * reads the SHORT value from IFD 0, falling back to 1. TurnUpright uses that value to choose an
 * in-place flip or half turn for 2 to 4, or a tiled copy into a new bitmap for 5 to 8.
 * OrientedSize and MirroredOrientation work out sizes and orientations without touching any
 * pixels.
 */
#include "picture/Orientation.h"

#include "platform/Errors.h"

#include <libexif/exif-data.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct ExifDataFree {
    void operator()(ExifData *d) const { exif_data_unref(d); }
};

// The value of a SHORT entry, or 0.
int ShortValue(ExifEntry *entry, ExifByteOrder order) {
    // A missing entry, a non-SHORT format or data too short for two bytes all give 0, which
    // ExifOrientation turns into 1.
    if (!entry || !entry->data || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || entry->size < 2)
        return 0;
    return exif_get_short(entry->data, order);
}

// Orientation 2: reverses each row on its own, so every pixel stays in its row.
void ReverseRows(TBitmap32 &bitmap) {
    const int w = bitmap.Width();
    for (int y = 0; y < bitmap.Height(); ++y)
        std::reverse(bitmap.ScanLine(y), bitmap.ScanLine(y) + w);
}

// Orientation 4: swaps whole rows from the outside in; with an odd height the middle row stays
// put.
void SwapRowsTopToBottom(TBitmap32 &bitmap) {
    const int w = bitmap.Width();
    for (int top = 0, bottom = bitmap.Height() - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(bitmap.ScanLine(top), bitmap.ScanLine(top) + w, bitmap.ScanLine(bottom));
}

// Orientation 3: a half turn equals reversing the pixels as one run of width × height, the same
// contiguous layout TurnQuarter indexes.
void ReverseAll(TBitmap32 &bitmap) {
    std::reverse(bitmap.Bits(), bitmap.Bits() + size_t(bitmap.Width()) * size_t(bitmap.Height()));
}

// The quarter turns (5 to 8): every upright pixel (x, y) comes from the stored pixel at
// base + x * dx + y * dy. Copied in square tiles, so the column walks through the stored picture
// stay within the cache.
void TurnQuarter(TBitmap32 &bitmap, int orientation) {
    const int64_t w = bitmap.Width(), h = bitmap.Height();
    int64_t base = 0, dx = 0, dy = 0;
    switch (orientation) {
    case 5: base = 0; dx = w; dy = 1; break;
    // Example, stored 3 wide and 2 high: the upright picture is 2 wide and 3 high, and its pixel
    // (0, 0) comes from offset (2 − 1) × 3 = 3, stored row 1, column 0.
    case 6: base = (h - 1) * w; dx = -w; dy = 1; break;
    case 7: base = (h - 1) * w + w - 1; dx = -w; dy = -1; break;
    default: base = w - 1; dx = w; dy = -1; break; // 8
    }
    TBitmap32 turned;
    turned.SetSizeForOverwrite(int(h), int(w));
    // The move at the end replaces the whole bitmap, so these settings are copied over or they
    // would be lost.
    turned.StretchFilter = bitmap.StretchFilter;
    turned.Font = bitmap.Font;
    const TColor32 *src = bitmap.Bits();
    const int outW = int(h), outH = int(w);
    constexpr int kTile = 64;
    for (int ty = 0; ty < outH; ty += kTile) {
        const int yEnd = std::min(outH, ty + kTile);
        for (int tx = 0; tx < outW; tx += kTile) {
            const int xEnd = std::min(outW, tx + kTile);
            for (int y = ty; y < yEnd; ++y) {
                TColor32 *out = turned.ScanLine(y);
                const TColor32 *from = src + base + int64_t(y) * dy;
                for (int x = tx; x < xEnd; ++x)
                    out[x] = from[int64_t(x) * dx];
            }
        }
    }
    bitmap = std::move(turned);
}

} // namespace

int ExifOrientation(const uint8_t *data, size_t size) {
    // Input shorter than the eight-byte TIFF header gives 1, and the upper bound keeps the size
    // within what the cast to unsigned passed to libexif can hold.
    if (!data || size < 8 || size > 0x7FFFFFFFu)
        return 1;
    // libexif takes the APP1 form; bare TIFF structures get its six-byte header first.
    std::vector<uint8_t> framed;
    static const uint8_t kHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (std::memcmp(data, kHeader, 6) != 0) {
        framed.reserve(size + 6);
        framed.insert(framed.end(), kHeader, kHeader + 6);
        framed.insert(framed.end(), data, data + size);
        data = framed.data();
        size = framed.size();
    }
    std::unique_ptr<ExifData, ExifDataFree> exif(exif_data_new());
    if (!exif)
        return 1;
    // Read only: no repairs of the data to the standard's liking, no maker-note rewriting.
    exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_set_option(exif.get(), EXIF_DATA_OPTION_DONT_CHANGE_MAKER_NOTE);
    exif_data_load_data(exif.get(), data, unsigned(size));
    const int value = ShortValue(exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION),
                                 exif_data_get_byte_order(exif.get()));
    // The tag's values 1 to 8 pass through; 0 (no usable tag) and anything above 8 become 1.
    return value >= 1 && value <= 8 ? value : 1;
}

int MirroredOrientation(int orientation) {
    // Mirroring the upright picture pairs the orientations 1-2, 3-4, 5-6 and 7-8.
    if (orientation < 1 || orientation > 8)
        return 2;
    // Example: 6 becomes 5 and 5 becomes 6. A value outside 1 to 8 counts as 1 and so gives 2.
    return orientation % 2 == 1 ? orientation + 1 : orientation - 1;
}

PictureSize OrientedSize(PictureSize stored, int orientation) {
    return OrientationSwapsSides(orientation) ? PictureSize{stored.Height, stored.Width} : stored;
}

void TurnUpright(TBitmap32 &bitmap, int orientation) {
    if (bitmap.Empty())
        return;
    switch (orientation) {
    case 2: ReverseRows(bitmap); break;
    case 3: ReverseAll(bitmap); break;
    case 4: SwapRowsTopToBottom(bitmap); break;
    case 5: case 6: case 7: case 8: TurnQuarter(bitmap, orientation); break;
    default: break;
    }
}
