#include "picture/ColorProfile.h"

#include <QCryptographicHash>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

namespace {

// Profiles are a few kilobytes; large table-based ones reach a megabyte or two.
constexpr qsizetype kMaxProfileBytes = 16 * 1024 * 1024;
// Conversions kept; a viewer meets a handful of profiles, so the cache is emptied when it fills.
constexpr size_t kMaxCachedConversions = 64;

std::atomic<int> conversionsBuilt{0};

void QuietLcms(cmsContext, cmsUInt32Number, const char *) {}

struct ProfileCloser {
    void operator()(void *h) const { cmsCloseProfile(h); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;
struct TransformCloser {
    void operator()(void *t) const { cmsDeleteTransform(t); }
};
using Transform = std::unique_ptr<void, TransformCloser>;

// Linear sRGB light in fixed point: 1.0 is kOne. Both RGB conversions below work in linear light
// (colours beyond sRGB included) and end with the sRGB tone curve and the clipping.
constexpr int kOne = 1 << 14;

// Linear light x 256 to an sRGB level, clipped to 0 .. 255: lcms2's sRGB curve as a table.
class SrgbEncoder {
public:
    explicit SrgbEncoder(cmsHTRANSFORM encode) : table_(size_t(kOne) + 1) {
        std::vector<double> ramp(table_.size() * 3), encoded(ramp.size());
        for (size_t i = 0; i < table_.size(); ++i)
            ramp[3 * i] = ramp[3 * i + 1] = ramp[3 * i + 2] = double(i) / kOne;
        cmsDoTransform(encode, ramp.data(), encoded.data(), cmsUInt32Number(table_.size()));
        for (size_t i = 0; i < table_.size(); ++i)
            table_[i] = uint8_t(std::lround(std::clamp(encoded[3 * i], 0.0, 1.0) * 255.0));
    }
    int operator()(int light256) const { return Light((light256 + 128) >> 8); }
    // The same for linear light in 1/kOne.
    int Light(int light) const { return table_[size_t(std::clamp(light, 0, kOne))]; }

private:
    std::vector<uint8_t> table_;
};

// The profile's colours at the nodes of a 33 x 33 x 33 grid over its levels, in linear sRGB light
// as lcms2 computes them.
struct LinearGrid {
    static constexpr int kGrid = 33;
    std::vector<double> in, light; // R, G, B per node, red slowest

    explicit LinearGrid(cmsHTRANSFORM toLinear) {
        const size_t count = size_t(kGrid) * kGrid * kGrid;
        in.resize(count * 3);
        light.resize(count * 3);
        size_t i = 0;
        for (int r = 0; r < kGrid; ++r)
            for (int g = 0; g < kGrid; ++g)
                for (int b = 0; b < kGrid; ++b)
                    for (int v : {r, g, b})
                        in[i++] = double(v) / (kGrid - 1);
        cmsDoTransform(toLinear, in.data(), light.data(), cmsUInt32Number(count));
        for (double &v : light)
            v = std::isfinite(v) ? std::clamp(v, -1.9, 1.9) : 0.0;
    }
    size_t Count() const { return in.size() / 3; }
    // Whether showing the node colours changes some level of the grid by two or more: an sRGB
    // profile (or one so close that converting would show no difference) does not.
    bool ChangesColours(const SrgbEncoder &encode) const {
        for (size_t i = 0; i < light.size(); ++i)
            if (std::abs(encode(int(std::lround(light[i] * kOne * 256))) - int(std::lround(in[i] * 255))) >= 2)
                return true;
        return false;
    }
};

// Profiles made of a tone curve per channel and a matrix (nearly every camera and working-space
// profile): each channel's level becomes its share of linear sRGB light through a table of 256
// entries, the three shares add up, and the sRGB curve comes last. About two nanoseconds a pixel,
// no branch, no multiplication. The matrix columns are lcms2's light for the three primaries, the
// curves the profile's own as lcms2 evaluates them; Build checks the result against lcms2 on a
// grid of levels and refuses profiles it does not describe.
class ChannelTables final : public SrgbConversion {
public:
    explicit ChannelTables(std::shared_ptr<const SrgbEncoder> encode) : encode_(std::move(encode)) {}

    bool Build(cmsHPROFILE source, cmsHTRANSFORM toLinear) {
        if (!cmsIsMatrixShaper(source))
            return false;
        const cmsTagSignature curveTags[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
        double primaries[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, columns[9];
        cmsDoTransform(toLinear, primaries, columns, 3);
        for (int c = 0; c < 3; ++c) {
            const auto *curve = static_cast<const cmsToneCurve *>(cmsReadTag(source, curveTags[c]));
            if (!curve)
                return false;
            for (int v = 0; v < 256; ++v) {
                const double level = cmsEvalToneCurveFloat(curve, cmsFloat32Number(v / 255.0));
                for (int k = 0; k < 3; ++k) {
                    const double share = level * columns[3 * c + k];
                    shares_[c][v][k] = int32_t(std::lround(std::isfinite(share) ? std::clamp(share, -4.0, 4.0) * kOne : 0.0));
                }
            }
        }
        // The same light as lcms2 on a grid of levels (0, 8, 16, ..., 248, 255 in each channel).
        std::vector<int> levels;
        for (int v = 0; v < 256; v += 8)
            levels.push_back(v);
        levels.push_back(255);
        std::vector<double> in, light;
        for (int r : levels)
            for (int g : levels)
                for (int b : levels)
                    in.insert(in.end(), {r / 255.0, g / 255.0, b / 255.0});
        light.resize(in.size());
        cmsDoTransform(toLinear, in.data(), light.data(), cmsUInt32Number(in.size() / 3));
        for (size_t n = 0; n < in.size() / 3; ++n) {
            int level[3];
            for (int c = 0; c < 3; ++c)
                level[c] = int(std::lround(in[3 * n + c] * 255.0));
            for (int k = 0; k < 3; ++k) {
                const int32_t sum = shares_[0][level[0]][k] + shares_[1][level[1]][k] + shares_[2][level[2]][k];
                const double expected = std::isfinite(light[3 * n + k]) ? light[3 * n + k] * kOne : 1e9;
                if (std::abs(sum - expected) > kOne / 1000.0 + 2)
                    return false;
            }
        }
        return true;
    }

    void Convert(TColor32 *pixels, size_t count) const override {
        const SrgbEncoder &encode = *encode_;
        for (size_t i = 0; i < count; ++i) {
            const TColor32 c = pixels[i];
            const int32_t *r = shares_[0][RedOf(c)], *g = shares_[1][GreenOf(c)], *b = shares_[2][BlueOf(c)];
            pixels[i] = (c & 0xFF000000u) | (uint32_t(encode.Light(r[0] + g[0] + b[0])) << 16) |
                        (uint32_t(encode.Light(r[1] + g[1] + b[1])) << 8) | uint32_t(encode.Light(r[2] + g[2] + b[2]));
        }
    }

private:
    std::shared_ptr<const SrgbEncoder> encode_;
    int32_t shares_[3][256][4] = {}; // per channel and level: linear R, G, B (and padding)
};

// Any other RGB profile (tables of colours): the grid's nodes with tetrahedral interpolation
// between them, in linear light, within a level or two of lcms2's own result.
class RgbTable final : public SrgbConversion {
public:
    static constexpr int kGrid = LinearGrid::kGrid;
    static constexpr int kStrideR = kGrid * kGrid;
    static constexpr int kStrideG = kGrid;

    RgbTable(std::shared_ptr<const SrgbEncoder> encode, const LinearGrid &grid) : encode_(std::move(encode)) {
        nodes_.resize(grid.Count());
        for (size_t n = 0; n < nodes_.size(); ++n)
            for (int c = 0; c < 3; ++c)
                nodes_[n].c[c] = int16_t(std::lround(grid.light[3 * n + c] * kOne));
        for (int x = 0; x < 256; ++x) {
            const int p = (x * (kGrid - 1) * 256 + 127) / 255;
            cell_[x] = uint8_t(std::min(p >> 8, kGrid - 2));
            frac_[x] = uint16_t(p - cell_[x] * 256);
        }
    }

    void Convert(TColor32 *pixels, size_t count) const override {
        const Node *nodes = nodes_.data();
        const SrgbEncoder &encode = *encode_;
        for (size_t i = 0; i < count; ++i) {
            const TColor32 c = pixels[i];
            const int r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
            const int fr = frac_[r], fg = frac_[g], fb = frac_[b];
            const Node *n0 = nodes + cell_[r] * kStrideR + cell_[g] * kStrideG + cell_[b];
            const Node *n3 = n0 + kStrideR + kStrideG + 1;
            const Node *n1, *n2;
            int w1, w2, w3; // the fractions, largest first
            if (fr >= fg) {
                if (fg >= fb) {
                    n1 = n0 + kStrideR; n2 = n0 + kStrideR + kStrideG; w1 = fr; w2 = fg; w3 = fb;
                } else if (fr >= fb) {
                    n1 = n0 + kStrideR; n2 = n0 + kStrideR + 1; w1 = fr; w2 = fb; w3 = fg;
                } else {
                    n1 = n0 + 1; n2 = n0 + kStrideR + 1; w1 = fb; w2 = fr; w3 = fg;
                }
            } else {
                if (fb > fg) {
                    n1 = n0 + 1; n2 = n0 + kStrideG + 1; w1 = fb; w2 = fg; w3 = fr;
                } else if (fb > fr) {
                    n1 = n0 + kStrideG; n2 = n0 + kStrideG + 1; w1 = fg; w2 = fb; w3 = fr;
                } else {
                    n1 = n0 + kStrideG; n2 = n0 + kStrideR + kStrideG; w1 = fg; w2 = fr; w3 = fb;
                }
            }
            // A blend of the four corners (weights summing to 256) in linear light.
            const int a0 = 256 - w1, a1 = w1 - w2, a2 = w2 - w3, a3 = w3;
            auto channel = [&](int k) {
                return uint32_t(encode(n0->c[k] * a0 + n1->c[k] * a1 + n2->c[k] * a2 + n3->c[k] * a3));
            };
            pixels[i] = (c & 0xFF000000u) | (channel(0) << 16) | (channel(1) << 8) | channel(2);
        }
    }

private:
    struct Node {
        int16_t c[4]; // linear R, G, B in 1/kOne (and padding to 8 bytes)
    };

    std::shared_ptr<const SrgbEncoder> encode_;
    std::vector<Node> nodes_;
    std::array<uint8_t, 256> cell_{};
    std::array<uint16_t, 256> frac_{};
};

// Grey pixels: one sRGB colour per grey level.
class GreyTable final : public SrgbConversion {
public:
    bool Build(cmsHTRANSFORM transform) {
        std::array<uint8_t, 256> in;
        std::array<uint8_t, 256 * 3> out;
        for (int i = 0; i < 256; ++i)
            in[i] = uint8_t(i);
        cmsDoTransform(transform, in.data(), out.data(), 256);
        bool identity = true;
        for (int i = 0; i < 256; ++i) {
            colors_[i] = Color32(out[3 * i], out[3 * i + 1], out[3 * i + 2], 0);
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(out[3 * i + c]) - i) > 0)
                    identity = false;
        }
        return !identity;
    }
    void Convert(TColor32 *pixels, size_t count) const override {
        for (size_t i = 0; i < count; ++i)
            pixels[i] = (pixels[i] & 0xFF000000u) | colors_[BlueOf(pixels[i])];
    }

private:
    std::array<TColor32, 256> colors_{};
};

// CMYK pixels: lcms2's own transform (without its one-pixel cache, so threads may share it).
class CmykTransform final : public SrgbConversion {
public:
    explicit CmykTransform(Transform t) : transform_(std::move(t)) {}
    void Convert(TColor32 *pixels, size_t count) const override {
        // Four bytes in, four bytes out: lcms2 reads each pixel before it writes it.
        constexpr size_t kChunk = 4096;
        for (size_t done = 0; done < count; done += kChunk) {
            const size_t n = std::min(kChunk, count - done);
            cmsDoTransform(transform_.get(), pixels + done, pixels + done, cmsUInt32Number(n));
            for (size_t i = 0; i < n; ++i)
                pixels[done + i] |= 0xFF000000u;
        }
    }

private:
    Transform transform_;
};

// sRGB's primaries and white with a straight tone curve.
cmsHPROFILE LinearSrgbProfile() {
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve *straight = cmsBuildGamma(nullptr, 1.0);
    if (!straight)
        return nullptr;
    cmsToneCurve *curves[3] = {straight, straight, straight};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(straight);
    return profile;
}

// The sRGB curve table, built once (its content depends on nothing).
std::shared_ptr<const SrgbEncoder> Encoder(cmsHPROFILE linear, cmsHPROFILE srgb) {
    static std::mutex mutex;
    static std::shared_ptr<const SrgbEncoder> encoder;
    std::lock_guard lock(mutex);
    if (!encoder) {
        Transform encode(cmsCreateTransform(linear, TYPE_RGB_DBL, srgb, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                            cmsFLAGS_NOCACHE));
        if (encode)
            encoder = std::make_shared<SrgbEncoder>(encode.get());
    }
    return encoder;
}

std::shared_ptr<const SrgbConversion> Build(const QByteArray &bytes, ProfiledPixels pixels, bool allowChannelTables) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { cmsSetLogErrorHandler(QuietLcms); });
    Profile source(cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size())));
    if (!source)
        return nullptr;
    const cmsProfileClassSignature cls = cmsGetDeviceClass(source.get());
    if (cls == cmsSigLinkClass || cls == cmsSigAbstractClass || cls == cmsSigNamedColorClass)
        return nullptr;
    const cmsColorSpaceSignature space = cmsGetColorSpace(source.get());
    Profile srgb(cmsCreate_sRGBProfile());
    if (!srgb)
        return nullptr;
    const cmsUInt32Number flags = cmsFLAGS_NOCACHE;
    switch (pixels) {
    case ProfiledPixels::Rgb: {
        if (space != cmsSigRgbData)
            return nullptr;
        // In floating point, lcms2 leaves the colours beyond sRGB unclipped.
        Profile linear(LinearSrgbProfile());
        if (!linear)
            return nullptr;
        Transform toLinear(
            cmsCreateTransform(source.get(), TYPE_RGB_DBL, linear.get(), TYPE_RGB_DBL, INTENT_PERCEPTUAL, flags));
        if (!toLinear)
            return nullptr;
        const std::shared_ptr<const SrgbEncoder> encode = Encoder(linear.get(), srgb.get());
        if (!encode)
            return nullptr;
        const LinearGrid grid(toLinear.get());
        if (!grid.ChangesColours(*encode))
            return nullptr;
        if (allowChannelTables) {
            auto channels = std::make_shared<ChannelTables>(encode);
            if (channels->Build(source.get(), toLinear.get()))
                return channels;
        }
        return std::make_shared<RgbTable>(encode, grid);
    }
    case ProfiledPixels::Grey: {
        if (space != cmsSigGrayData)
            return nullptr;
        Transform t(cmsCreateTransform(source.get(), TYPE_GRAY_8, srgb.get(), TYPE_RGB_8, INTENT_PERCEPTUAL, flags));
        if (!t)
            return nullptr;
        auto table = std::make_shared<GreyTable>();
        return table->Build(t.get()) ? table : nullptr;
    }
    case ProfiledPixels::Cmyk:
    case ProfiledPixels::InvertedCmyk: {
        if (space != cmsSigCmykData)
            return nullptr;
        const cmsUInt32Number in = pixels == ProfiledPixels::Cmyk ? TYPE_CMYK_8 : TYPE_CMYK_8_REV;
        Transform t(cmsCreateTransform(source.get(), in, srgb.get(), TYPE_BGRA_8, INTENT_PERCEPTUAL, flags));
        if (!t)
            return nullptr;
        return std::make_shared<CmykTransform>(std::move(t));
    }
    }
    return nullptr;
}

} // namespace

