#pragma once
// True colours: a picture that carries an ICC profile has its pixels converted to sRGB with lcms2
// before it is resampled; a picture without one is taken as sRGB and left alone. Conversions are
// built once per distinct profile (keyed by a hash of its bytes and the kind of pixels) and shared
// by every thread, so a folder of photos from one camera builds one conversion.

#include "picture/Bitmap32.h"

#include <QByteArray>
#include <cstddef>
#include <memory>

// What the decoded pixels hold when the conversion runs.
enum class ProfiledPixels {
    Rgb,        // B, G, R, A: the profile's RGB
    Grey,       // B = G = R: the profile's grey (a grey profile)
    Cmyk,       // C, M, Y, K bytes in the place of B, G, R, A (0 = no ink)
    InvertedCmyk // the same with every byte inverted (255 = no ink), as Adobe writes CMYK JPEGs
};

class SrgbConversion {
public:
    virtual ~SrgbConversion() = default;
    // Converts count pixels in place to sRGB B, G, R (alpha kept; 255 for CMYK pixels).
    virtual void Convert(TColor32 *pixels, size_t count) const = 0;
};

// The conversion from the profile to sRGB for these pixels. Null when the profile is empty,
// cannot be read, is for other pixels (an RGB profile on CMYK pixels, a device link), or is sRGB
// itself (its conversion changes no colour by half a level or more): then the pixels stay as
// they are. Safe on any thread.
std::shared_ptr<const SrgbConversion> SrgbConversionFor(const QByteArray &profile, ProfiledPixels pixels);

// The whole bitmap through SrgbConversionFor(profile, pixels) (for RGB pixels a grey profile too,
// as grey pictures come as RGB); nothing when there is no conversion.
void ConvertToSrgb(TBitmap32 &bitmap, const QByteArray &profile, ProfiledPixels pixels = ProfiledPixels::Rgb);

// An RGB profile from primaries and white point (CIE xy) and a tone curve, for pictures that
// describe their colours by numbers instead of a profile (HEIF and AVIF colour boxes). Empty when
// the numbers make no profile.
enum class ToneCurve { Srgb, Linear, Gamma22, Gamma28 };
QByteArray MakeRgbProfile(const double red[2], const double green[2], const double blue[2], const double white[2],
                          ToneCurve curve);

// How many conversions have been built in this process (each distinct profile counts once).
int SrgbConversionsBuilt();

// The general conversion of RGB profiles (a table of colours in three dimensions), which
// SrgbConversionFor uses for profiles that are not a tone curve per channel and a matrix; here for
// any RGB profile, uncached, so that it can be checked on the common profiles too.
std::shared_ptr<const SrgbConversion> SrgbTableConversionFor(const QByteArray &profile);
