// Thumbnails shared with the desktop: one counts only while its Thumb::URI names the file and its
// Thumb::MTime is the file's modification time; a damaged one is passed over; the x-large one
// Orvanta writes is a whole, private PNG with the required keys, and never replaces a valid
// thumbnail another program made.

#include "picture/Thumbnails.h"
#include "picture/PictureLoader.h"

#include "PictureCompare.h"
#include "TestEnv.h"
#include "ToolRun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>

using orvanta::test::ReadBytes;
using orvanta::test::RunTool;
using orvanta::test::WriteBytes;

namespace {

// Each test starts from a copy of the corpus JPEG under the fixture's home folder. Its name holds
// a space and a '#', so the URI needs escaping. SetUp fills photo, mtime and size, and every
// helper below reads them.
class ThumbnailsTest : public orvanta::test::UserStateTest {
protected:
    void SetUp() override {
        photo = dirs.home() + "/Pictures/a photo #1.jpg";
        ASSERT_TRUE(QDir().mkpath(dirs.home() + "/Pictures"));
        ASSERT_TRUE(QFile::copy(orvanta::test::CorpusDir() + "/jpeg/flower.jpg", photo));
        QFile::setPermissions(photo, QFile::ReadOwner | QFile::WriteOwner);
        // mtime and size come from stat on the copy itself, in whole seconds, since those are the
        // values a matching Thumb::MTime and Thumb::Size must carry.
        struct stat st{};
        ASSERT_EQ(::stat(QFile::encodeName(photo).constData(), &st), 0);
        mtime = qint64(st.st_mtime);
        size = qint64(st.st_size);
    }
    QString ThumbFile(const char *folder) const {
        // The thumbnail's name is the hex MD5 of the photo's escaped URI as ThumbnailUri returns
        // it, so any change in the escaping changes the name. folder picks the size folder, such
        // as large or x-large.
        const QByteArray md5 = QCryptographicHash::hash(ThumbnailUri(photo), QCryptographicHash::Md5).toHex();
        return dirs.cache() + "/thumbnails/" + folder + "/" + QString::fromLatin1(md5) + ".png";
    }
    // A thumbnail as a file manager makes one (ImageMagick writes the keys as text chunks, after
    // the pixels; "%" starts its escapes).
    void MakeThumbnail(const char *folder, int side, const QStringList &keys) const {
        // The size folder may be gone, since several tests remove the whole thumbnails tree
        // between cases.
        QDir().mkpath(QFileInfo(ThumbFile(folder)).path());
        // The '>' geometry only shrinks. A side of 512 leaves the 480 x 360 photo at its own size,
        // while 256 fits it to 256 x 192.
        QStringList args = {photo, "-resize", QStringLiteral("%1x%1>").arg(side)};
        for (const QString &key : keys) {
            // Each key is split at its first '='. The value's '%' is doubled so ImageMagick writes
            // it literally, which keeps escapes such as %20 and %23 in the URI intact.
            const int eq = key.indexOf('=');
            args << "-set" << key.left(eq) << QString(key.mid(eq + 1)).replace("%", "%%");
        }
        // The PNG24: prefix fixes the output to 8-bit RGB PNG whatever the file name says.
        args << "PNG24:" + ThumbFile(folder);
        ASSERT_TRUE(RunTool("convert", args));
    }
    // These are the two keys a match needs, with the values FindThumbnail compares against. The
    // Software key does not stop the match.
    QStringList ValidKeys() const {
        return {"Thumb::URI=" + QString::fromLatin1(ThumbnailUri(photo)), "Thumb::MTime=" + QString::number(mtime),
                "Software=Another file manager"};
    }
    QString photo;
    qint64 mtime = 0, size = 0;
};

// A PNG with a text chunk put after the pixel data (just before IEND).
QByteArray WithTextAtTheEnd(const QByteArray &png, const QByteArray &key, const QByteArray &value) {
    // This is PNG's CRC-32, computed bit by bit with the reflected polynomial 0xEDB88320, a start
    // value of all ones and a final inversion. 0u - (crc & 1u) is all ones when the low bit is set
    // and zero otherwise, which selects the XOR without a branch.
    auto crc32 = [](const QByteArray &bytes) {
        quint32 crc = 0xFFFFFFFFu;
        for (const char ch : bytes) {
            crc ^= quint8(ch);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    // The chunk CRC covers the type as well as the data, so the type is kept in body. The length
    // field counts only the data, hence body.size() - 4. For example, Thumb::MTime (12 bytes), a
    // NUL and a 10-digit time give 23 data bytes.
    const QByteArray body = "tEXt" + key + '\0' + value;
    QByteArray chunk(4, '\0');
    qToBigEndian(quint32(body.size() - 4), chunk.data());
    chunk += body;
    QByteArray crc(4, '\0');
    qToBigEndian(crc32(body), crc.data());
    chunk += crc;
    QByteArray out = png;
    // Inserting at size - 12 puts the chunk just ahead of IEND, whose length, type and CRC fill
    // those last 12 bytes. The input must therefore end in a bare IEND.
    out.insert(png.size() - 12, chunk);  // IEND is the last 12 bytes
    return out;
}

} // namespace

// The URI keeps unreserved and sub-delimiter characters, ':' and '@' as they are. It
// percent-encodes the UTF-8 bytes of everything else, including '#', '%', ';' and '?', and
// resolves '.' and '..' segments.
TEST(ThumbnailUri, FileUrisEscapedAsFileManagersWriteThem) {
    struct Case {
        const char *path;
        const char *uri;
    } cases[] = {
        {"/home/me/Pictures/IMG_0001.JPG", "file:///home/me/Pictures/IMG_0001.JPG"},
        {"/home/me/a b/c d.jpg", "file:///home/me/a%20b/c%20d.jpg"},
        {"/p/Grüße €.png", "file:///p/Gr%C3%BC%C3%9Fe%20%E2%82%AC.png"},
        {"/p/#1 50%;?.jpg", "file:///p/%231%2050%25%3B%3F.jpg"},
        {"/p/-_.~!$&'()*+,=:@.jpg", "file:///p/-_.~!$&'()*+,=:@.jpg"},
        {"/p/[x]{y}<z>|\"^`\\.jpg", "file:///p/%5Bx%5D%7By%7D%3Cz%3E%7C%22%5E%60%5C.jpg"},
        {"/p/./q/../r.jpg", "file:///p/r.jpg"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ThumbnailUri(QString::fromUtf8(c.path)), QByteArray(c.uri)) << c.path;
}

// Each case writes one x-large thumbnail with its keys. A missing URI or time, a mismatched one,
// or a non-numeric time refuses the match. Thumb::Size refuses only when it is a number that
// differs from the file's size.
TEST_F(ThumbnailsTest, AThumbnailCountsOnlyWhileItsUriAndTimeMatch) {
    const QString uri = QString::fromLatin1(ThumbnailUri(photo));
    struct Case {
        const char *what;
        QStringList keys;
        bool found;
    } cases[] = {
        {"matching", ValidKeys(), true},
        {"matching, with the picture size", ValidKeys() + QStringList{"Thumb::Image::Width=480", "Thumb::Image::Height=360"}, true},
        {"matching size", ValidKeys() + QStringList{"Thumb::Size=" + QString::number(size)}, true},
        {"stale time", {"Thumb::URI=" + uri, "Thumb::MTime=" + QString::number(mtime - 1)}, false},
        {"time not a number", {"Thumb::URI=" + uri, "Thumb::MTime=soon"}, false},
        {"no time", {"Thumb::URI=" + uri}, false},
        {"another file's URI", {"Thumb::URI=file:///elsewhere.jpg", "Thumb::MTime=" + QString::number(mtime)}, false},
        {"no URI", {"Thumb::MTime=" + QString::number(mtime)}, false},
        {"another size", ValidKeys() + QStringList{"Thumb::Size=" + QString::number(size + 1)}, false},
        {"a size that is no number", ValidKeys() + QStringList{"Thumb::Size=32KB"}, true},
    };
    for (const Case &c : cases) {
        // Removing the whole tree each time keeps one case's thumbnail from answering for the
        // next.
        QDir(dirs.cache() + "/thumbnails").removeRecursively();
        MakeThumbnail("x-large", 512, c.keys);
        const std::optional<SharedThumbnail> thumb = FindThumbnail(photo);
        ASSERT_EQ(thumb.has_value(), c.found) << c.what;
        if (!thumb)
            continue;
        EXPECT_EQ(thumb->File, ThumbFile("x-large")) << c.what;
        EXPECT_EQ(thumb->Bitmap.Width(), 480) << c.what;  // never enlarged by its maker
        EXPECT_EQ(thumb->Bitmap.Height(), 360) << c.what;
        // Only the case whose fourth key is a Thumb::Image key carries the picture's size. Without
        // it, Picture stays 0 x 0.
        const bool sized = c.keys.size() > 3 && c.keys[3].startsWith("Thumb::Image");
        EXPECT_EQ(thumb->Picture.Width, sized ? 480 : 0) << c.what;
        EXPECT_EQ(thumb->Picture.Height, sized ? 360 : 0) << c.what;
        TBitmap32 picture;
        LoadPictureFile(photo, picture);
        // The thumbnail must look like the decoded photo, within a mean difference of 3 per
        // channel.
        EXPECT_LT(orvanta::test::MeanDifference(thumb->Bitmap, picture), 3.0) << c.what;
    }
    // Once the file changes, the thumbnail that matched is stale.
    QDir(dirs.cache() + "/thumbnails").removeRecursively();
    // The large folder is used here, so the staleness check does not depend on x-large.
    MakeThumbnail("large", 256, ValidKeys());
    ASSERT_TRUE(FindThumbnail(photo));
    // touch -d moves the photo's modification time away from the recorded Thumb::MTime, so the
    // same thumbnail no longer counts.
    ASSERT_TRUE(RunTool("touch", {"-d", "2001-02-03", photo}));
    EXPECT_FALSE(FindThumbnail(photo));
}

// The test starts from a thumbnail that is found, then overwrites that same file with broken
// bytes. Each must yield no thumbnail rather than an exception.
TEST_F(ThumbnailsTest, DamagedThumbnailsArePassedOver) {
    MakeThumbnail("x-large", 512, ValidKeys());
    const QByteArray good = ReadBytes(ThumbFile("x-large"));
    ASSERT_TRUE(FindThumbnail(photo));
    QByteArray flipped = good;
    flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x55);
    struct Case {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"truncated", good.left(good.size() / 2)},
        {"a damaged byte", flipped},
        {"empty", QByteArray()},
        {"not a PNG", ReadBytes(photo)},
        {"only the signature", good.left(8)},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(WriteBytes(ThumbFile("x-large"), c.bytes)) << c.what;
        EXPECT_FALSE(FindThumbnail(photo)) << c.what;
    }
    // A folder under the thumbnail's name, and a pipe: passed over, never waited for.
    QFile::remove(ThumbFile("x-large"));
    // A directory sits under the x-large name and a FIFO under the large name. Opening a FIFO for
    // reading with no writer blocks, so FindThumbnail must not simply open it and read.
    ASSERT_TRUE(QDir().mkdir(ThumbFile("x-large")));
    QDir().mkpath(QFileInfo(ThumbFile("large")).path());
    ASSERT_EQ(mkfifo(QFile::encodeName(ThumbFile("large")).constData(), 0600), 0);
    EXPECT_FALSE(FindThumbnail(photo));
}

TEST_F(ThumbnailsTest, KeysAfterThePixelsCountAsWell) {
    MakeThumbnail("large", 256, {});
    const QByteArray plain = ReadBytes(ThumbFile("large"));
    // Both keys go in after the pixel data, with the MTime chunk last. The reader must scan the
    // chunks past the image data to find them.
    const QByteArray late = WithTextAtTheEnd(WithTextAtTheEnd(plain, "Thumb::URI", ThumbnailUri(photo)),
                                             "Thumb::MTime", QByteArray::number(mtime));
    ASSERT_TRUE(WriteBytes(ThumbFile("large"), late));
    const std::optional<SharedThumbnail> thumb = FindThumbnail(photo);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->Bitmap.Width(), 256);
}