std::shared_ptr<const SrgbConversion> SrgbConversionFor(const QByteArray &profile, ProfiledPixels pixels) {
    if (profile.isEmpty() || profile.size() > kMaxProfileBytes)
        return nullptr;
    QByteArray key = QCryptographicHash::hash(profile, QCryptographicHash::Sha256);
    key.append(char(pixels));
    static std::mutex mutex;
    static std::map<QByteArray, std::shared_ptr<const SrgbConversion>> cache;
    std::lock_guard lock(mutex);
    const auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    if (cache.size() >= kMaxCachedConversions)
        cache.clear();
    std::shared_ptr<const SrgbConversion> built = Build(profile, pixels, true);
    ++conversionsBuilt;
    cache.emplace(key, built);
    return built;
}

void ConvertToSrgb(TBitmap32 &bitmap, const QByteArray &profile, ProfiledPixels pixels) {
    if (profile.isEmpty() || bitmap.Empty())
        return;
    auto conversion = SrgbConversionFor(profile, pixels);
    // Grey pictures that decoders deliver as RGB may carry a grey profile.
    if (!conversion && pixels == ProfiledPixels::Rgb)
        conversion = SrgbConversionFor(profile, ProfiledPixels::Grey);
    if (conversion)
        conversion->Convert(bitmap.Bits(), size_t(bitmap.Width()) * size_t(bitmap.Height()));
}

