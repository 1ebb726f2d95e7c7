#include "picture/Thumbnails.h"

#include "picture/Resample.h"
#include "picture/codecs/PngDecoder.h"
#include "picture/codecs/PngMemorySource.h"
#include "platform/PrivateFiles.h"
#include "platform/UserFolders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

// The folders of the standard with the size each stands for.
struct SizeFolder {
    const char *name;
    int side;
};
constexpr SizeFolder kFolders[] = {{"large", 256}, {"x-large", 512}, {"xx-large", 1024}};
constexpr int kWrittenSide = 512;
constexpr const char *kWrittenFolder = "x-large";

// Thumbnails are at most 1024 pixels a side; anything far larger is no thumbnail.
constexpr png_uint_32 kMaxThumbnailSide = 4096;
constexpr qint64 kMaxThumbnailBytes = 16 * 1024 * 1024;

// The bytes of a regular file of at most maxBytes; empty otherwise. Never blocks on a pipe.
QByteArray ReadSmallFile(const QString &path, qint64 maxBytes) {
    struct stat st{};
    const int fd = platform::OpenRegularFile(QFile::encodeName(path), st);
    if (fd < 0)
        return QByteArray();
    QByteArray bytes;
    if (st.st_size > 0 && st.st_size <= maxBytes) {
        bytes.resize(qsizetype(st.st_size));
        if (!platform::ReadAllAt(fd, bytes.data(), size_t(bytes.size()), 0))
            bytes.clear();
    }
    ::close(fd);
    return bytes;
}

// The text chunks of a PNG (tEXt, zTXt, iTXt) by keyword.
struct PngTexts {
    QByteArray Uri, MTime, Size, Width, Height;
    bool HasUri() const { return !Uri.isNull(); }
    bool HasMTime() const { return !MTime.isNull(); }
};

void CollectTexts(png_structp png, png_infop info, PngTexts &texts) {
    png_textp text = nullptr;
    int count = 0;
    if (!info || !png_get_text(png, info, &text, &count) || !text)
        return;
    for (int i = 0; i < count; ++i) {
        if (!text[i].key)
            continue;
        const QByteArray value(text[i].text ? text[i].text : "", qsizetype(text[i].text ? std::strlen(text[i].text) : 0));
        const char *key = text[i].key;
        QByteArray *slot = std::strcmp(key, "Thumb::URI") == 0            ? &texts.Uri
                           : std::strcmp(key, "Thumb::MTime") == 0        ? &texts.MTime
                           : std::strcmp(key, "Thumb::Size") == 0         ? &texts.Size
                           : std::strcmp(key, "Thumb::Image::Width") == 0 ? &texts.Width
                           : std::strcmp(key, "Thumb::Image::Height") == 0 ? &texts.Height
                                                                          : nullptr;
        if (slot && slot->isNull())
            *slot = value;
    }
}

// Reads the text chunks; those before the pixels are usually all there is, so the pixels are
// passed over only when the two required keys are still missing. Only plain locals and the
// caller's objects between setjmp and the end. `row` is the caller's scratch row.
bool ReadTexts(png_structp png, png_infop info, png_infop end, PngMemorySource &reader, PngTexts &texts,
               std::vector<png_byte> &row) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &reader, ReadPngMemory);
    png_set_user_limits(png, kMaxThumbnailSide, kMaxThumbnailSide);
    png_set_chunk_malloc_max(png, 1024 * 1024);
    png_read_info(png, info);
    CollectTexts(png, info, texts);
    if (texts.HasUri() && texts.HasMTime())
        return true;
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    row.resize(png_get_rowbytes(png, info));
    const png_uint_32 height = png_get_image_height(png, info);
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, row.data(), nullptr);
    png_read_end(png, end);
    CollectTexts(png, end, texts);
    return true;
}

std::optional<PngTexts> ThumbnailTexts(const QByteArray &data) {
    if (data.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(data.constData()), 0, 8) != 0)
        return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnPngError, IgnorePngWarning);
    if (!png)
        return std::nullopt;
    png_infop info = png_create_info_struct(png);
    png_infop end = png_create_info_struct(png);
    std::optional<PngTexts> texts;
    if (info && end) {
        PngMemorySource reader{reinterpret_cast<const png_byte *>(data.constData()), size_t(data.size()), 0};
        std::vector<png_byte> row;
        PngTexts found;
        if (ReadTexts(png, info, end, reader, found, row))
            texts = found;
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, end ? &end : nullptr);
    return texts;
}

