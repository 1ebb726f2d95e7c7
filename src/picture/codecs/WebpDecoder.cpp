/*
 * Decodes WebP by first demuxing the container to learn the canvas size, the feature flags and the
 * ICCP and EXIF chunks, then decoding either a still picture straight into the bitmap's memory or
 * the first frame of an animation through the animation decoder, whose composed canvas is copied
 * out. Both paths produce BGRA bytes in the bitmap's row layout. The size limits are checked on
 * the canvas size before any pixel is decoded, and the bitmap with the gathered facts then goes to
 * FinishRequestedDecode.
 */
#include "picture/codecs/WebpDecoder.h"

#include "picture/DecodeFinish.h"
#include "picture/DecodeLimits.h"
#include "picture/Orientation.h"
#include "platform/Errors.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>

namespace {

// Lossless WebP can describe a flat picture in almost no bytes; like PNG, a large picture needs
// at least one byte of file for every 8 x 1032 pixels.
constexpr int64_t kMaxPixelsPerByte = 8 * 1032 + 64;

[[noreturn]] void Invalid() { decode_limits::RaiseInvalidFormat("WebP"); }

struct DemuxDelete {
    void operator()(WebPDemuxer *d) const { WebPDemuxDelete(d); }
};
struct AnimDelete {
    void operator()(WebPAnimDecoder *d) const { WebPAnimDecoderDelete(d); }
};

// Copies the first chunk with that four-character code (chunk number 1) out of the demuxer before
// releasing the iterator, so the bytes outlive the demuxer; an absent chunk gives an empty array.
QByteArray Chunk(WebPDemuxer *demux, const char *fourcc) {
    WebPChunkIterator it;
    QByteArray bytes;
    if (WebPDemuxGetChunk(demux, fourcc, 1, &it)) {
        bytes = QByteArray(reinterpret_cast<const char *>(it.chunk.bytes), qsizetype(it.chunk.size));
        WebPDemuxReleaseChunkIterator(&it);
    }
    return bytes;
}

void DecodeStill(const QByteArray &data, TBitmap32 &bitmap, bool &hasAlpha) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        Invalid();
    const auto *bytes = reinterpret_cast<const uint8_t *>(data.constData());
    // Reads only the header facts (size, alpha) so the bitmap can be checked and sized before
    // decoding.
    if (WebPGetFeatures(bytes, size_t(data.size()), &config.input) != VP8_STATUS_OK)
        Invalid();
    const int w = config.input.width, h = config.input.height;
    decode_limits::CheckPictureSize(w, h);
    decode_limits::CheckDataPromise(int64_t(w) * h, data.size(), kMaxPixelsPerByte);
    decode_limits::SizeBitmapForOverwrite(bitmap, w, h);
    hasAlpha = config.input.has_alpha;
    config.options.use_threads = 0;
    config.output.colorspace = MODE_BGRA;
    // libwebp decodes into the bitmap's own buffer: the stride is exactly four bytes per pixel, so
    // rows must not be padded, and the size must cover all w times h pixels.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = reinterpret_cast<uint8_t *>(bitmap.Bits());
    config.output.u.RGBA.stride = w * 4;
    config.output.u.RGBA.size = size_t(w) * size_t(h) * 4;
    const VP8StatusCode status = WebPDecode(bytes, size_t(data.size()), &config);
    WebPFreeDecBuffer(&config.output);
    // The status is tested only after the buffer release, so the release happens on both success
    // and failure.
    if (status != VP8_STATUS_OK)
        Invalid();
}

// The first frame as the animation shows it: composed on the canvas.
void DecodeFirstFrame(const QByteArray &data, int w, int h, TBitmap32 &bitmap) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        Invalid();
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    const WebPData webp{reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size())};
    std::unique_ptr<WebPAnimDecoder, AnimDelete> decoder(WebPAnimDecoderNew(&webp, &options));
    if (!decoder)
        Invalid();
    uint8_t *canvas = nullptr;
    int timestamp = 0;
    // The first call yields the first frame already composed on the canvas; the canvas belongs to
    // the decoder, so it is copied before the decoder is deleted at the end of this function.
    if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) || !canvas)
        Invalid();
    // The canvas has the demuxer's canvas size, four bytes per pixel, which is why w and h from
    // the caller size the bitmap and the copy.
    decode_limits::SizeBitmapForOverwrite(bitmap, w, h);
    std::memcpy(bitmap.Bits(), canvas, size_t(w) * size_t(h) * 4);
}

} // namespace

void DecodeWebp(const QByteArray &data, TBitmap32 &bitmap, const DecodeRequest &request, PictureSize &fullSize) {
    const WebPData webp{reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size())};
    std::unique_ptr<WebPDemuxer, DemuxDelete> demux(WebPDemux(&webp));
    if (!demux)
        Invalid();
    const int w = int(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
    const int h = int(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
    // The flags decide which chunks are looked up and whether the animation path is taken.
    const uint32_t flags = WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS);
    decode_limits::CheckPictureSize(w, h);
    decode_limits::CheckDataPromise(int64_t(w) * h, data.size(), kMaxPixelsPerByte);
    EmbeddedFacts facts;
    if (flags & ICCP_FLAG)
        facts.IccProfile = Chunk(demux.get(), "ICCP");
    if (flags & EXIF_FLAG) {
        const QByteArray exif = Chunk(demux.get(), "EXIF");
        // The EXIF chunk's bytes are handed to ExifOrientation, which yields the orientation
        // stored in facts.
        facts.Orientation = ExifOrientation(reinterpret_cast<const uint8_t *>(exif.constData()), size_t(exif.size()));
    }
    bool hasAlpha = true;
    if (flags & ANIMATION_FLAG)
        DecodeFirstFrame(data, w, h, bitmap);
    else
        DecodeStill(data, bitmap, hasAlpha);
    if (hasAlpha)
        bitmap.SetAlpha(255);
    // The decoded bitmap's own size is passed as the picture's size; the request decides what
    // FinishRequestedDecode does with it.
    FinishRequestedDecode(bitmap, facts, request, {bitmap.Width(), bitmap.Height()}, fullSize);
}