// Large is 256 x 192 and xx-large is 480 x 360, because the photo is not enlarged. Large answers
// while its 256 side suffices; xx-large answers beyond that, even when no folder is big enough.
TEST_F(ThumbnailsTest, TheFolderOfTheRightSizeComesFirst) {
    MakeThumbnail("large", 256, ValidKeys());
    MakeThumbnail("xx-large", 1024, ValidKeys());  // the photo itself: 480 x 360
    struct Case {
        int minimumSide;
        const char *folder;
    } cases[] = {{0, "large"}, {256, "large"}, {300, "xx-large"}, {1024, "xx-large"}, {4000, "xx-large"}};
    for (const Case &c : cases) {
        const std::optional<SharedThumbnail> thumb = FindThumbnail(photo, c.minimumSide);
        ASSERT_TRUE(thumb) << c.minimumSide;
        EXPECT_EQ(thumb->File, ThumbFile(c.folder)) << c.minimumSide;
    }
    // Larger ones first, then the smaller: with only "large" left, it serves every size.
    QFile::remove(ThumbFile("xx-large"));
    // With xx-large gone, a request for 1024 still gets the 256 one rather than nothing.
    const std::optional<SharedThumbnail> small = FindThumbnail(photo, 1024);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->File, ThumbFile("large"));
}