// A decimal number of the text, nothing when it is anything else.
std::optional<qint64> Number(const QByteArray &text) {
    qint64 value = 0;
    const char *b = text.constData(), *e = b + text.size();
    const auto r = std::from_chars(b, e, value);
    if (text.isEmpty() || r.ec != std::errc() || r.ptr != e || value < 0)
        return std::nullopt;
    return value;
}

struct FileState {
    qint64 MTime = 0;
    qint64 Size = 0;
};

std::optional<FileState> StateOf(const QString &path) {
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileState{qint64(st.st_mtime), qint64(st.st_size)};
}

bool Matches(const PngTexts &texts, const QByteArray &uri, const FileState &state) {
    if (texts.Uri != uri)
        return false;
    const std::optional<qint64> mtime = Number(texts.MTime);
    if (!mtime || *mtime != state.MTime)
        return false;
    // Some writers put other things than a number of bytes there: only a number is compared.
    const std::optional<qint64> size = Number(texts.Size);
    return !size || *size == state.Size;
}

QString HashedName(const QByteArray &uri) {
    return QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) +
           QStringLiteral(".png");
}

// Whether the thumbnail file holds a valid thumbnail of the file as it is.
bool ValidThumbnailFile(const QString &file, const QByteArray &uri, const FileState &state) {
    const std::optional<PngTexts> texts = ThumbnailTexts(ReadSmallFile(file, kMaxThumbnailBytes));
    return texts && Matches(*texts, uri, state);
}

void WriteToVector(png_structp png, png_bytep data, size_t length) {
    auto *out = static_cast<std::vector<png_byte> *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void FlushNothing(png_structp) {}

// Only plain locals between setjmp and the end; the texts and rows belong to the caller.
bool EncodePng(png_structp png, png_infop info, const TBitmap32 &bitmap, std::vector<png_text> &texts,
               std::vector<png_bytep> &rows, std::vector<png_byte> &out) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &out, WriteToVector, FlushNothing);
    // Thumbnails are written while a load runs: the Sub filter and run-length matches only, which
    // on photos is about twice as fast as the fastest full deflate and no larger.
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, png_uint_32(bitmap.Width()), png_uint_32(bitmap.Height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_set_text(png, info, texts.data(), int(texts.size()));
    png_write_info(png, info);
    // The bitmap's rows are B, G, R, A bytes: swapped to R, G, B and the fourth byte dropped.
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < bitmap.Height(); ++y)
        rows[size_t(y)] = reinterpret_cast<png_bytep>(const_cast<TColor32 *>(bitmap.ScanLine(y)));
    png_write_image(png, rows.data());
    png_write_end(png, info);
    return true;
}

std::vector<png_byte> ThumbnailPng(const TBitmap32 &bitmap, const std::vector<std::pair<QByteArray, QByteArray>> &pairs) {
    std::vector<png_byte> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnPngError, IgnorePngWarning);
    if (!png)
        return out;
    png_infop info = png_create_info_struct(png);
    std::vector<png_text> texts(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        texts[i].compression = PNG_TEXT_COMPRESSION_NONE;
        texts[i].key = const_cast<char *>(pairs[i].first.constData());
        texts[i].text = const_cast<char *>(pairs[i].second.constData());
        texts[i].text_length = size_t(pairs[i].second.size());
    }
    std::vector<png_bytep> rows(size_t(bitmap.Height()));
    if (!info || !EncodePng(png, info, bitmap, texts, rows, out))
        out.clear();
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return out;
}

} // namespace

QString ThumbnailFolder() {
    const QString cache = platform::CacheHome();
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/thumbnails");
}

