/*
 * Reads a 16-bit grey-plus-alpha Targa file by parsing its 18-byte header with a ByteReader,
 * returning false for any other type, depth or map type, skipping the image id and any colour map,
 * and checking the decode limits before sizing the bitmap. Pixels are then produced in file order
 * and placed by a lambda that turns the running pixel count into a row and column according to the
 * descriptor's origin bits. Raw files give two bytes per pixel; run-length files alternate run
 * packets and literal packets.
 */
#include "picture/codecs/TargaGreyAlpha.h"

#include "picture/DecodeLimits.h"
#include "picture/codecs/ByteReader.h"

#include <algorithm>

namespace {

constexpr uint8_t kGrey = 3, kGreyRle = 11;
constexpr uint8_t kRightToLeft = 0x10, kTopDown = 0x20;
// A run packet of 3 bytes stands for up to 128 pixels.
constexpr int64_t kMaxPixelsPerByte = 43;

} // namespace

bool DecodeTargaGreyAlpha(const QByteArray &data, TBitmap32 &bitmap) {
    ByteReader r(data);
    const uint8_t idLength = r.U8(), mapType = r.U8(), type = r.U8();
    r.Skip(2);
    const uint16_t mapLength = r.Le16();
    const uint8_t mapEntryBits = r.U8();
    r.Skip(4);
    const uint16_t width = r.Le16(), height = r.Le16();
    const uint8_t depth = r.U8(), descriptor = r.U8();
    // The header reads are checked together: a file shorter than the header fails here through
    // Overrun, so the caller can try another reader.
    if (r.Overrun() || (type != kGrey && type != kGreyRle) || depth != 16 || mapType > 1)
        return false;
    r.Skip(idLength);
    if (mapType == 1)
        r.Skip(uint64_t(mapLength) * ((mapEntryBits + 7u) / 8u));
    decode_limits::CheckPictureSize(width, height);
    const int64_t pixels = int64_t(width) * height;
    // Only raw data can be sized in advance (two bytes per pixel); run-length data relies on the
    // data-promise check and the per-packet overrun check.
    if (type == kGrey && !r.Has(uint64_t(pixels) * 2))
        decode_limits::RaiseTooShort();
    decode_limits::CheckDataPromise(pixels, data.size(), kMaxPixelsPerByte);
    decode_limits::SizeBitmapForOverwrite(bitmap, width, height);

    const bool topDown = descriptor & kTopDown, rightToLeft = descriptor & kRightToLeft;
    int64_t done = 0;
    // Maps the count to a position, for example width 100 and done 250 give row 2, column 50,
    // which lands on y 7 of a bottom-up picture 10 rows high.
    auto put = [&](uint8_t grey, uint8_t alpha) {
        const int64_t row = done / width, column = done % width;
        const int y = int(topDown ? row : height - 1 - row);
        const int x = int(rightToLeft ? width - 1 - column : column);
        bitmap.ScanLine(y)[x] = Color32(grey, grey, grey, alpha);
        ++done;
    };
    while (done < pixels) {
        if (type == kGrey) {
            const uint8_t grey = r.U8();
            put(grey, r.U8());
            continue;
        }
        const uint8_t packet = r.U8();
        // The low seven bits plus one give 1 to 128 pixels; clamping to the pixels left keeps a
        // packet that runs past the end from writing outside the bitmap.
        const int64_t count = std::min<int64_t>((packet & 0x7F) + 1, pixels - done);
        if (packet & 0x80) {
            const uint8_t grey = r.U8(), alpha = r.U8();
            for (int64_t i = 0; i < count; ++i)
                put(grey, alpha);
        } else {
            for (int64_t i = 0; i < count && !r.Overrun(); ++i) {
                const uint8_t grey = r.U8();
                put(grey, r.U8());
            }
        }
        // Once the header is valid, missing packet bytes raise the too-short error rather than
        // returning false.
        if (r.Overrun())
            decode_limits::RaiseTooShort();
    }
    return true;
}
