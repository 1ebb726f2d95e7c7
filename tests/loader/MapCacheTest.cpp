// The map cache: a picture prepared once comes back exactly as it was prepared, and only for the
// file and the settings it was made from; damaged or foreign entries are never shown; the folder
// stays under its budget, dropping the least recently used entries; several threads and several
// processes (one of them killed while writing) leave only whole entries.

#include "loader/MapCache.h"
#include "loader/PicturePreparation.h"

#include "TestEnv.h"
#include "ToolRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using orvanta::test::ReadBytes;
using orvanta::test::TempDir;
using orvanta::test::WriteBytes;

namespace {

// A map whose pixels follow from the seed, so a test can tell whose map it holds and whether it
// is whole.
TColor32 PatternPixel(int x, int y, int seed) {
    // Each channel mixes x, y and the seed and wraps at 256. Pixels therefore differ across the
    // map and between seeds, which lets HasPattern tell one seed's map from a torn or foreign one.
    return Color32(uint8_t(x * 7 + seed), uint8_t(y * 13 + seed * 3), uint8_t((x ^ y) + seed * 5));
}

// Builds a square map of the pattern. The thread and process tests pass 1000 plus the writer's
// number as the pixel width, so a found entry tells who stored it.
PreparedPicture PatternPicture(int side, int seed, int pixelWidth = 4000, int pixelHeight = 3000) {
    PreparedPicture p;
    p.Path = "/pictures/p.jpg";
    p.Map.SetSize(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            p.Map.SetPixel(x, y, PatternPixel(x, y, seed));
    p.ShownWidth = p.PixelWidth = pixelWidth;
    p.ShownHeight = p.PixelHeight = pixelHeight;
    return p;
}

// Compares every pixel. A map of zero size passes, since neither loop runs.
bool HasPattern(const TBitmap32 &map, int seed) {
    for (int y = 0; y < map.Height(); ++y)
        for (int x = 0; x < map.Width(); ++x)
            if (map.Pixel(x, y) != PatternPixel(x, y, seed))
                return false;
    return true;
}

// Sizes first, then the raw pixel words. The size_t cast keeps the width times height product from
// overflowing int.
bool SameMap(const TBitmap32 &a, const TBitmap32 &b) {
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           std::equal(a.Bits(), a.Bits() + size_t(a.Width()) * a.Height(), b.Bits());
}

// Every field but path and level is fixed, so fake keys need no file on disk and differ only where
// a test changes them.
MapCacheKey FakeKey(const QString &path, int level = 0) {
    MapCacheKey key;
    key.Path = path;
    key.Size = 123456;
    key.MTimeNs = 1700000000123456789LL;
    key.Device = 2049;
    key.Inode = 77;
    key.Level = level;
    return key;
}

// The path where the cache keeps a key's entry, built from the cache folder and the name
// MapCacheEntryName gives.
QString EntryFile(const MapCache &cache, const MapCacheKey &key) {
    return cache.Folder() + "/" + MapCacheEntryName(key);
}

QStringList EntryFiles(const QString &folder) { return QDir(folder).entryList({"*.map"}, QDir::Files); }
// Temporary files start with a dot, so they are hidden on Linux and need QDir::Hidden to be
// listed.
QStringList TemporaryFiles(const QString &folder) {
    return QDir(folder).entryList({".tmp-*"}, QDir::Files | QDir::Hidden);
}

// Sets both access and modification time to now minus the given seconds. The entry ages in the
// tests below are set this way.
void SetModified(const QString &file, qint64 secondsAgo) {
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= secondsAgo;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0) << qPrintable(file);
}

constexpr qint64 kMB = 1024 * 1024;

} // namespace

