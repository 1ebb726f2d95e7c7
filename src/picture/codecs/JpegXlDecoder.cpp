/*
 * Decodes a JPEG XL file with libjxl into a 32-bit bitmap, using one decoder per call that
 * receives the whole file at once with its input closed. The event loop takes libjxl's events in
 * the order it sends them. Basic info checks the decode limits and works out the shown size. The
 * colour-encoding event asks for sRGB and records any profile that remains. The output-buffer
 * request points libjxl straight at the bitmap's memory, and the first full frame ends the loop.
 * The rows are then rewritten in place by CopyRgbaRows, and the collected facts and shown size go
 * to FinishRequestedDecode.
 */
#include "picture/codecs/JpegXlDecoder.h"

#include "picture/DecodeFinish.h"
#include "picture/DecodeLimits.h"
#include "picture/Orientation.h"
#include "platform/Errors.h"

#include <jxl/decode.h>

#include <memory>

namespace {

// Modular JPEG XL can code a flat picture in a handful of bytes; large pictures need some data.
constexpr int64_t kMaxPixelsPerByte = 8 * 1032 + 64;

// Never returns; every refusal in this file goes through here, so libjxl's own failures all show
// one message naming the format.
[[noreturn]] void Invalid() { decode_limits::RaiseInvalidFormat("JPEG XL"); }

// The deleter lets the unique_ptr destroy the decoder on every exit, including the exceptions that
// the limit checks and Invalid throw from inside the loop.
struct DecoderDestroy {
    void operator()(JxlDecoder *d) const { JxlDecoderDestroy(d); }
};

// Four 8-bit channels with an alignment of 0, so rows carry no padding and the buffer holds
// exactly width * height * 4 bytes, which the check before the buffer is set relies on.
constexpr JxlPixelFormat kRgba8{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};

// Plain sRGB with D65 white, given to libjxl as the preferred output so that pixels it can convert
// arrive already in sRGB.
JxlColorEncoding Srgb() {
    JxlColorEncoding c{};
    c.color_space = JXL_COLOR_SPACE_RGB;
    c.white_point = JXL_WHITE_POINT_D65;
    c.primaries = JXL_PRIMARIES_SRGB;
    c.transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
    c.rendering_intent = JXL_RENDERING_INTENT_PERCEPTUAL;
    return c;
}

// The profile of the pixels as the decoder delivers them; empty when they are sRGB.
QByteArray PixelProfile(const JxlDecoder *dec) {
    // If the output can be stated as an enumerated encoding that matches sRGB in space, white
    // point, primaries and transfer, no profile is needed; rendering intent is not compared.
    JxlColorEncoding encoding{};
    if (JxlDecoderGetColorAsEncodedProfile(dec, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &encoding) ==
            JXL_DEC_SUCCESS &&
        encoding.color_space == JXL_COLOR_SPACE_RGB && encoding.white_point == JXL_WHITE_POINT_D65 &&
        encoding.primaries == JXL_PRIMARIES_SRGB && encoding.transfer_function == JXL_TRANSFER_FUNCTION_SRGB)
        return QByteArray();
    size_t size = 0;
    // A missing, empty or over-16 MiB profile also gives an empty result, the same as sRGB pixels.
    if (JxlDecoderGetICCProfileSize(dec, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) != JXL_DEC_SUCCESS ||
        size == 0 || size > 16u * 1024 * 1024)
        return QByteArray();
    QByteArray icc(qsizetype(size), Qt::Uninitialized);
    if (JxlDecoderGetColorAsICCProfile(dec, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                       reinterpret_cast<uint8_t *>(icc.data()), size) != JXL_DEC_SUCCESS)
        return QByteArray();
    return icc;
}

} // namespace