TEST_F(ThumbnailsTest, WrittenThumbnailsAreWholePrivateAndComplete) {
    TBitmap32 picture;
    LoadPictureFile(photo, picture);
    ThumbnailSource source{photo, mtime, size, "image/jpeg"};
    // Written from the mirrored picture the loader holds; the thumbnail is the right way round.
    TBitmap32 mirrored = picture;
    mirrored.MirrorLeftRight();
    ASSERT_TRUE(WriteThumbnail(source, mirrored, true, {480, 360}));
    const QString file = ThumbFile("x-large");
    ASSERT_TRUE(QFileInfo::exists(file));
    // The file must be owner-only (0600) in an owner-only folder (0700). It must also be the
    // folder's only entry, hidden ones included, so no temporary file is left behind.
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(file).path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(file).fileName()});

    const std::optional<SharedThumbnail> thumb = FindThumbnail(photo);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->Bitmap.Width(), 480);  // a photo smaller than 512 is not enlarged
    EXPECT_EQ(thumb->Bitmap.Height(), 360);
    EXPECT_EQ(thumb->Picture.Width, 480);
    EXPECT_EQ(thumb->Picture.Height, 360);
    // A mean difference below 2 against the unmirrored picture shows the mirroring was undone.
    EXPECT_LT(orvanta::test::MeanDifference(thumb->Bitmap, picture), 2.0);
    // The keys as another program reads them.
    QString info;
    // identify -verbose lists PNG text chunks as "key: value" lines, so each required key is
    // checked as ImageMagick reads it.
    ASSERT_TRUE(RunTool("identify", {"-verbose", file}, &info));
    for (const QString &line : {"Thumb::URI: " + QString::fromLatin1(ThumbnailUri(photo)),
                                "Thumb::MTime: " + QString::number(mtime), "Thumb::Size: " + QString::number(size),
                                QStringLiteral("Thumb::Mimetype: image/jpeg"), QStringLiteral("Thumb::Image::Width: 480"),
                                QStringLiteral("Thumb::Image::Height: 360")})
        EXPECT_TRUE(info.contains(line)) << qPrintable(line);
}

