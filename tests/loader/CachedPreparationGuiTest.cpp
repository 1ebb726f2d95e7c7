// Preparation in front of the decoders: an unchanged file comes back from the map cache, a
// changed file or changed settings are decoded again, failures are never kept; small maps come
// from the thumbnail a camera embedded or a file manager made, with the picture's own size.

#include "loader/CachedPreparation.h"
#include "loader/Loader.h"
#include "picture/Thumbnails.h"

#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using orvanta::test::TempDir;

namespace {

constexpr qint64 kMB = 1024 * 1024;

// A 24-bit BMP of one colour: files of one size whatever the colour.
void WriteBmp(const QString &path, int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, "BMP")) << qPrintable(path);
}

// Sets the modification time (seconds since 1970).
void SetMTime(const QString &path, qint64 seconds) {
    timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

QColor MapColour(const PreparedPicture &p) {
    const TColor32 c = p.Map.Pixel(p.Map.Width() / 2, p.Map.Height() / 2);
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 && std::abs(a.blue() - b.blue()) < 8;
}

} // namespace

TEST(CachedPreparation, UnchangedFilesComeFromTheCacheChangedOnesAreDecodedAgain) {
    TempDir dir;
    MapCache cache(dir.file("maps"), 64 * kMB);
    const QString path = dir.file("p.bmp");
    const TextureMapSettings settings{false, 256, sfLinear, true};

    WriteBmp(path, 300, 200, Qt::red);
    SetMTime(path, 1700000000);
    PreparedPicture first = PrepareWithCache(&cache, path, settings);
    ASSERT_FALSE(first.Failed);
    EXPECT_TRUE(Near(MapColour(first), Qt::red));
    EXPECT_EQ(first.Level, 0);

    // Same size, same time, other pixels: the kept map is what comes back (no decode).
    WriteBmp(path, 300, 200, Qt::blue);
    SetMTime(path, 1700000000);
    PreparedPicture kept = PrepareWithCache(&cache, path, settings);
    EXPECT_TRUE(Near(MapColour(kept), Qt::red));
    EXPECT_EQ(kept.Path, path);
    EXPECT_EQ(kept.PixelWidth, 300);
    EXPECT_EQ(kept.ShownHeight, 200);

    // Other settings that shape the map: a map of their own, from the file as it is.
    TextureMapSettings other = settings;
    other.filter = sfMitchell;
    EXPECT_TRUE(Near(MapColour(PrepareWithCache(&cache, path, other)), Qt::blue));
    // A new modification time: decoded again, and the new map is kept.
    SetMTime(path, 1700000100);
    EXPECT_TRUE(Near(MapColour(PrepareWithCache(&cache, path, settings)), Qt::blue));
    WriteBmp(path, 300, 200, Qt::green);
    SetMTime(path, 1700000100);
    EXPECT_TRUE(Near(MapColour(PrepareWithCache(&cache, path, settings)), Qt::blue));

    // Small maps are kept too, apart from the full ones.
    const TextureMapSettings small = Loader::SmallMapSettings(settings, 64);
    const PreparedPicture smallFirst = PrepareWithCache(&cache, path, small);
    EXPECT_EQ(smallFirst.Level, 64);
    EXPECT_EQ(smallFirst.Map.Width(), 64);
    EXPECT_TRUE(Near(MapColour(smallFirst), Qt::green));
    WriteBmp(path, 300, 200, Qt::yellow);
    SetMTime(path, 1700000100);
    const PreparedPicture smallKept = PrepareWithCache(&cache, path, small);
    EXPECT_EQ(smallKept.Level, 64);
    EXPECT_EQ(smallKept.Map.Width(), 64);
    EXPECT_TRUE(Near(MapColour(smallKept), Qt::green));

    // Without a cache everything is decoded.
    EXPECT_TRUE(Near(MapColour(PrepareWithCache(nullptr, path, settings)), Qt::yellow));
}

TEST(CachedPreparation, FailuresAreShownButNeverKept) {
    TempDir dir;
    MapCache cache(dir.file("maps"), 64 * kMB);
    const QString path = dir.file("broken.bmp");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("BM this is not a bitmap");
    f.close();
    const TextureMapSettings settings{false, 256, sfLinear, true};
    for (const TextureMapSettings &s : {settings, Loader::SmallMapSettings(settings, 64)}) {
        const PreparedPicture p = PrepareWithCache(&cache, path, s);
        EXPECT_TRUE(p.Failed);
        EXPECT_EQ(p.Level, 0);  // a placeholder is what it is at any level
    }
    EXPECT_TRUE(QDir(dir.file("maps")).entryList({"*.map"}, QDir::Files).isEmpty());
}