// Decodes real corpus pictures and checks that an entry stored under KeyFor's key comes back with
// the same sizes, filter and exact pixels.
TEST(MapCache, RealPicturesComeBackExactlyAsPrepared) {
    struct Case {
        const char *file;
        TextureMapSettings settings;
        int level;
    } cases[] = {
        {"jpeg/large_12mp_olympus_E-P3.jpg", {false, 512, sfLanczos, true}, 0},
        {"jpeg/canon_hdr_NO.jpg", {true, 512, sfMitchell, true}, 0},  // turned upright, best size
        {"png/basn6a08.png", {false, 256, sfNearest, false}, 0},      // alpha in the file, opaque map
        {"jpeg/flower.jpg", {false, 2048, sfLinear, true}, 128},
    };
    TempDir dir;
    // A budget of 1024 MB is far above these maps, so nothing is dropped between cases.
    MapCache cache(dir.file("maps"), 1024 * kMB);
    for (const Case &c : cases) {
        const QString path = orvanta::test::CorpusDir() + "/" + c.file;
        PreparedPicture prepared = PreparePicture(path, c.settings);
        ASSERT_FALSE(prepared.Failed) << c.file;
        const std::optional<MapCacheKey> key = MapCache::KeyFor(path, c.settings, c.level);
        ASSERT_TRUE(key) << c.file;
        // The folder is fresh, so the first lookup of each key must miss.
        EXPECT_FALSE(cache.Find(*key)) << c.file;
        cache.Store(*key, prepared);
        const std::optional<PreparedPicture> found = cache.Find(*key);
        ASSERT_TRUE(found) << c.file;
        EXPECT_EQ(found->Path, QFileInfo(path).absoluteFilePath()) << c.file;
        EXPECT_EQ(found->ShownWidth, prepared.ShownWidth) << c.file;
        EXPECT_EQ(found->ShownHeight, prepared.ShownHeight) << c.file;
        EXPECT_EQ(found->PixelWidth, prepared.PixelWidth) << c.file;
        EXPECT_EQ(found->PixelHeight, prepared.PixelHeight) << c.file;
        EXPECT_FALSE(found->Failed) << c.file;
        EXPECT_EQ(found->Map.StretchFilter, c.settings.filter) << c.file;
        EXPECT_TRUE(SameMap(found->Map, prepared.Map)) << c.file;
    }
    // The folder and every entry are private to the user.
    for (const QString &name : EntryFiles(dir.file("maps"))) {
        struct stat st{};
        ASSERT_EQ(::stat(QFile::encodeName(dir.file("maps/" + name)).constData(), &st), 0);
        // Masking with 0777 drops the file-type bits, leaving only the permission bits to compare.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << qPrintable(name);
    }
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(dir.file("maps")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Each change to the file must give a new key that misses. Storing the new map must remove the old
// entry rather than add a second file, so one entry is left at the end.
TEST(MapCache, AChangedFileIsAMissAndItsNewMapReplacesTheOld) {
    TempDir dir;
    const QString photo = dir.file("photo.jpg");
    ASSERT_TRUE(QFile::copy(orvanta::test::CorpusDir() + "/jpeg/flower.jpg", photo));
    // Dating the file 1000 seconds back makes the later "10 seconds ago" a clear change, whatever
    // the time granularity of the file system.
    SetModified(photo, 1000);
    MapCache cache(dir.file("maps"), 64 * kMB);
    const TextureMapSettings settings;
    const std::optional<MapCacheKey> before = MapCache::KeyFor(photo, settings);
    ASSERT_TRUE(before);
    cache.Store(*before, PatternPicture(64, 1));
    ASSERT_TRUE(cache.Find(*before));

    struct Change {
        const char *what;
        std::function<void()> apply;
    } changes[] = {
        {"new modification time", [&] { SetModified(photo, 10); }},
        {"new size", [&] {
             QFile f(photo);
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("x");
         }},
        {"replaced by another file", [&] {
             ASSERT_TRUE(QFile::remove(photo));
             ASSERT_TRUE(QFile::copy(orvanta::test::CorpusDir() + "/jpeg/rgb.jpg", photo));
         }},
        {"replaced by a copy of the same size and time", [&] {
             ASSERT_TRUE(orvanta::test::RunTool("cp", {"-p", photo, photo + ".copy"}));
             ASSERT_TRUE(QFile::remove(photo));
             ASSERT_TRUE(QFile::rename(photo + ".copy", photo));
         }},
    };
    int seed = 2;
    for (const Change &c : changes) {
        const std::optional<MapCacheKey> old = MapCache::KeyFor(photo, settings);
        c.apply();
        const std::optional<MapCacheKey> now = MapCache::KeyFor(photo, settings);
        ASSERT_TRUE(now) << c.what;
        EXPECT_FALSE(cache.Find(*now)) << c.what;
        cache.Store(*now, PatternPicture(64, seed));
        const std::optional<PreparedPicture> found = cache.Find(*now);
        ASSERT_TRUE(found) << c.what;
        EXPECT_TRUE(HasPattern(found->Map, seed)) << c.what;
        EXPECT_FALSE(cache.Find(*old)) << c.what;  // the old map is gone, not kept beside it
        ++seed;
    }
    EXPECT_EQ(EntryFiles(dir.file("maps")).size(), 1);
}

TEST(MapCache, KeysOnlyForRegularFilesAndValidLevels) {
    TempDir dir;
    ASSERT_TRUE(WriteBytes(dir.file("plain.jpg"), "data"));
    // A named pipe, a symbolic link and a long path under folders that do not exist cover the
    // non-regular and unreachable cases. Levels from 0 to 2048 are accepted, but -1 and 2049 are
    // not.
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.file("pipe.jpg")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(dir.file("plain.jpg"), dir.file("link.jpg")));
    const QString longName = dir.file(QString(250, 'a') + "/" + QString(250, 'b') + "/" + QString(250, 'c'));
    struct Case {
        QString path;
        int level;
        bool key;
    } cases[] = {
        {dir.file("plain.jpg"), 0, true},
        {dir.file("link.jpg"), 0, true},  // the file it points to
        {dir.file("plain.jpg"), 64, true},
        {dir.file("plain.jpg"), 2048, true},
        {dir.file("plain.jpg"), 2049, false},
        {dir.file("plain.jpg"), -1, false},
        {dir.file("missing.jpg"), 0, false},
        {dir.file("pipe.jpg"), 0, false},
        {dir.path(), 0, false},
        {QString(), 0, false},
        {longName, 0, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MapCache::KeyFor(c.path, TextureMapSettings(), c.level).has_value(), c.key)
            << qPrintable(c.path) << " level " << c.level;
    // A relative path is keyed by its absolute path.
    const QString saved = QDir::currentPath();
    // KeyFor resolves against the current folder at the time of the call. The folder is restored
    // before any ASSERT, so a failure cannot leave it changed.
    QDir::setCurrent(dir.path());
    const std::optional<MapCacheKey> relative = MapCache::KeyFor("plain.jpg", TextureMapSettings());
    QDir::setCurrent(saved);
    ASSERT_TRUE(relative);
    EXPECT_EQ(relative->Path, QFileInfo(dir.file("plain.jpg")).absoluteFilePath());
}

// Each case changes one field of the base key. The changed key must miss, and its new map must not
// overwrite the base entry, which is checked at the end with seed 0.
TEST(MapCache, EverySettingThatShapesTheMapHasAMapOfItsOwn) {
    TempDir dir;
    MapCache cache(dir.file("maps"), 64 * kMB);
    const MapCacheKey base = FakeKey("/pictures/p.jpg");
    struct Case {
        const char *what;
        std::function<void(MapCacheKey &)> change;
    } cases[] = {
        {"map size", [](MapCacheKey &k) { k.Settings.mapSize = 1024; }},
        {"best map size", [](MapCacheKey &k) { k.Settings.useBestMapSize = true; }},
        {"filter", [](MapCacheKey &k) { k.Settings.filter = sfMitchell; }},
        {"upright", [](MapCacheKey &k) { k.Settings.autoRotate = false; }},
        {"level", [](MapCacheKey &k) { k.Level = 128; }},
        {"path", [](MapCacheKey &k) { k.Path = "/pictures/q.jpg"; }},
    };
    cache.Store(base, PatternPicture(32, 0));
    int seed = 1;
    for (const Case &c : cases) {
        MapCacheKey other = base;
        c.change(other);
        EXPECT_FALSE(cache.Find(other)) << c.what;
        cache.Store(other, PatternPicture(32, seed));
        const std::optional<PreparedPicture> found = cache.Find(other);
        ASSERT_TRUE(found) << c.what;
        EXPECT_TRUE(HasPattern(found->Map, seed)) << c.what;
        ++seed;
    }
    // Changing a setting and changing it back finds the first map again.
    const std::optional<PreparedPicture> first = cache.Find(base);
    ASSERT_TRUE(first);
    EXPECT_TRUE(HasPattern(first->Map, 0));
}

// Each case writes bytes over the entry file of key. Find must miss and remove the file, unless it
// holds a whole entry of another key. A new Store must then write bytes identical to the first, so
// the encoding depends only on key and picture.
TEST(MapCache, DamagedOrForeignEntriesAreNeverShownAndGetRewritten) {
    TempDir dir;
    MapCache cache(dir.file("maps"), 64 * kMB);
    const MapCacheKey key = FakeKey("/pictures/p.jpg");
    const MapCacheKey other = FakeKey("/pictures/other.jpg");
    cache.Store(key, PatternPicture(64, 5));
    const QByteArray good = ReadBytes(EntryFile(cache, key));
    ASSERT_FALSE(good.isEmpty());
    const QByteArray otherEntry = EncodeMapCacheEntry(other, PatternPicture(64, 6));

    // XOR with 0x40 changes exactly one byte at the given offset and keeps the length.
    auto flipped = [&](qsizetype at) {
        QByteArray b = good;
        b[at] = char(b[at] ^ 0x40);
        return b;
    };
    struct Case {
        const char *what;
        QByteArray bytes;
        bool removed;  // out of the way at once (a whole entry of another key stays until replaced)
    } cases[] = {
        {"empty", QByteArray(), true},
        {"torn in the header", good.left(40), true},
        {"torn in the pixels", good.left(good.size() / 2), true},
        {"one byte short", good.left(good.size() - 1), true},
        {"one byte more", good + 'x', true},
        {"a pixel changed", flipped(good.size() / 2), true},
        {"the checksum changed", flipped(good.size() - 2), true},
        {"another format version", flipped(8), true},
        {"another magic", flipped(0), true},
        {"map width out of range", [&] { QByteArray b = good; b[57] = char(0x10); return b; }(), true},
        {"a foreign file", ReadBytes(orvanta::test::CorpusDir() + "/png/basn6a08.png"), true},
        {"zeros", QByteArray(good.size(), '\0'), true},
        {"the entry of another picture", otherEntry, false},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(WriteBytes(EntryFile(cache, key), c.bytes)) << c.what;
        EXPECT_FALSE(cache.Find(key)) << c.what;
        EXPECT_EQ(!QFileInfo::exists(EntryFile(cache, key)), c.removed) << c.what;
        cache.Store(key, PatternPicture(64, 5));
        const std::optional<PreparedPicture> found = cache.Find(key);
        ASSERT_TRUE(found) << c.what;
        EXPECT_TRUE(HasPattern(found->Map, 5)) << c.what;
        EXPECT_EQ(ReadBytes(EntryFile(cache, key)), good) << c.what;
    }
    // Not a regular file: left alone, and a miss.
    QFile::remove(EntryFile(cache, key));
    ASSERT_TRUE(QDir().mkdir(EntryFile(cache, key)));
    EXPECT_FALSE(cache.Find(key));
    ASSERT_TRUE(QDir().rmdir(EntryFile(cache, key)));
    // The link is made before its target exists. Once the target holds a valid entry, Find must
    // still miss.
    ASSERT_TRUE(QFile::link(dir.file("elsewhere.map"), EntryFile(cache, key)));
    ASSERT_TRUE(WriteBytes(dir.file("elsewhere.map"), good));
    EXPECT_FALSE(cache.Find(key));  // never through a symbolic link
}

// Store must pass over a failed, cancelled, sizeless, empty, over-wide or partly transparent
// picture, so the folder stays empty.
TEST(MapCache, OnlyDecodedOpaquePicturesAreKept) {
    TempDir dir;
    MapCache cache(dir.file("maps"), 64 * kMB);
    const MapCacheKey key = FakeKey("/pictures/p.jpg");
    struct Case {
        const char *what;
        std::function<void(PreparedPicture &)> change;
    } cases[] = {
        {"failed (placeholder)", [](PreparedPicture &p) { p.Failed = true; }},
        {"cancelled", [](PreparedPicture &p) { p.Cancelled = true; }},
        {"no pixel size (no preview)", [](PreparedPicture &p) { p.PixelWidth = p.PixelHeight = 0; }},
        {"empty map", [](PreparedPicture &p) { p.Map = TBitmap32(); }},
        {"map wider than 2048", [](PreparedPicture &p) { p.Map.SetSize(4096, 16); }},
        {"a pixel not opaque", [](PreparedPicture &p) { p.Map.SetPixel(3, 3, Color32(1, 2, 3, 254)); }},
    };
    for (const Case &c : cases) {
        PreparedPicture p = PatternPicture(32, 1);
        c.change(p);
        cache.Store(key, p);
        EXPECT_FALSE(cache.Find(key)) << c.what;
    }
    EXPECT_TRUE(EntryFiles(dir.file("maps")).isEmpty());
    // A key that cannot be written is passed over too.
    MapCacheKey relative = key;
    // A key with a relative path is not stored either.
    relative.Path = "pictures/p.jpg";
    cache.Store(relative, PatternPicture(32, 1));
    EXPECT_FALSE(cache.Find(relative));
    EXPECT_TRUE(EntryFiles(dir.file("maps")).isEmpty());
}

// Entries age by modification time, which Find refreshes. Store drops the oldest entries until the
// known bytes fit the budget.
TEST(MapCache, AFullCacheDropsTheLeastRecentlyUsed) {
    TempDir dir;
    const QString folder = dir.file("maps");
    // The keys below share this path length and map size, so the test counts every entry as
    // entryBytes.
    const qint64 entryBytes = EncodeMapCacheEntry(FakeKey("/p/a.jpg"), PatternPicture(128, 0)).size();
    // Room for three and a half entries: the fourth store drops exactly one.
    MapCache cache(folder, entryBytes * 7 / 2);
    const MapCacheKey a = FakeKey("/p/a.jpg"), b = FakeKey("/p/b.jpg"), c = FakeKey("/p/c.jpg"),
                      d = FakeKey("/p/d.jpg"), e = FakeKey("/p/e.jpg");
    cache.Store(a, PatternPicture(128, 1));
    cache.Store(b, PatternPicture(128, 2));
    cache.Store(c, PatternPicture(128, 3));
    // Stored (or last used) 300, 200 and 100 seconds ago: a is the oldest ...
    SetModified(EntryFile(cache, a), 300);
    SetModified(EntryFile(cache, b), 200);
    SetModified(EntryFile(cache, c), 100);
    // ... until it is used now.
    ASSERT_TRUE(cache.Find(a));
    // Four entries make 4 units against a budget of 3.5, so one goes. Since a was just used, b, at
    // 200 seconds old, is the oldest.
    cache.Store(d, PatternPicture(128, 4));
    EXPECT_TRUE(QFileInfo::exists(EntryFile(cache, a)));
    EXPECT_FALSE(QFileInfo::exists(EntryFile(cache, b)));
    EXPECT_TRUE(QFileInfo::exists(EntryFile(cache, c)));
    EXPECT_TRUE(QFileInfo::exists(EntryFile(cache, d)));
    EXPECT_LE(cache.KnownBytes(), cache.Budget());

    // Entries written by another instance count as well, with the times they were last used.
    const QString foreignName = MapCacheEntryName(e);
    ASSERT_TRUE(WriteBytes(folder + "/" + foreignName, EncodeMapCacheEntry(e, PatternPicture(128, 5))));
    // An entry written straight into the folder, 400 seconds old, is older than c at 350.
    SetModified(folder + "/" + foreignName, 400);
    SetModified(EntryFile(cache, c), 350);
    // Entries a, c, d and e make 4 units against 2.5, so the two oldest, e and c, go, leaving
    // exactly two entries.
    cache.SetBudget(entryBytes * 5 / 2);  // room for two and a half: e and c go
    EXPECT_FALSE(QFileInfo::exists(folder + "/" + foreignName));
    EXPECT_FALSE(QFileInfo::exists(EntryFile(cache, c)));
    EXPECT_TRUE(cache.Find(a));
    EXPECT_TRUE(cache.Find(d));
    EXPECT_EQ(cache.KnownBytes(), 2 * entryBytes);

    // An entry larger than the whole budget is not kept at all.
    cache.Store(e, PatternPicture(1024, 6));
    EXPECT_FALSE(cache.Find(e));
    EXPECT_TRUE(cache.Find(a));
}

// A budget of zero creates nothing, not even the folder, and an empty folder name keeps nothing.
TEST(MapCache, ABudgetOfZeroOrNoFolderKeepsNothing) {
    TempDir dir;
    const MapCacheKey key = FakeKey("/pictures/p.jpg");
    {
        MapCache off(dir.file("off"), 0);
        off.Store(key, PatternPicture(32, 1));
        EXPECT_FALSE(off.Find(key));
        EXPECT_FALSE(QFileInfo::exists(dir.file("off")));  // not even the folder
    }
    {
        MapCache nowhere(QString(), 64 * kMB);
        nowhere.Store(key, PatternPicture(32, 1));
        EXPECT_FALSE(nowhere.Find(key));
    }
    // Turning the cache off empties the folder; turned on again, it starts afresh.
    MapCache cache(dir.file("maps"), 64 * kMB);
    cache.Store(key, PatternPicture(32, 1));
    cache.Store(FakeKey("/pictures/q.jpg"), PatternPicture(32, 2));
    ASSERT_EQ(EntryFiles(dir.file("maps")).size(), 2);
    // Dropping the budget to zero deletes the existing entries. Stores made while it is zero write
    // nothing, and raising it again makes stores work.
    cache.SetBudget(0);
    EXPECT_TRUE(EntryFiles(dir.file("maps")).isEmpty());
    EXPECT_FALSE(cache.Find(key));
    cache.Store(key, PatternPicture(32, 1));
    EXPECT_TRUE(EntryFiles(dir.file("maps")).isEmpty());
    cache.SetBudget(64 * kMB);
    cache.Store(key, PatternPicture(32, 1));
    EXPECT_TRUE(cache.Find(key));
}

// DefaultFolder uses XDG_CACHE_HOME when it is absolute, with any trailing slash removed, and
// otherwise HOME plus .cache. It returns an empty string when neither gives an absolute path. Both
// variables are saved and set back afterwards.
TEST(MapCache, TheFolderFollowsTheCacheHome) {
    const QByteArray savedXdg = qgetenv("XDG_CACHE_HOME");
    const QByteArray savedHome = qgetenv("HOME");
    const bool hadXdg = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
    struct Case {
        const char *xdg;   // nullptr: unset
        const char *home;  // nullptr: unset
        const char *folder;
    } cases[] = {
        {"/c/cache", "/h/me", "/c/cache/Tamsorel/Orvanta/maps"},
        {"/c/cache/", "/h/me", "/c/cache/Tamsorel/Orvanta/maps"},
        {nullptr, "/h/me", "/h/me/.cache/Tamsorel/Orvanta/maps"},
        {"", "/h/me", "/h/me/.cache/Tamsorel/Orvanta/maps"},
        {"relative/cache", "/h/me", "/h/me/.cache/Tamsorel/Orvanta/maps"},
        {"relative/cache", "relative/home", ""},
        {nullptr, nullptr, ""},
    };
    for (const Case &c : cases) {
        c.xdg ? qputenv("XDG_CACHE_HOME", c.xdg) : qunsetenv("XDG_CACHE_HOME");
        c.home ? qputenv("HOME", c.home) : qunsetenv("HOME");
        EXPECT_EQ(MapCache::DefaultFolder(), QString::fromLatin1(c.folder))
            << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
    hadXdg ? qputenv("XDG_CACHE_HOME", savedXdg) : qunsetenv("XDG_CACHE_HOME");
    qputenv("HOME", savedHome);
}

TEST(MapCache, ThreadsStoringAndFindingAtOnceLeaveOnlyWholeEntries) {
    TempDir dir;
    const qint64 entryBytes = EncodeMapCacheEntry(FakeKey("/p/0.jpg"), PatternPicture(256, 0)).size();
    // Room for six of the eight keys: dropping runs all the time as well.
    MapCache cache(dir.file("maps"), entryBytes * 6);
    // Four threads store and find eight keys in turns, each with its own pattern and a width of
    // 1000 plus its number.
    constexpr int kThreads = 4, kKeys = 8, kRounds = 30;
    std::atomic<int> wrongMaps{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const PreparedPicture mine = PatternPicture(256, 10 + t, 1000 + t, 1000);
            for (int round = 0; round < kRounds; ++round)
                for (int k = 0; k < kKeys; ++k) {
                    // (k + t) % kKeys starts each thread on a different key, so the threads meet
                    // on every key in shifted order.
                    const MapCacheKey key = FakeKey(QStringLiteral("/p/%1.jpg").arg((k + t) % kKeys));
                    cache.Store(key, mine);
                    if (const std::optional<PreparedPicture> found = cache.Find(key)) {
                        // A found entry may belong to any thread, since another may have stored
                        // after this one. It only has to be whole and match the pattern of the
                        // writer its width names.
                        const int writer = found->PixelWidth - 1000;
                        if (writer < 0 || writer >= kThreads || !HasPattern(found->Map, 10 + writer))
                            ++wrongMaps;
                    }
                }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(wrongMaps.load(), 0);
    // No temporary file may be left once all threads are done. Each entry on disk must decode, and
    // together they must fit the budget.
    EXPECT_TRUE(TemporaryFiles(dir.file("maps")).isEmpty());
    qint64 total = 0;
    for (const QString &name : EntryFiles(dir.file("maps"))) {
        const QByteArray bytes = ReadBytes(dir.file("maps/" + name));
        total += bytes.size();
        const auto content = DecodeMapCacheEntry(reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size());
        ASSERT_TRUE(content) << qPrintable(name);
        EXPECT_TRUE(HasPattern(content->Picture.Map, 10 + content->Picture.PixelWidth - 1000)) << qPrintable(name);
    }
    EXPECT_LE(total, cache.Budget());
}

// The writer the process tests start: stores its own maps under shared keys for a while.
// Runs only when started by them (ORVANTA_MAP_CACHE_WRITER holds the folder).
TEST(MapCacheWriterProcess, StoresItsMaps) {
    // Skipped in a normal run. The process tests below start this binary again with the variable
    // set.
    const QByteArray folder = qgetenv("ORVANTA_MAP_CACHE_WRITER");
    if (folder.isEmpty())
        GTEST_SKIP() << "started by the process tests only";
    const int writer = qEnvironmentVariableIntValue("ORVANTA_MAP_CACHE_WRITER_ID");
    const int rounds = qEnvironmentVariableIntValue("ORVANTA_MAP_CACHE_WRITER_ROUNDS");
    const int side = qEnvironmentVariableIntValue("ORVANTA_MAP_CACHE_WRITER_SIDE");
    MapCache cache(QString::fromLocal8Bit(folder), 1024 * kMB);
    // The seed of 20 plus the writer's number, and the width of 1000 plus it, let the checker tell
    // the writers apart.
    const PreparedPicture mine = PatternPicture(side, 20 + writer, 1000 + writer, 1000);
    for (int round = 0; round < rounds; ++round)
        for (int k = 0; k < 6; ++k) {
            const MapCacheKey key = FakeKey(QStringLiteral("/p/%1.jpg").arg(k));
            cache.Store(key, mine);
            cache.Find(key);
        }
}

namespace {

// Runs this same test binary, found through /proc/self/exe, filtered to the writer test. The
// caller owns the returned process.
QProcess *StartWriter(const QString &folder, int writer, int rounds, int side) {
    auto *p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVANTA_MAP_CACHE_WRITER", folder);
    env.insert("ORVANTA_MAP_CACHE_WRITER_ID", QString::number(writer));
    env.insert("ORVANTA_MAP_CACHE_WRITER_ROUNDS", QString::number(rounds));
    env.insert("ORVANTA_MAP_CACHE_WRITER_SIDE", QString::number(side));
    p->setProcessEnvironment(env);
    // Forwarding stderr puts the writer's failures into this test's output.
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QFileInfo("/proc/self/exe").canonicalFilePath(),
             {"--gtest_filter=MapCacheWriterProcess.StoresItsMaps"});
    return p;
}

// Every entry in the folder decodes and holds exactly one writer's map.
void ExpectOnlyWholeEntries(const QString &folder, int writers) {
    // Each entry must decode, name a writer in range by its width, carry that writer's pattern,
    // and sit under the file name of the key it holds.
    for (const QString &name : EntryFiles(folder)) {
        const QByteArray bytes = ReadBytes(folder + "/" + name);
        const auto content = DecodeMapCacheEntry(reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size());
        ASSERT_TRUE(content) << qPrintable(name) << ", " << bytes.size() << " bytes";
        const int writer = content->Picture.PixelWidth - 1000;
        ASSERT_TRUE(writer >= 0 && writer < writers) << qPrintable(name);
        EXPECT_TRUE(HasPattern(content->Picture.Map, 20 + writer)) << qPrintable(name);
        EXPECT_EQ(name, MapCacheEntryName(content->Key));
    }
}

} // namespace

// Two writers run 40 rounds over the same six keys. At the end there must be six entries, no
// temporary files, and every entry whole.
TEST(MapCache, TwoProcessesStoringAtOnceLeaveOnlyWholeEntries) {
    TempDir dir;
    const QString folder = dir.file("maps");
    std::unique_ptr<QProcess> first(StartWriter(folder, 0, 40, 256));
    std::unique_ptr<QProcess> second(StartWriter(folder, 1, 40, 256));
    ASSERT_TRUE(first->waitForFinished(120000));
    ASSERT_TRUE(second->waitForFinished(120000));
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(EntryFiles(folder).size(), 6);
    EXPECT_TRUE(TemporaryFiles(folder).isEmpty());
    ExpectOnlyWholeEntries(folder, 2);
}

TEST(MapCache, AWriterKilledWhileWritingLeavesNoTornEntry) {
    TempDir dir;
    const QString folder = dir.file("maps");
    // Large maps (12 MB an entry), so the kills land in the middle of writes.
    for (int kill = 0; kill < 3; ++kill) {
        std::unique_ptr<QProcess> writer(StartWriter(folder, kill, 1000, 2048));
        ASSERT_TRUE(writer->waitForStarted(30000));
        // A temporary file appearing shows that a write is under way.
        ASSERT_TRUE(orvanta::test::WaitUntil([&] { return !TemporaryFiles(folder).isEmpty(); }, 60000));
        // The delay changes per round (20, 57 and 94 ms), so the kills land at different points of
        // a write.
        QThread::msleep(20 + 37 * kill);
        writer->kill();
        ASSERT_TRUE(writer->waitForFinished(30000));
        // The limit of three covers the writer numbers 0, 1 and 2 used by the three rounds.
        ExpectOnlyWholeEntries(folder, 3);
    }
    // What a killed writer left behind is not an entry, and a scan removes it once it is old.
    MapCache cache(folder, 1024 * kMB);
    const MapCacheKey key = FakeKey("/p/0.jpg");
    const QStringList leftovers = TemporaryFiles(folder);
    // Leftovers are dated two hours back, so the scan counts them as old.
    for (const QString &name : leftovers)
        SetModified(folder + "/" + name, 2 * 3600);
    // A fresh temporary file, named as another instance's would be, must survive the scan.
    ASSERT_TRUE(WriteBytes(folder + "/.tmp-1-2-young", "a writer of another instance, still busy"));
    cache.Store(FakeKey("/p/new.jpg"), PatternPicture(64, 21, 1001, 1000));
    // Changing the budget by one byte is what makes this test's cache scan its folder.
    cache.SetBudget(1024 * kMB - 1);
    // Only the young temporary file remains. The old leftovers are gone and every entry is still
    // whole.
    EXPECT_EQ(TemporaryFiles(folder), QStringList{".tmp-1-2-young"});
    ExpectOnlyWholeEntries(folder, 3);
}
