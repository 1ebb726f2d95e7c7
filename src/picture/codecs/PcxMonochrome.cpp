/*
 * Decodes PCX files with one bit per pixel in one plane into a TBitmap32. Any other layout makes
 * it return false. It reads the header, checks the line length and picture size, then takes the
 * two colours from the header palette. Each line is unpacked into a buffer, and runs carry over
 * between lines. Bits are expanded most significant first.
 */
#include "picture/codecs/PcxMonochrome.h"

#include "picture/DecodeLimits.h"
#include "picture/codecs/ByteReader.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// The header is 128 bytes, with the 16-colour palette at 16 and the plane count at 65, followed by
// bytes per line.
constexpr size_t kHeaderBytes = 128, kPaletteAt = 16, kPlanesAt = 65;
// A run of 2 bytes stands for up to 63 bytes of 8 pixels each.
constexpr int64_t kMaxPixelsPerByte = 252;
// This is the most bytes a line may hold beyond the (width + 7) / 8 its pixels need.
constexpr int64_t kMaxLinePadding = 64;

} // namespace

bool DecodeMonochromePcx(const QByteArray &data, TBitmap32 &bitmap) {
    ByteReader r(data);
    const uint8_t maker = r.U8(), version = r.U8(), encoding = r.U8(), bits = r.U8();
    // Bounds are signed 16-bit. Width is |xMax − xMin| + 1, so 0 and 639 give 640.
    const int xMin = int16_t(r.Le16()), yMin = int16_t(r.Le16()), xMax = int16_t(r.Le16()),
              yMax = int16_t(r.Le16());
    r.Seek(kPlanesAt);
    const uint8_t planes = r.U8();
    const uint16_t lineBytes = r.Le16();
    (void)version;
    // Overrun is checked once, after all header reads. Returning false leaves the file to another
    // reader.
    if (r.Overrun() || maker != 0x0A || bits != 1 || planes != 1)
        return false;
    const int64_t width = int64_t(std::abs(xMax - xMin)) + 1, height = int64_t(std::abs(yMax - yMin)) + 1;
    // Lines hold the pixels and a little padding; longer ones would only make a small file
    // unpack without end.
    if (encoding > 1 || lineBytes == 0 || int64_t(lineBytes) * 8 < width || lineBytes > (width + 7) / 8 + kMaxLinePadding)
        decode_limits::RaiseInvalidFormat("PCX");
    decode_limits::CheckPictureSize(width, height);
    // This checks width × height against what data.size() bytes could unpack to at
    // kMaxPixelsPerByte.
    decode_limits::CheckDataPromise(width * height, data.size(), kMaxPixelsPerByte);

    const auto *header = reinterpret_cast<const uint8_t *>(data.constData());
    const uint8_t *pal = header + kPaletteAt;
    // The first two RGB triples of the palette are the colours for bits 0 and 1.
    TColor32 colours[2] = {Color32(pal[0], pal[1], pal[2]), Color32(pal[3], pal[4], pal[5])};
    if (std::all_of(pal, pal + 6, [](uint8_t b) { return b == 0; })) {
        colours[0] = Color32(0, 0, 0);
        colours[1] = Color32(255, 255, 255);
    }
    decode_limits::SizeBitmapForOverwrite(bitmap, int(width), int(height));
    r.Seek(kHeaderBytes);
    std::vector<uint8_t> line(lineBytes);
    uint8_t runValue = 0;
    int runLeft = 0; // runs may go on into the next line
    for (int64_t y = 0; y < height; ++y) {
        // Fetching a run only refills runLeft and runValue and loops again, so a run of 0 simply
        // reads the next byte.
        for (uint16_t i = 0; i < lineBytes;) {
            if (runLeft == 0) {
                const uint8_t b = r.U8();
                if (encoding == 1 && (b & 0xC0) == 0xC0) {
                    runLeft = b & 0x3F; // may be 0: an empty run
                    runValue = r.U8();
                } else {
                    runLeft = 1;
                    runValue = b;
                }
                if (r.Overrun())
                    decode_limits::RaiseTooShort();
                continue;
            }
            line[i++] = runValue;
            --runLeft;
        }
        TColor32 *out = bitmap.ScanLine(int(y));
        for (int64_t x = 0; x < width; ++x)
            out[x] = colours[(line[size_t(x >> 3)] >> (7 - (x & 7))) & 1];
    }
    return true;
}