QByteArray ThumbnailUri(const QString &path) {
    const QByteArray local = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    QByteArray uri = "file://";
    uri.reserve(uri.size() + local.size() * 3);
    static const char kHex[] = "0123456789ABCDEF";
    for (const char ch : local) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           std::strchr("-_.~!$&'()*+,=:@/", c) != nullptr;
        if (plain && c != 0) {
            uri += char(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

std::optional<SharedThumbnail> FindThumbnail(const QString &path, int minimumSide) {
    try {
        const QString folder = ThumbnailFolder();
        const std::optional<FileState> state = StateOf(path);
        if (folder.isEmpty() || !state)
            return std::nullopt;
        const QByteArray uri = ThumbnailUri(path);
        const QString name = HashedName(uri);
        // The smallest folder that is large enough, the larger ones, then the smaller ones.
        std::vector<SizeFolder> order;
        for (const SizeFolder &f : kFolders)
            if (f.side >= minimumSide)
                order.push_back(f);
        for (auto it = std::rbegin(kFolders); it != std::rend(kFolders); ++it)
            if (it->side < minimumSide)
                order.push_back(*it);
        for (const SizeFolder &f : order) {
            const QString file = folder + QLatin1Char('/') + QLatin1String(f.name) + QLatin1Char('/') + name;
            const QByteArray data = ReadSmallFile(file, kMaxThumbnailBytes);
            const std::optional<PngTexts> texts = ThumbnailTexts(data);
            if (!texts || !Matches(*texts, uri, *state))
                continue;
            SharedThumbnail thumbnail;
            try {
                DecodePng(data, thumbnail.Bitmap);
            } catch (const std::exception &) {
                continue;
            }
            if (thumbnail.Bitmap.Empty())
                continue;
            const std::optional<qint64> w = Number(texts->Width), h = Number(texts->Height);
            if (w && h && *w > 0 && *h > 0 && *w <= (1 << 20) && *h <= (1 << 20))
                thumbnail.Picture = {int(*w), int(*h)};
            thumbnail.File = file;
            return thumbnail;
        }
    } catch (const std::exception &) {
        // no memory: no thumbnail
    }
    return std::nullopt;
}

bool WriteThumbnail(const ThumbnailSource &source, const TBitmap32 &picture, bool mirrored, PictureSize pictureSize) {
    try {
        const QString folder = ThumbnailFolder();
        const std::optional<FileState> state = StateOf(source.Path);
        // A file changed since it was decoded gets no thumbnail of what it was.
        if (folder.isEmpty() || !state || state->MTime != source.MTime || state->Size != source.Size ||
            picture.Empty() || pictureSize.Width <= 0 || pictureSize.Height <= 0)
            return false;
        const QByteArray uri = ThumbnailUri(source.Path);
        const QString sizeFolder = folder + QLatin1Char('/') + QLatin1String(kWrittenFolder);
        const QString file = sizeFolder + QLatin1Char('/') + HashedName(uri);
        if (ValidThumbnailFile(file, uri, *state))
            return true;  // a valid thumbnail, perhaps another program's: it stays

        // The thumbnail's size: the picture fitted into 512 x 512, never enlarged.
        int64_t w = pictureSize.Width, h = pictureSize.Height;
        if (w > kWrittenSide || h > kWrittenSide) {
            if (w >= h) {
                h = std::max<int64_t>(1, (h * kWrittenSide + w / 2) / w);
                w = kWrittenSide;
            } else {
                w = std::max<int64_t>(1, (w * kWrittenSide + h / 2) / h);
                h = kWrittenSide;
            }
        }
        // From a picture decoded smaller than the thumbnail nothing sharp can be made.
        if (picture.Width() < w || picture.Height() < h)
            return false;
        TBitmap32 thumb{int(w), int(h)};
        StretchTransfer(thumb, thumb.BoundsRect(), thumb.BoundsRect(), picture, picture.BoundsRect(), sfLinear,
                        dmOpaque);
        if (mirrored)
            thumb.MirrorLeftRight();

        std::vector<std::pair<QByteArray, QByteArray>> texts = {
            {"Thumb::URI", uri},
            {"Thumb::MTime", QByteArray::number(source.MTime)},
            {"Thumb::Size", QByteArray::number(source.Size)},
            {"Thumb::Image::Width", QByteArray::number(pictureSize.Width)},
            {"Thumb::Image::Height", QByteArray::number(pictureSize.Height)},
            {"Software", "Orvanta"},
        };
        if (!source.MimeType.isEmpty())
            texts.push_back({"Thumb::Mimetype", source.MimeType.toLatin1()});
        const std::vector<png_byte> png = ThumbnailPng(thumb, texts);
        if (png.empty() || !platform::MakePrivateFolders(QFile::encodeName(sizeFolder)))
            return false;

        const QByteArray target = QFile::encodeName(file);
        const QByteArray temporary = platform::UniqueTemporaryName(target + ".orvanta-");
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return false;
        const bool written = platform::WriteAll(fd, png.data(), png.size());
        if (::close(fd) != 0 || !written) {
            ::unlink(temporary.constData());
            return false;
        }
        bool placed;
        if (QFileInfo::exists(file) || QFileInfo(file).isSymLink()) {
            // A stale or broken thumbnail: replaced at once.
            placed = ::rename(temporary.constData(), target.constData()) == 0;
        } else {
            // None yet: linked into place, so one another program puts there meanwhile stays.
            placed = ::link(temporary.constData(), target.constData()) == 0;
            ::unlink(temporary.constData());
            if (!placed && errno == EEXIST)
                return ValidThumbnailFile(file, uri, *state);
        }
        if (!placed)
            ::unlink(temporary.constData());
        return placed;
    } catch (const std::exception &) {
        return false;
    }
}
