/*
 * Decodes the primary picture of a HEIF file through libheif into a 32-bit bitmap, then hands the
 * colour work to the shared finish step. DecodeHeif starts libheif once per process and reads the
 * data in place. It checks the stored and shown sizes and the pixels-per-byte promise before
 * decoding to 8-bit interleaved RGBA. It copies the rows, then looks up the colour profile. The
 * deleter structs tie each libheif object to its free call through unique_ptr, so whatever was
 * allocated is released when a check throws.
 */
#include "picture/codecs/HeifDecoder.h"

#include "picture/DecodeFinish.h"
#include "picture/DecodeLimits.h"
#include "platform/Errors.h"

#include <libheif/heif.h>

#include <memory>
#include <mutex>

namespace {

// HEVC and AV1 code a flat picture in very few bytes; large pictures still need some data.
constexpr int64_t kMaxPixelsPerByte = 8 * 1032 + 64;

struct ContextFree {
    void operator()(heif_context *c) const { heif_context_free(c); }
};
struct HandleRelease {
    void operator()(heif_image_handle *h) const { heif_image_handle_release(h); }
};
struct ImageRelease {
    void operator()(heif_image *i) const { heif_image_release(i); }
};
struct OptionsFree {
    void operator()(heif_decoding_options *o) const { heif_decoding_options_free(o); }
};
struct NclxFree {
    void operator()(heif_color_profile_nclx *n) const { heif_nclx_color_profile_free(n); }
};

// The profile for colours described by numbers; empty for sRGB and for tone curves that no
// profile of ours describes (PQ, HLG: such pictures are shown as they are).
QByteArray ProfileOfNclx(const heif_color_profile_nclx &nclx) {
    ToneCurve curve;
    // BT.709, BT.601, both BT.2020 variants and an unspecified transfer are all given the sRGB
    // curve; any transfer not listed ends the lookup with an empty profile.
    switch (nclx.transfer_characteristics) {
    case heif_transfer_characteristic_ITU_R_BT_709_5:
    case heif_transfer_characteristic_unspecified:
    case heif_transfer_characteristic_ITU_R_BT_601_6:
    case heif_transfer_characteristic_IEC_61966_2_1:
    case heif_transfer_characteristic_ITU_R_BT_2020_2_10bit:
    case heif_transfer_characteristic_ITU_R_BT_2020_2_12bit: curve = ToneCurve::Srgb; break;
    case heif_transfer_characteristic_linear: curve = ToneCurve::Linear; break;
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_M: curve = ToneCurve::Gamma22; break;
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G: curve = ToneCurve::Gamma28; break;
    default: return QByteArray();
    }
    const bool srgbPrimaries = nclx.color_primaries == heif_color_primaries_ITU_R_BT_709_5 ||
                               nclx.color_primaries == heif_color_primaries_unspecified;
    // With sRGB primaries and the sRGB curve no conversion is needed; for example, unspecified
    // primaries with the BT.601 transfer give an empty profile.
    if (srgbPrimaries && curve == ToneCurve::Srgb)
        return QByteArray();
    // These defaults are the BT.709 primaries with the D65 white point; they stay in use when the
    // primaries are sRGB but the curve is not, so a linear transfer yields a linear-light profile
    // with the sRGB gamut.
    double red[2] = {0.64, 0.33}, green[2] = {0.30, 0.60}, blue[2] = {0.15, 0.06}, white[2] = {0.3127, 0.3290};
    if (!srgbPrimaries) {
        red[0] = nclx.color_primary_red_x; red[1] = nclx.color_primary_red_y;
        green[0] = nclx.color_primary_green_x; green[1] = nclx.color_primary_green_y;
        blue[0] = nclx.color_primary_blue_x; blue[1] = nclx.color_primary_blue_y;
        white[0] = nclx.color_primary_white_x; white[1] = nclx.color_primary_white_y;
    }
    return MakeRgbProfile(red, green, blue, white, curve);
}

QByteArray ProfileOf(const heif_image_handle *handle) {
    const size_t size = heif_image_handle_get_raw_color_profile_size(handle);
    // Raw ICC bytes win over the nclx description; the 16 MiB cap bounds the allocation, and a
    // failed read falls through to nclx.
    if (size > 0 && size <= 16u * 1024 * 1024) {
        QByteArray icc(qsizetype(size), Qt::Uninitialized);
        if (heif_image_handle_get_raw_color_profile(handle, icc.data()).code == heif_error_Ok)
            return icc;
    }
    heif_color_profile_nclx *raw = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &raw).code != heif_error_Ok || !raw)
        return QByteArray();
    std::unique_ptr<heif_color_profile_nclx, NclxFree> nclx(raw);
    return ProfileOfNclx(*nclx);
}

} // namespace