QByteArray MakeRgbProfile(const double red[2], const double green[2], const double blue[2], const double white[2],
                          ToneCurve curve) {
    const cmsCIExyY whitePoint{white[0], white[1], 1.0};
    const cmsCIExyYTRIPLE primaries{{red[0], red[1], 1.0}, {green[0], green[1], 1.0}, {blue[0], blue[1], 1.0}};
    cmsToneCurve *tone = nullptr;
    switch (curve) {
    case ToneCurve::Srgb: {
        const cmsFloat64Number p[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
        tone = cmsBuildParametricToneCurve(nullptr, 4, p);
        break;
    }
    case ToneCurve::Linear: tone = cmsBuildGamma(nullptr, 1.0); break;
    case ToneCurve::Gamma22: tone = cmsBuildGamma(nullptr, 2.2); break;
    case ToneCurve::Gamma28: tone = cmsBuildGamma(nullptr, 2.8); break;
    }
    if (!tone)
        return QByteArray();
    cmsToneCurve *curves[3] = {tone, tone, tone};
    Profile profile(cmsCreateRGBProfile(&whitePoint, &primaries, curves));
    cmsFreeToneCurve(tone);
    if (!profile)
        return QByteArray();
    cmsUInt32Number size = 0;
    if (!cmsSaveProfileToMem(profile.get(), nullptr, &size) || size == 0)
        return QByteArray();
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    if (!cmsSaveProfileToMem(profile.get(), bytes.data(), &size))
        return QByteArray();
    return bytes;
}

int SrgbConversionsBuilt() { return conversionsBuilt.load(); }

std::shared_ptr<const SrgbConversion> SrgbTableConversionFor(const QByteArray &profile) {
    if (profile.isEmpty() || profile.size() > kMaxProfileBytes)
        return nullptr;
    return Build(profile, ProfiledPixels::Rgb, false);
}