void DecodeJpegXl(const QByteArray &data, TBitmap32 &bitmap, const DecodeRequest &request, PictureSize &fullSize) {
    // A null decoder can only mean the allocation failed.
    std::unique_ptr<JxlDecoder, DecoderDestroy> dec(JxlDecoderCreate(nullptr));
    if (!dec)
        throw OrvantaError(QStringLiteral("Cannot load image. Not enough memory."));
    // Keep-orientation is the inverse of Upright: when the request wants the picture upright,
    // libjxl turns the pixels itself.
    if (JxlDecoderSubscribeEvents(dec.get(), JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE) !=
            JXL_DEC_SUCCESS ||
        JxlDecoderSetKeepOrientation(dec.get(), request.Upright ? JXL_FALSE : JXL_TRUE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(dec.get(), reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size())) !=
            JXL_DEC_SUCCESS)
        Invalid();
    // With the input closed, a cut-off file cannot wait for more data; it ends up in the final
    // else branch and is refused.
    JxlDecoderCloseInput(dec.get());

    EmbeddedFacts facts;
    int w = 0, h = 0;
    // This records whether libjxl was given a buffer; a full image reported without one is refused
    // after the loop.
    bool sized = false;
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(dec.get());
        if (status == JXL_DEC_BASIC_INFO) {
            JxlBasicInfo info;
            if (JxlDecoderGetBasicInfo(dec.get(), &info) != JXL_DEC_SUCCESS)
                Invalid();
            // Both limits are checked on the declared size before any pixel memory is taken.
            decode_limits::CheckPictureSize(info.xsize, info.ysize);
            decode_limits::CheckDataPromise(int64_t(info.xsize) * info.ysize, data.size(), kMaxPixelsPerByte);
            // libjxl turns the picture itself when it is not told to keep the orientation.
            const PictureSize shown = OrientedSize({int(info.xsize), int(info.ysize)},
                                                   request.Upright ? int(info.orientation) : 1);
            // When Upright, the size is taken after libjxl's turn; otherwise orientation 1 is
            // used, so w and h describe the buffer libjxl will ask for.
            w = shown.Width;
            h = shown.Height;
        } else if (status == JXL_DEC_COLOR_ENCODING) {
            // Lossy pictures come straight in sRGB; others in the colour space they were coded in.
            const JxlColorEncoding srgb = Srgb();
            // The preference must be set during this event, before pixels are produced;
            // PixelProfile then reports the encoding of the pixels as they will actually arrive.
            JxlDecoderSetPreferredColorProfile(dec.get(), &srgb);
            facts.IccProfile = PixelProfile(dec.get());
        } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
            size_t bytes = 0;
            // w <= 0 refuses a buffer request that comes before basic info. The byte count must
            // equal w * h * 4, for example 1200000 for 500 x 600, or the bitmap sized from w and h
            // would not match what libjxl writes.
            if (w <= 0 || JxlDecoderImageOutBufferSize(dec.get(), &kRgba8, &bytes) != JXL_DEC_SUCCESS ||
                bytes != size_t(w) * size_t(h) * 4)
                Invalid();
            decode_limits::SizeBitmapForOverwrite(bitmap, w, h);
            if (JxlDecoderSetImageOutBuffer(dec.get(), &kRgba8, bitmap.Bits(), bytes) != JXL_DEC_SUCCESS)
                Invalid();
            sized = true;
        } else if (status == JXL_DEC_FULL_IMAGE) {
            break; // the first frame is all a picture shows
        } else {
            // JXL_DEC_ERROR, JXL_DEC_NEED_MORE_INPUT (the file ends early), or the end without a frame.
            Invalid();
        }
    }
    if (!sized)
        Invalid();
    // The source is the bitmap's own bits, with a row stride of w * 4; mirroring is done here when
    // the request asks for it.
    CopyRgbaRows(bitmap, reinterpret_cast<const uint8_t *>(bitmap.Bits()), size_t(w) * 4, request.MirrorLeftRight);
    // Turning and mirroring have been handled above, so FinishRequestedDecode gets a default
    // request, and fullSize is given the shown size.
    DecodeRequest rest;
    FinishRequestedDecode(bitmap, facts, rest, {w, h}, fullSize);
}
