// libFuzzer target: what a picture file says about its pixels, as the decoders hand it on: the
// EXIF orientation (JPEG APP1 payloads, bare TIFF structures, whole JPEG files) and colour
// profiles, whose conversions to sRGB are built and run on a few pixels for each kind of pixel.
#include "picture/ColorProfile.h"
#include "picture/Orientation.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const int orientation = ExifOrientation(data, size);
    if (orientation < 1 || orientation > 8)
        __builtin_trap();
    const QByteArray profile(reinterpret_cast<const char *>(data), qsizetype(size));
    TColor32 pixels[4] = {0xFF000000u, 0xFFFFFFFFu, 0x80123456u, 0xFF00FF00u};
    for (ProfiledPixels kind : {ProfiledPixels::Rgb, ProfiledPixels::Grey, ProfiledPixels::Cmyk, ProfiledPixels::InvertedCmyk})
        if (const auto conversion = SrgbConversionFor(profile, kind))
            conversion->Convert(pixels, 4);
    return 0;
}
