// Colour profiles: the conversion to sRGB agrees with lcms2's own transform, sRGB profiles are
// recognised and skipped, conversions are built once per profile, also from many threads.

#include "picture/ColorProfile.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <QFile>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// Returns an empty array when the file can't be opened, so the isEmpty checks after each call also
// confirm that the profile exists on this system.
QByteArray ReadProfile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// These profiles are all wider than sRGB, so converting them really moves colours. The first one,
// Adobe RGB, is also the reference for the tests further down.
const char *const kWideProfiles[] = {"/usr/share/color/icc/colord/AdobeRGB1998.icc",
                                     "/usr/share/color/icc/colord/ProPhotoRGB.icc",
                                     "/usr/share/color/icc/colord/WideGamutRGB.icc",
                                     "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc"};

} // namespace

TEST(SrgbConversion, AgreesWithLcmsOnEveryColourOfAGrid) {
    for (const char *path : kWideProfiles) {
        const QByteArray bytes = ReadProfile(path);
        ASSERT_FALSE(bytes.isEmpty()) << path;
        // Every colour with channels in steps of 5 (52^3 colours), through lcms2 ...
        std::vector<TColor32> colours;
        // Holds the same colours packed three bytes each without alpha, as TYPE_RGB_8 expects, so
        // colour i matches bytes 3i, 3i+1 and 3i+2.
        std::vector<uint8_t> rgb;
        // From 0 in steps of 5 the loop reaches 255 exactly (51 × 5), giving 52 values per channel
        // and 140608 colours.
        for (int r = 0; r <= 255; r += 5)
            for (int g = 0; g <= 255; g += 5)
                for (int b = 0; b <= 255; b += 5) {
                    // Alpha 77 is a marker. The conversion must pass alpha through untouched, and
                    // each pixel is checked for it below.
                    colours.push_back(Color32(uint8_t(r), uint8_t(g), uint8_t(b), 77));
                    rgb.insert(rgb.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
                }
        cmsHPROFILE in = cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size()));
        cmsHPROFILE out = cmsCreate_sRGBProfile();
        // The reference converts from the profile to lcms2's built-in sRGB with perceptual intent;
        // both of our conversions must stay within the bounds below of it.
        cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_RGB_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
        ASSERT_TRUE(t);
        std::vector<uint8_t> theirs(rgb.size());
        // The count is in pixels, not bytes: 140608, not 421824.
        cmsDoTransform(t, rgb.data(), theirs.data(), cmsUInt32Number(colours.size()));
        cmsDeleteTransform(t);
        cmsCloseProfile(in);
        cmsCloseProfile(out);
        // ... and through ours: the per-channel tables these profiles get, and the general table.
        const struct {
            const char *name;
            std::shared_ptr<const SrgbConversion> conversion;
            // worstBound limits the largest single-channel difference, and meanBound limits the
            // average over every channel of every colour.
            int worstBound;
            double meanBound;
        } ways[] = {{"channel tables", SrgbConversionFor(bytes, ProfiledPixels::Rgb), 2, 0.15},
                    {"general table", SrgbTableConversionFor(bytes), 2, 0.35}};
        for (const auto &way : ways) {
            // A null conversion here would mean the wide profile was taken for sRGB or treated as
            // unreadable.
            ASSERT_TRUE(way.conversion) << path << " " << way.name;
            std::vector<TColor32> ours = colours;
            // Converts in place, with the count given in pixels.
            way.conversion->Convert(ours.data(), ours.size());
            int worst = 0;
            double sum = 0;
            for (size_t i = 0; i < ours.size(); ++i) {
                const int d[3] = {RedOf(ours[i]) - theirs[3 * i], GreenOf(ours[i]) - theirs[3 * i + 1],
                                  BlueOf(ours[i]) - theirs[3 * i + 2]};
                for (int v : d) {
                    worst = std::max(worst, std::abs(v));
                    sum += std::abs(v);
                }
                ASSERT_EQ(AlphaOf(ours[i]), 77);
            }
            EXPECT_LE(worst, way.worstBound) << path << " " << way.name;
            // Divides by three channels per colour: 421824 values for the full grid.
            EXPECT_LE(sum / double(3 * ours.size()), way.meanBound) << path << " " << way.name;
        }
    }
}