void DecodeHeif(const QByteArray &data, TBitmap32 &bitmap, const DecodeRequest &request, PictureSize &fullSize,
                const char *shortName) {
    static std::once_flag init;
    // call_once keeps heif_init to a single run even when several pool threads decode at the same
    // time.
    std::call_once(init, [] { heif_init(nullptr); });
    auto invalid = [shortName] { decode_limits::RaiseInvalidFormat(shortName); };

    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context)
        throw OrvantaError(QStringLiteral("Cannot load image. Not enough memory."));
    heif_context_set_maximum_image_size_limit(context.get(), decode_limits::kMaxPictureSide);
    // The load runs on a pool already: tiles decode on this thread.
    heif_context_set_max_decoding_threads(context.get(), 0);
    // Without a copy, libheif reads straight from the buffer of data, so data must stay alive and
    // unchanged until the context is freed at the end of this function.
    if (heif_context_read_from_memory_without_copy(context.get(), data.constData(), size_t(data.size()), nullptr)
            .code != heif_error_Ok)
        invalid();
    heif_image_handle *rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok || !rawHandle)
        invalid();
    std::unique_ptr<heif_image_handle, HandleRelease> handle(rawHandle);
    // Both the stored size and the shown one must be within the limits before anything is decoded.
    const int64_t storedW = heif_image_handle_get_ispe_width(handle.get());
    const int64_t storedH = heif_image_handle_get_ispe_height(handle.get());
    decode_limits::CheckPictureSize(storedW, storedH);
    decode_limits::CheckPictureSize(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));
    // The product is taken in int64_t after both sides have passed the size checks, so it cannot
    // overflow.
    decode_limits::CheckDataPromise(storedW * storedH, data.size(), kMaxPixelsPerByte);

    std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    if (!options)
        throw OrvantaError(QStringLiteral("Cannot load image. Not enough memory."));
    // When upright pictures are not requested, libheif returns the picture in its stored
    // orientation.
    options->ignore_transformations = request.Upright ? 0 : 1;
    // Ten- and twelve-bit pictures are reduced to 8 bits here, which lets them pass the 8-bit
    // check below.
    options->convert_hdr_to_8bit = 1;
    heif_image *rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options.get())
                .code != heif_error_Ok ||
        !rawImage)
        invalid();
    std::unique_ptr<heif_image, ImageRelease> image(rawImage);
    const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    // A stride of at least w × 4 guarantees that each row holds w RGBA pixels before CopyRgbaRows
    // reads it.
    if (!plane || w <= 0 || h <= 0 || stride < w * 4 ||
        heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8)
        invalid();
    decode_limits::SizeBitmapForOverwrite(bitmap, w, h);
    CopyRgbaRows(bitmap, plane, size_t(stride), request.MirrorLeftRight);
    // The decoded pixels are freed before the profile is read, so the libheif image and the bitmap
    // are not both held any longer than needed.
    image.reset();

    // libheif has turned the picture already (or was told not to): only the colours are left.
    EmbeddedFacts facts;
    facts.IccProfile = ProfileOf(handle.get());
    DecodeRequest rest;
    // FinishRequestedDecode receives the decoded size and fills fullSize; the empty request keeps
    // it from turning or mirroring again.
    FinishRequestedDecode(bitmap, facts, rest, {w, h}, fullSize);
}
