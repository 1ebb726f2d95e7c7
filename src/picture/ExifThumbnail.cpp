#include "picture/ExifThumbnail.h"

#include "picture/Orientation.h"
#include "picture/codecs/JpegDecoder.h"
#include "platform/PrivateFiles.h"

#include <QFile>

#include <libexif/exif-data.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <jpeglib.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void OnError(j_common_ptr cinfo) { longjmp(reinterpret_cast<ErrorManager *>(cinfo->err)->jump, 1); }
void OnMessage(j_common_ptr, int) {}

struct FileClose {
    void operator()(FILE *f) const { std::fclose(f); }
};

// What the markers before the first scan say.
struct JpegHeader {
    PictureSize Stored;      // as the frame header declares it
    std::vector<uint8_t> Exif;  // the APP1 payload ("Exif", two zero bytes, TIFF structure)
};

// Only plain locals between setjmp and the end: a longjmp from libjpeg skips no destructor.
// The EXIF payload is copied out by the caller while the markers are still alive.
bool ReadHeader(jpeg_decompress_struct &cinfo, ErrorManager &err, FILE *file, bool wantExif) {
    if (setjmp(err.jump))
        return false;
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    if (wantExif)
        jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    return jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK;
}

std::optional<JpegHeader> ReadJpegHeader(const QString &path, bool wantExif) {
    // Opened without blocking and checked to be a regular file before anything is read, so a
    // pipe or a device under a picture's name cannot hold the caller.
    struct stat st{};
    const int fd = platform::OpenRegularFile(QFile::encodeName(path), st);
    if (fd < 0)
        return std::nullopt;
    std::unique_ptr<FILE, FileClose> file(::fdopen(fd, "rb"));
    if (!file) {
        ::close(fd);
        return std::nullopt;
    }
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.emit_message = OnMessage;
    std::optional<JpegHeader> header;
    if (ReadHeader(cinfo, err, file.get(), wantExif) && cinfo.image_width > 0 && cinfo.image_height > 0 &&
        cinfo.image_width <= JDIMENSION(1 << 20) && cinfo.image_height <= JDIMENSION(1 << 20)) {
        header.emplace();
        header->Stored = {int(cinfo.image_width), int(cinfo.image_height)};
        for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next)
            if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
                header->Exif.assign(m->data, m->data + m->data_length);
                break;
            }
    }
    jpeg_destroy_decompress(&cinfo);
    return header;
}

struct ExifDataFree {
    void operator()(ExifData *d) const { exif_data_unref(d); }
};

// The thumbnail's JPEG bytes in the EXIF payload (IFD 1).
QByteArray ThumbnailBytes(const std::vector<uint8_t> &payload) {
    std::unique_ptr<ExifData, ExifDataFree> exif(exif_data_new());
    if (!exif)
        return QByteArray();
    exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_set_option(exif.get(), EXIF_DATA_OPTION_DONT_CHANGE_MAKER_NOTE);
    exif_data_load_data(exif.get(), payload.data(), unsigned(payload.size()));
    if (!exif->data || exif->size < 4 || exif->data[0] != 0xFF || exif->data[1] != 0xD8)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(exif->data), qsizetype(exif->size));
}

// Whether every pixel of the rectangle is near black.
bool Dark(const TBitmap32 &b, int left, int top, int right, int bottom) {
    constexpr int kDark = 40;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const TColor32 c = b.Pixel(x, y);
            if (RedOf(c) > kDark || GreenOf(c) > kDark || BlueOf(c) > kDark)
                return false;
        }
    return true;
}

// Cuts off the black bars a camera put around a thumbnail of other proportions than the photo
// (a 3:2 photo in a 160 x 120 thumbnail): only when the cut-off parts are near black throughout.
void TrimBars(TBitmap32 &thumb, PictureSize stored) {
    const int64_t tw = thumb.Width(), th = thumb.Height();
    // The content's size at the photo's proportions, fitted into the thumbnail.
    int64_t cw = tw, ch = th;
    if (tw * stored.Height > th * stored.Width)
        cw = (th * stored.Width + stored.Height / 2) / stored.Height;
    else
        ch = (tw * stored.Height + stored.Width / 2) / stored.Width;
    const int64_t barX = (tw - cw) / 2, barY = (th - ch) / 2;
    // Bars of less than two pixels are rounding; no content is left of a thumbnail all bars.
    if ((barX < 2 && barY < 2) || cw < 8 || ch < 8)
        return;
    // The outer half of each bar must be near black (its inner rows may carry the content's blur).
    const int x0 = int(barX), y0 = int(barY), x1 = int(barX + cw), y1 = int(barY + ch);
    const int w = int(tw), h = int(th);
    if (barX >= 2 && (!Dark(thumb, 0, 0, x0 / 2, h) || !Dark(thumb, w - x0 / 2, 0, w, h)))
        return;
    if (barY >= 2 && (!Dark(thumb, 0, 0, w, y0 / 2) || !Dark(thumb, 0, h - y0 / 2, w, h)))
        return;
    TBitmap32 content;
    content.SetSizeForOverwrite(x1 - x0, y1 - y0);
    for (int y = y0; y < y1; ++y)
        std::copy(thumb.ScanLine(y) + x0, thumb.ScanLine(y) + x1, content.ScanLine(y - y0));
    thumb = std::move(content);
}

} // namespace

std::optional<TBitmap32> ExifThumbnail(const QString &path, bool upright) {
    try {
        const std::optional<JpegHeader> header = ReadJpegHeader(path, true);
        if (!header || header->Exif.empty())
            return std::nullopt;
        const QByteArray jpeg = ThumbnailBytes(header->Exif);
        if (jpeg.isEmpty())
            return std::nullopt;
        TBitmap32 thumb;
        DecodeJpeg(jpeg, thumb);
        if (thumb.Empty())
            return std::nullopt;
        TrimBars(thumb, header->Stored);
        if (upright)
            TurnUpright(thumb, ExifOrientation(header->Exif.data(), header->Exif.size()));
        return thumb;
    } catch (const std::exception &) {
        return std::nullopt;  // a broken thumbnail, or no memory for it
    }
}

std::optional<PictureSize> JpegDimensions(const QString &path, bool upright) {
    try {
        const std::optional<JpegHeader> header = ReadJpegHeader(path, upright);
        if (!header)
            return std::nullopt;
        if (!upright || header->Exif.empty())
            return header->Stored;
        return OrientedSize(header->Stored, ExifOrientation(header->Exif.data(), header->Exif.size()));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}
