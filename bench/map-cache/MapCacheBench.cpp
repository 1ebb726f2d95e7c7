// orvanta-bench-map-cache [RUNS] [WIDTHxHEIGHT | PHOTO.jpg]: prints medians in ms of
//   prepare            PreparePicture of a 12 MP JPEG made with ImageMagick (or the photo given;
//                      the default settings: fixed 512, Lanczos)
//   find warm / cold   MapCache::Find of that map (cold: the entry dropped from the page cache)
//   store              MapCache::Store of it (temporary file, rename)
// for the 512 map, a small 128 map and the 2048 map, with the entry sizes, and what compressing
// the pixels (zlib, fastest level) would save and cost; then the quick small pictures of a photo:
// ExifThumbnail, JpegDimensions, WriteThumbnail (x-large) and FindThumbnail, next to djpeg at 1/8
// and vipsthumbnail -s 512 (when installed) as separate processes.

#include "loader/MapCache.h"
#include "loader/PicturePreparation.h"
#include "picture/ExifThumbnail.h"
#include "picture/PictureLoader.h"
#include "picture/Thumbnails.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <functional>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

// Calls f runs times and returns the element at index size/2 of the sorted times, the upper middle
// for an even count; main keeps runs at one or more, so the vector is never empty.
double MedianMs(int runs, const std::function<void()> &f) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Drops the file's pages from the page cache, so the next read comes from the disk.
void DropFromPageCache(const QString &file) {
    // fdatasync first writes any dirty pages back, because POSIX_FADV_DONTNEED drops only clean
    // ones; offset 0 with length 0 covers the whole file. A file that cannot be opened is left
    // alone.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// Returns -1 when the program is not on PATH, which main prints as not installed; the program's
// exit code is not checked.
double ProcessMs(int runs, const QString &program, const QStringList &args) {
    if (QStandardPaths::findExecutable(program).isEmpty())
        return -1;
    return MedianMs(runs, [&] { QProcess::execute(program, args); });
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const QString size = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("4000x3000");
    QTemporaryDir dir;
    // Points the XDG cache folder into the temporary dir, so thumbnails written later go there and
    // not into the user's cache.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
    const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
    // The second argument does double duty: an existing file is copied and used as the photo;
    // anything else is passed to convert as WIDTHxHEIGHT.
    const bool given = QFileInfo(size).isFile();
    if (given && !QFile::copy(size, photo)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(size));
        return 1;
    }
    // A photo with a camera's EXIF thumbnail (160 x 120), as cameras write them.
    const auto convert = [](const QStringList &args) { return QProcess::execute(QStringLiteral("convert"), args) == 0; };
    // Two steps, with the second skipped if the first fails: a plasma photo, then a 160 x 120 copy
    // of it to serve as the EXIF thumbnail.
    if (!given && (!convert({QStringLiteral("-seed"), QStringLiteral("3"), QStringLiteral("-size"), size,
                             QStringLiteral("plasma:"), QStringLiteral("-quality"), QStringLiteral("90"), photo}) ||
                   !convert({photo, QStringLiteral("-resize"), QStringLiteral("160x120"),
                             dir.filePath(QStringLiteral("thumb.jpg"))}))) {
        std::fprintf(stderr, "convert failed\n");
        return 1;
    }
    // The result is not checked; without exiftool the photo simply has no embedded thumbnail,
    // which affects only the ExifThumbnail figure.
    if (!given)
        QProcess::execute(QStringLiteral("exiftool"),
                          {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                           QStringLiteral("-ThumbnailImage<=") + dir.filePath(QStringLiteral("thumb.jpg")), photo});

    // The second argument is 1 << 30, or 1073741824, shifted in 64 bits.
    MapCache cache(dir.filePath(QStringLiteral("maps")), qint64(1) << 30);
    const std::optional<PictureSize> dimensions = JpegDimensions(photo);
    std::printf("photo %s, %dx%d JPEG, %d runs, medians in ms\n\n", qPrintable(QFileInfo(size).fileName()),
                dimensions ? dimensions->Width : 0, dimensions ? dimensions->Height : 0, runs);
    std::printf("map         prepare  find warm  find cold   store   entry bytes   zlib-1 size  deflate  inflate\n");
    // level 0 stores the map as prepared. A nonzero level shrinks the prepared map to level x
    // level before storing, and the level is also passed to KeyFor.
    struct Row {
        const char *name;
        TextureMapSettings settings;
        int level;
    } rows[] = {
        {"512", {false, 512, sfLanczos, true}, 0},
        {"128 (far)", {false, 256, sfLanczos, true}, 128},
        {"2048", {false, 2048, sfLanczos, true}, 0},
    };
    double find512 = 0, prepare512 = 0;
    for (const Row &row : rows) {
        TextureMapSettings settings = row.settings;
        PreparedPicture prepared;
        // prepared is reassigned on each run; the last result is the one stored.
        const double prepare = MedianMs(runs, [&] { prepared = PreparePicture(photo, settings); });
        if (row.level > 0) {
            // A small map for far pictures: the 256 map resampled down.
            TBitmap32 small(row.level, row.level);
            prepared.Map.DrawStretched(small, small.BoundsRect());
            prepared.Map = small;
        }
        // The key depends on the photo, the settings and the level, so each row gets its own
        // entry.
        const std::optional<MapCacheKey> key = MapCache::KeyFor(photo, settings, row.level);
        // Store is timed before the finds, so the entry exists when Find runs.
        const double store = MedianMs(runs, [&] { cache.Store(*key, prepared); });
        const QString entry = cache.Folder() + QLatin1Char('/') + MapCacheEntryName(*key);
        const double warm = MedianMs(runs, [&] { (void)cache.Find(*key); });
        // The time of DropFromPageCache, including its fdatasync, is inside the timed call.
        const double cold = MedianMs(runs, [&] {
            DropFromPageCache(entry);
            (void)cache.Find(*key);
        });
        // What compressing the pixels would give.
        QFile f(entry);
        // Reads the entry file as stored, so the compression figures cover all of its bytes.
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        // compressBound gives the worst-case output size, so compress2 always has room; packedSize
        // is reset on each run because compress2 replaces it with the compressed length.
        std::vector<Bytef> packed(compressBound(uLong(bytes.size())));
        uLongf packedSize = 0;
        const double deflate = MedianMs(runs, [&] {
            packedSize = uLongf(packed.size());
            compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef *>(bytes.constData()), uLong(bytes.size()), 1);
        });
        std::vector<Bytef> unpacked(size_t(bytes.size()));
        // n is reset on each run for the same reason; unpacked holds exactly the original size.
        const double inflate = MedianMs(runs, [&] {
            uLongf n = uLongf(unpacked.size());
            uncompress(unpacked.data(), &n, packed.data(), packedSize);
        });
        // Prints 0 for the prepare column of a shrunk row, because that time was spent preparing
        // the 256 map. The size column is packed over original; for example, 600000 of 1000000
        // bytes prints 60%.
        std::printf("%-10s %8.1f %10.2f %10.2f %7.2f %13lld %8.0f%% %8.1f %8.1f\n", row.name, row.level ? 0.0 : prepare, warm,
                    cold, store, static_cast<long long>(bytes.size()), 100.0 * double(packedSize) / double(bytes.size()),
                    deflate, inflate);
        // Only the unshrunk 512 row feeds the summary ratio below.
        if (row.level == 0 && settings.mapSize == 512) {
            find512 = warm;
            prepare512 = prepare;
        }
    }
    std::printf("\nfind of a 512 map: %.1f x faster than preparing it\n\n", prepare512 / find512);

    const double exif = MedianMs(runs, [&] { (void)ExifThumbnail(photo); });
    const double dims = MedianMs(runs, [&] { (void)JpegDimensions(photo); });
    TBitmap32 reduced;
    PictureSize full;
    // The same reduced, mirrored decode the default wall road uses; reduced and full are the
    // inputs WriteThumbnail takes.
    DecodeRequest request = TextureMapDecodeRequest(TextureMapSettings());
    request.MirrorLeftRight = true;
    LoadPictureFile(photo, reduced, request, full);
    // The stat result is not checked; mtime and size go into the ThumbnailSource.
    struct stat st{};
    ::stat(QFile::encodeName(photo).constData(), &st);
    const ThumbnailSource source{photo, qint64(st.st_mtime), qint64(st.st_size), QStringLiteral("image/jpeg")};
    const QString thumbFolder = ThumbnailFolder() + QStringLiteral("/x-large");
    // Deletes the x-large folder before each write, so every run writes a new file; the deletion
    // is part of the timed call.
    const double write = MedianMs(runs, [&] {
        QDir(thumbFolder).removeRecursively();
        WriteThumbnail(source, reduced, true, full);
    });
    // Looked up once, untimed, only to print the size and the byte count of the written thumbnail;
    // a missing one prints zeros.
    const std::optional<SharedThumbnail> written = FindThumbnail(photo);
    const double find = MedianMs(runs, [&] { (void)FindThumbnail(photo); });
    const double djpeg = ProcessMs(runs, QStringLiteral("djpeg"),
                                   {QStringLiteral("-scale"), QStringLiteral("1/8"), QStringLiteral("-outfile"),
                                    QStringLiteral("/dev/null"), photo});
    // vipsthumbnail writes into the temporary dir; %s in the -o pattern stands for the input's
    // name.
    const double vips = ProcessMs(runs, QStringLiteral("vipsthumbnail"),
                                  {QStringLiteral("-s"), QStringLiteral("512"), QStringLiteral("-o"),
                                   dir.filePath(QStringLiteral("vips-%s.png")), photo});
    std::printf("quick small pictures                       ms\n");
    std::printf("ExifThumbnail (160 x 120, upright)   %8.2f\n", exif);
    std::printf("JpegDimensions                       %8.2f\n", dims);
    std::printf("WriteThumbnail x-large (%dx%d)     %8.2f   (%lld bytes)\n", written ? written->Bitmap.Width() : 0,
                written ? written->Bitmap.Height() : 0, write,
                written ? static_cast<long long>(QFileInfo(written->File).size()) : 0LL);
    std::printf("FindThumbnail x-large                %8.2f\n", find);
    std::printf("djpeg -scale 1/8 (process)           %8.2f\n", djpeg);
    if (vips >= 0)
        std::printf("vipsthumbnail -s 512 (process)       %8.2f\n", vips);
    else
        std::printf("vipsthumbnail -s 512 (process)       not installed\n");
    return 0;
}