// The longer side fits into 512 with the aspect kept, so 1000 x 750 becomes 512 x 384. When the
// handed bitmap is smaller than that target, as 500 x 375 is against 512 x 384, WriteThumbnail
// returns false and nothing is found.
TEST_F(ThumbnailsTest, LargePicturesFitInto512) {
    struct Case {
        PictureSize full;
        int pictureW, pictureH;  // the bitmap handed over (reduced by the decoder)
        bool written;
        int w, h;
    } cases[] = {
        {{4000, 3000}, 1000, 750, true, 512, 384},
        {{3000, 4000}, 750, 1000, true, 384, 512},
        {{4000, 1000}, 4000, 1000, true, 512, 128},
        {{4000, 3000}, 500, 375, false, 0, 0},  // decoded smaller than the thumbnail: nothing
    };
    for (const Case &c : cases) {
        QDir(dirs.cache() + "/thumbnails").removeRecursively();
        TBitmap32 picture(c.pictureW, c.pictureH);
        picture.Clear(Color32(200, 40, 40));
        EXPECT_EQ(WriteThumbnail({photo, mtime, size, QString()}, picture, false, c.full), c.written) << c.full.Width;
        const std::optional<SharedThumbnail> thumb = FindThumbnail(photo);
        ASSERT_EQ(thumb.has_value(), c.written) << c.full.Width;
        if (!thumb)
            continue;
        EXPECT_EQ(thumb->Bitmap.Width(), c.w);
        EXPECT_EQ(thumb->Bitmap.Height(), c.h);
        // A flat colour survives scaling, so the centre pixel must be exactly that colour.
        EXPECT_EQ(thumb->Bitmap.Pixel(c.w / 2, c.h / 2), Color32(200, 40, 40));
    }
}

