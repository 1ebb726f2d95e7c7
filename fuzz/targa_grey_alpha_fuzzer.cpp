// libFuzzer target: the reader of grey+alpha Targa files. Pictures are capped at 2^12 pixels so
// that each run stays fast; the full-size limit is exercised by the unit tests.
#include "picture/DecodeLimits.h"
#include "picture/codecs/TargaGreyAlpha.h"
#include "platform/Errors.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const decode_limits::PixelLimitOverride cap(int64_t(1) << 12);
    TBitmap32 bitmap;
    try {
        DecodeTargaGreyAlpha(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), bitmap);
    } catch (const OrvantaError &) {
    }
    return 0;
}
