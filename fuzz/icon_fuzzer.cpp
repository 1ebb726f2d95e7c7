// libFuzzer target: the icon reader (BMP and PNG entries).
#include "picture/DecodeLimits.h"
#include "picture/codecs/IconReader.h"
#include "platform/Errors.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Pictures are capped at 2^12 pixels so that each run stays fast (larger entries are
    // refused before their pixels are decoded).
    const decode_limits::PixelLimitOverride cap(int64_t(1) << 12);
    TBitmap32 bitmap;
    try {
        ReadIcon(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), bitmap);
    } catch (const OrvantaError &) {
    }
    return 0;
}
