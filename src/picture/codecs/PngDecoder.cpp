#include "picture/codecs/PngDecoder.h"
#include "picture/codecs/PngMemorySource.h"

#include "picture/DecodeLimits.h"
#include "picture/Orientation.h"
#include "platform/Errors.h"

#include <csetjmp>
#include <cstring>
#include <png.h>
#include <vector>

namespace {

// Deflate expands at most 1032 to one; a row also carries a filter byte. Pixels of 1 bit make
// 8 per byte, so 8 x 1032 pixels per byte of file is beyond any real file.
constexpr int64_t kMaxPixelsPerByte = 8 * 1032 + 64;
constexpr png_alloc_size_t kMaxChunkBytes = 64u * 1024 * 1024;

enum class Failure { None, Library, Size };

// Keeps only plain locals between setjmp and the end; the row-pointer table is owned by the caller.
// The colour profile (iCCP, unless an sRGB chunk says the pixels are sRGB) and the orientation
// (eXIf, which may also follow the pixel data) into facts, which the caller owns.
void ReadFacts(png_structp png, png_infop info, EmbeddedFacts *facts) {
    if (!facts)
        return;
    int intent = 0;
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (!png_get_sRGB(png, info, &intent) && png_get_iCCP(png, info, &name, &compression, &profile, &length) &&
        profile && length > 0)
        facts->IccProfile = QByteArray(reinterpret_cast<const char *>(profile), qsizetype(length));
    png_uint_32 exifLength = 0;
    png_bytep exif = nullptr;
    if (png_get_eXIf_1(png, info, &exifLength, &exif) && exif && exifLength > 0)
        facts->Orientation = ExifOrientation(exif, exifLength);
}

Failure Decode(png_structp png, png_infop info, PngMemorySource &reader, TBitmap32 &bitmap,
               std::vector<png_bytep> &rows, QString &detail, EmbeddedFacts *facts) {
    if (setjmp(png_jmpbuf(png)))
        return Failure::Library;
    png_set_read_fn(png, &reader, ReadPngMemory);
    png_set_user_limits(png, decode_limits::kMaxPictureSide, decode_limits::kMaxPictureSide);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    if (facts && (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA))
        facts->Pixels = ProfiledPixels::Grey;
    try {
        decode_limits::CheckPictureSize(width, height);
        decode_limits::CheckDataPromise(int64_t(width) * height, int64_t(reader.size), kMaxPixelsPerByte);
        decode_limits::SizeBitmap(bitmap, int(width), int(height));
        rows.resize(height);
    } catch (const OrvantaError &e) {
        detail = e.Message();
        return Failure::Size;
    }

    // Alpha plays no part in a picture: expand everything to 8-bit B, G, R, filler.
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (depth == 16)
        png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (colorType & PNG_COLOR_MASK_ALPHA)
        png_set_strip_alpha(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        png_error(png, "unexpected row size");

    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(bitmap.ScanLine(int(y)));
    png_read_image(png, rows.data());
    png_read_end(png, facts ? info : nullptr);
    ReadFacts(png, info, facts);
    return Failure::None;
}

} // namespace

void DecodePng(const QByteArray &data, TBitmap32 &bitmap) { DecodePng(data, bitmap, nullptr); }

void DecodePng(const QByteArray &data, TBitmap32 &bitmap, EmbeddedFacts *facts) {
    if (data.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(data.constData()), 0, 8) != 0)
        decode_limits::RaiseInvalidFormat("PNG");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnPngError, IgnorePngWarning);
    if (!png)
        throw OrvantaError(QStringLiteral("Cannot load image. Not enough memory."));
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        throw OrvantaError(QStringLiteral("Cannot load image. Not enough memory."));
    }
    PngMemorySource reader{reinterpret_cast<const png_byte *>(data.constData()), size_t(data.size()), 0};
    std::vector<png_bytep> rows;
    QString detail;
    const Failure failure = Decode(png, info, reader, bitmap, rows, detail, facts);
    png_destroy_read_struct(&png, &info, nullptr);
    if (failure == Failure::Library)
        decode_limits::RaiseInvalidFormat("PNG");
    if (failure == Failure::Size)
        throw OrvantaError(detail);
}