TEST(SrgbConversion, NoneForSrgbProfilesUnreadableOnesAndOtherPixels) {
    const QByteArray adobe = ReadProfile(kWideProfiles[0]);
    const struct {
        const char *name;
        QByteArray bytes;
        ProfiledPixels pixels;
    } cases[] = {
        {"colord sRGB", ReadProfile("/usr/share/color/icc/colord/sRGB.icc"), ProfiledPixels::Rgb},
        {"icc-profiles-free sRGB", ReadProfile("/usr/share/color/icc/sRGB.icc"), ProfiledPixels::Rgb},
        {"empty", QByteArray(), ProfiledPixels::Rgb},
        {"garbage", QByteArray(3000, 'x'), ProfiledPixels::Rgb},
        {"cut short", adobe.left(200), ProfiledPixels::Rgb},
        {"an RGB profile for CMYK pixels", adobe, ProfiledPixels::Cmyk},
        {"an RGB profile for grey pixels", adobe, ProfiledPixels::Grey},
    };
    // Each case must give no conversion. sRGB needs none, broken or empty bytes can't give one,
    // and an RGB profile doesn't fit CMYK or grey pixels.
    for (const auto &c : cases)
        EXPECT_FALSE(SrgbConversionFor(c.bytes, c.pixels)) << c.name;
    // Pictures without a profile stay untouched.
    TBitmap32 b(2, 1);
    b.SetPixel(0, 0, Color32(10, 20, 30));
    b.SetPixel(1, 0, Color32(200, 100, 50));
    // Empty profile bytes mean the bitmap is left exactly as it was.
    ConvertToSrgb(b, QByteArray());
    EXPECT_EQ(b.Pixel(0, 0), Color32(10, 20, 30));
    EXPECT_EQ(b.Pixel(1, 0), Color32(200, 100, 50));
}

TEST(SrgbConversion, ProfilesMadeFromNumbersConvertLikeTheirNamedTwins) {
    // Adobe RGB (1998) by its numbers: primaries, D65 white, gamma 2.2.
    const double red[2] = {0.64, 0.33}, green[2] = {0.21, 0.71}, blue[2] = {0.15, 0.06}, white[2] = {0.3127, 0.3290};
    // Builds profile bytes from chromaticities and a tone curve; empty bytes mean building failed.
    const QByteArray made = MakeRgbProfile(red, green, blue, white, ToneCurve::Gamma22);
    ASSERT_FALSE(made.isEmpty());
    const auto ours = SrgbConversionFor(made, ProfiledPixels::Rgb);
    const auto named = SrgbConversionFor(ReadProfile(kWideProfiles[0]), ProfiledPixels::Rgb);
    ASSERT_TRUE(ours && named);
    for (TColor32 c : {Color32(0, 200, 0), Color32(250, 30, 40), Color32(128, 128, 128), Color32(20, 60, 220)}) {
        TColor32 a = c, b = c;
        ours->Convert(&a, 1);
        named->Convert(&b, 1);
        // The summed absolute difference over the three channels must stay at most 6 per colour,
        // which allows for rounding between the two encodings of one colour space.
        EXPECT_LE(std::abs(RedOf(a) - RedOf(b)) + std::abs(GreenOf(a) - GreenOf(b)) + std::abs(BlueOf(a) - BlueOf(b)), 6)
            << std::hex << c;
    }
    // sRGB by its numbers is recognised as sRGB.
    const double srgbGreen[2] = {0.30, 0.60};
    // Only green and the tone curve change to sRGB's values. Being recognised from these numbers
    // shows that the sRGB check goes by the profile's content, not its name.
    EXPECT_FALSE(SrgbConversionFor(MakeRgbProfile(red, srgbGreen, blue, white, ToneCurve::Srgb), ProfiledPixels::Rgb));
}

TEST(SrgbConversion, OneConversionPerProfileForAllThreads) {
    const QByteArray bytes = ReadProfile("/usr/share/color/icc/colord/BetaRGB.icc");
    ASSERT_FALSE(bytes.isEmpty());
    // The build counter is shared by the whole process, so the test measures how much it grows
    // rather than its absolute value.
    const int before = SrgbConversionsBuilt();
    // Each thread writes only its own slot, so seen needs no lock.
    std::vector<const SrgbConversion *> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // A fresh copy of the bytes each time: the cache goes by content, not by buffer.
            for (int i = 0; i < 20; ++i)
                seen[size_t(t)] = SrgbConversionFor(QByteArray(bytes.constData(), bytes.size()), ProfiledPixels::Rgb).get();
        });
    for (std::thread &t : threads)
        t.join();
    // 8 threads × 20 calls make 160 requests, and exactly one build must come from them.
    EXPECT_EQ(SrgbConversionsBuilt() - before, 1);
    // Every thread must get the same conversion object.
    for (const SrgbConversion *c : seen)
        EXPECT_EQ(c, seen[0]);
    EXPECT_NE(seen[0], nullptr);
}