// A valid 300 x 225 thumbnail made by convert stays byte for byte, and WriteThumbnail still
// reports success.
TEST_F(ThumbnailsTest, AValidThumbnailOfAnotherProgramIsNeverReplaced) {
    TBitmap32 picture;
    LoadPictureFile(photo, picture);
    const ThumbnailSource source{photo, mtime, size, "image/jpeg"};
    MakeThumbnail("x-large", 300, ValidKeys());
    const QByteArray theirs = ReadBytes(ThumbFile("x-large"));
    EXPECT_TRUE(WriteThumbnail(source, picture, false, {480, 360}));
    EXPECT_EQ(ReadBytes(ThumbFile("x-large")), theirs);

    // A stale one is replaced ...
    MakeThumbnail("x-large", 300, {"Thumb::URI=" + QString::fromLatin1(ThumbnailUri(photo)), "Thumb::MTime=12"});
    // MTime 12 cannot match the photo's time, so the 300-wide file is stale and is replaced by one
    // 480 wide.
    EXPECT_TRUE(WriteThumbnail(source, picture, false, {480, 360}));
    std::optional<SharedThumbnail> thumb = FindThumbnail(photo);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->Bitmap.Width(), 480);
    // ... and so is a damaged one.
    ASSERT_TRUE(WriteBytes(ThumbFile("x-large"), theirs.left(100)));
    EXPECT_TRUE(WriteThumbnail(source, picture, false, {480, 360}));
    EXPECT_TRUE(FindThumbnail(photo));

    // A file changed since it was decoded gets no thumbnail of what it was.
    QFile::remove(ThumbFile("x-large"));
    // source still carries the old mtime, so after touch it no longer matches the file. Nothing is
    // written, and no leftover file appears in the folder.
    ASSERT_TRUE(RunTool("touch", {"-d", "2001-02-03", photo}));
    EXPECT_FALSE(WriteThumbnail(source, picture, false, {480, 360}));
    EXPECT_FALSE(QFileInfo::exists(ThumbFile("x-large")));
    EXPECT_TRUE(QDir(QFileInfo(ThumbFile("x-large")).path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// With both XDG_CACHE_HOME and HOME relative, there is no thumbnail folder and lookups fail. An
// absolute XDG_CACHE_HOME gives its thumbnails subfolder.
TEST(Thumbnails, NoFolderWithoutAnAbsoluteCacheHome) {
    orvanta::test::UserDirs dirs;
    qputenv("XDG_CACHE_HOME", "relative");
    qputenv("HOME", "relative");
    EXPECT_EQ(ThumbnailFolder(), QString());
    EXPECT_FALSE(FindThumbnail(orvanta::test::CorpusDir() + "/jpeg/flower.jpg"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dirs.cache()));
    EXPECT_EQ(ThumbnailFolder(), dirs.cache() + "/thumbnails");
}
