#include "picture/codecs/RawDecoder.h"

#include "picture/DecodeFinish.h"
#include "picture/DecodeLimits.h"
#include "picture/Orientation.h"
#include "picture/codecs/JpegDecoder.h"
#include "platform/Errors.h"

#include <libraw/libraw.h>

#include <chrono>
#include <memory>

namespace {

// Raw sensor data packs no more than a few pixels into a byte, even losslessly compressed.
constexpr int64_t kMaxPixelsPerByte = 16;
// libraw's own ceiling for the buffers of one picture.
constexpr unsigned kMaxRawMemoryMb = 1536;
// A raw that takes longer than this to develop is given up (libraw asks between its stages).
constexpr auto kMaxDevelopTime = std::chrono::seconds(60);

[[noreturn]] void Invalid() { decode_limits::RaiseInvalidFormat("RAW"); }

struct RawClose {
    void operator()(libraw_data_t *r) const { libraw_close(r); }
};
struct ImageClear {
    void operator()(libraw_processed_image_t *i) const { libraw_dcraw_clear_mem(i); }
};

int Progress(void *data, enum LibRaw_progress, int, int) {
    const auto deadline = *static_cast<std::chrono::steady_clock::time_point *>(data);
    return std::chrono::steady_clock::now() > deadline ? 1 : 0;
}

// libraw's flip (0, 3, 5, 6 and the rarer mirrored ones) as an orientation of 1 to 8.
int OrientationOfFlip(int flip) {
    static const int kOrientation[8] = {1, 2, 4, 3, 5, 8, 6, 7};
    return flip >= 0 && flip < 8 ? kOrientation[flip] : 1;
}

// The embedded preview, decoded as the request asks with the raw's orientation; false when there
// is no usable one.
bool DecodePreview(libraw_data_t *raw, TBitmap32 &bitmap, const DecodeRequest &request, int orientation,
                   PictureSize &fullSize) {
    const libraw_thumbnail_t &t = raw->thumbnail;
    const int64_t pictureW = raw->sizes.width, pictureH = raw->sizes.height;
    if (t.tlength == 0 || 2 * int64_t(t.twidth) < pictureW || 2 * int64_t(t.theight) < pictureH)
        return false;
    if (libraw_unpack_thumb(raw) != LIBRAW_SUCCESS || raw->thumbnail.tformat != LIBRAW_THUMBNAIL_JPEG ||
        !raw->thumbnail.thumb || raw->thumbnail.tlength == 0)
        return false;
    const QByteArray jpeg = QByteArray::fromRawData(raw->thumbnail.thumb, qsizetype(raw->thumbnail.tlength));
    // The preview is stored as the sensor is: reduce it in its own directions, turn it here.
    const int turn = RequestedTurn(request, orientation);
    DecodeRequest stored;
    if (request.MinimumSize)
        stored.MinimumSize = [request, turn](int w, int h) { return StoredMinimum(request, w, h, turn); };
    PictureSize previewSize;
    try {
        DecodeJpeg(jpeg, bitmap, stored, previewSize);
    } catch (const OrvantaError &) {
        return false;
    }
    TurnUpright(bitmap, turn);
    fullSize = OrientedSize(previewSize, turn);
    return true;
}

} // namespace

void DecodeRaw(const QByteArray &data, TBitmap32 &bitmap, const DecodeRequest &request, PictureSize &fullSize) {
    std::unique_ptr<libraw_data_t, RawClose> raw(libraw_init(0));
    if (!raw)
        throw OrvantaError(QStringLiteral("Cannot load image. Not enough memory."));
    auto deadline = std::chrono::steady_clock::now() + kMaxDevelopTime;
    libraw_set_progress_handler(raw.get(), Progress, &deadline);
    raw->params.max_raw_memory_mb = kMaxRawMemoryMb;
    raw->params.half_size = 1;
    raw->params.use_camera_wb = 1;
    raw->params.output_bps = 8;
    raw->params.output_color = 1; // sRGB
    raw->params.user_flip = 0;    // delivered as stored; turned below as the request asks
    // libraw reads the buffer only.
    if (libraw_open_buffer(raw.get(), const_cast<char *>(data.constData()), size_t(data.size())) != LIBRAW_SUCCESS)
        Invalid();
    const libraw_image_sizes_t &s = raw->sizes;
    decode_limits::CheckPictureSize(s.raw_width, s.raw_height);
    decode_limits::CheckPictureSize(s.width, s.height);
    decode_limits::CheckDataPromise(int64_t(s.raw_width) * s.raw_height, data.size(), kMaxPixelsPerByte);
    const int orientation = OrientationOfFlip(s.flip);
    if (DecodePreview(raw.get(), bitmap, request, orientation, fullSize))
        return;

    const PictureSize stored{s.width, s.height};
    if (libraw_unpack(raw.get()) != LIBRAW_SUCCESS || libraw_dcraw_process(raw.get()) != LIBRAW_SUCCESS)
        Invalid();
    int error = 0;
    std::unique_ptr<libraw_processed_image_t, ImageClear> image(libraw_dcraw_make_mem_image(raw.get(), &error));
    if (!image || error != LIBRAW_SUCCESS || image->type != LIBRAW_IMAGE_BITMAP || image->colors != 3 ||
        image->bits != 8 || size_t(image->data_size) < size_t(image->width) * image->height * 3)
        Invalid();
    raw.reset(); // the sensor data is no longer needed
    decode_limits::SizeBitmapForOverwrite(bitmap, image->width, image->height);
    const uint8_t *p = image->data;
    for (int y = 0; y < bitmap.Height(); ++y) {
        TColor32 *row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x, p += 3)
            row[x] = Color32(p[0], p[1], p[2]);
    }
    image.reset();
    EmbeddedFacts facts;
    facts.Orientation = orientation;
    FinishRequestedDecode(bitmap, facts, request, {bitmap.Width(), bitmap.Height()}, fullSize);
    // The size of the picture, not of the half-size development.
    fullSize = OrientedSize(stored, RequestedTurn(request, orientation));
}