TEST(CachedPreparation, SmallMapsComeFromEmbeddedThumbnailsWithThePhotosOwnSize) {
    const struct {
        const char *file;
        bool autoRotate;
    } cases[] = {
        {"jpeg/flower.jpg", true},
        {"jpeg/canon_hdr_NO.jpg", true},   // held turned: the size is upright
        {"jpeg/canon_hdr_NO.jpg", false},  // as stored
    };
    for (const auto &c : cases) {
        const QString path = orvanta::test::CorpusDir() + "/" + c.file;
        TextureMapSettings full{false, 512, sfLinear, c.autoRotate};
        const TextureMapSettings small = Loader::SmallMapSettings(full, 64);
        EXPECT_EQ(SmallMapLevel(small), 64);
        EXPECT_EQ(SmallMapLevel(full), 0);
        EXPECT_FALSE(PrepareFromThumbnail(path, full)) << c.file;  // full maps are never made from thumbnails
        const std::optional<PreparedPicture> quick = PrepareFromThumbnail(path, small);
        ASSERT_TRUE(quick) << c.file;
        const PreparedPicture decoded = PreparePicture(path, small);
        ASSERT_FALSE(decoded.Failed);
        EXPECT_EQ(quick->Level, 64);
        EXPECT_EQ(quick->PixelWidth, decoded.PixelWidth) << c.file << " " << c.autoRotate;
        EXPECT_EQ(quick->PixelHeight, decoded.PixelHeight) << c.file << " " << c.autoRotate;
        EXPECT_EQ(quick->Map.Width(), 64);
        EXPECT_EQ(quick->Map.Height(), 64);
        // The same picture, mirrored the same way: close to the reduced decode, pixel by pixel.
        double difference = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const TColor32 a = quick->Map.Pixel(x, y), b = decoded.Map.Pixel(x, y);
                difference += std::abs(RedOf(a) - RedOf(b)) + std::abs(GreenOf(a) - GreenOf(b)) +
                              std::abs(BlueOf(a) - BlueOf(b));
            }
        EXPECT_LT(difference / (64 * 64 * 3), 16) << c.file << " " << c.autoRotate;
    }
    // A picture without an embedded one (and no shared thumbnail) is decoded.
    EXPECT_FALSE(PrepareFromThumbnail(orvanta::test::CorpusDir() + "/png/basn6a08.png",
                                      Loader::SmallMapSettings(TextureMapSettings{}, 64)));
}

TEST(CachedPreparation, SmallMapsComeFromAFileManagersThumbnailWhileItIsValid) {
    orvanta::test::UserDirs dirs;  // thumbnails live in the cache home
    TempDir dir;
    const QString path = dir.file("photo.bmp");
    WriteBmp(path, 900, 600, Qt::red);
    // A thumbnail another program made: its colour tells it apart from the picture.
    TBitmap32 thumb(900, 600);
    thumb.Clear(Color32(0, 0, 255));
    const QFileInfo info(path);
    ASSERT_TRUE(WriteThumbnail({path, info.lastModified().toSecsSinceEpoch(), info.size(), "image/bmp"}, thumb, false,
                               {900, 600}));
    const TextureMapSettings small = Loader::SmallMapSettings(TextureMapSettings{false, 512, sfLinear, true}, 64);
    std::optional<PreparedPicture> quick = PrepareFromThumbnail(path, small);
    ASSERT_TRUE(quick);
    EXPECT_TRUE(Near(MapColour(*quick), Qt::blue));
    EXPECT_EQ(quick->PixelWidth, 900);
    EXPECT_EQ(quick->ShownHeight, 600);
    // Thumbnails are upright: pictures shown as stored do not use them.
    TextureMapSettings asStored = small;
    asStored.autoRotate = false;
    EXPECT_FALSE(PrepareFromThumbnail(path, asStored));
    // A changed file makes the thumbnail stale.
    SetMTime(path, info.lastModified().toSecsSinceEpoch() + 10);
    EXPECT_FALSE(PrepareFromThumbnail(path, small));
    EXPECT_TRUE(Near(MapColour(PrepareWithCache(nullptr, path, small)), Qt::red));
}
