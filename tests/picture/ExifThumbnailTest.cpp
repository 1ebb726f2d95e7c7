// Quick facts of JPEG photos without a decode: the thumbnail a camera embedded (turned upright,
// its black bars cut off) and the size from the frame header; nothing, and never a crash, for
// files without them or broken ones.

#include "picture/ExifThumbnail.h"
#include "picture/PictureLoader.h"

#include "PictureCompare.h"
#include "TestEnv.h"
#include "ToolRun.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using orvanta::test::CorpusDir;
using orvanta::test::RunTool;
using orvanta::test::TempDir;

namespace {

QString Corpus(const char *file) { return CorpusDir() + "/" + file; }

// The picture resampled to the size of `like`, to compare a thumbnail with what it shows.
TBitmap32 Shrunk(const TBitmap32 &picture, const TBitmap32 &like) {
    TBitmap32 small(like.Width(), like.Height());
    TBitmap32 source = picture;
    source.StretchFilter = sfLinear;
    source.DrawStretched(small, small.BoundsRect());
    return small;
}

TBitmap32 Upright(const QString &path) {
    TBitmap32 picture;
    DecodeRequest request;
    request.Upright = true;
    PictureSize size;
    LoadPictureFile(path, picture, request, size);
    return picture;
}

} // namespace

TEST(ExifThumbnail, CameraThumbnailsComeUprightAndShowThePhoto) {
    struct Case {
        const char *file;
        int w, h;      // upright
        double bound;  // mean difference per channel to the photo at the thumbnail's size
    } cases[] = {
        {"jpeg/flower.jpg", 160, 120, 10},
        {"jpeg/large_12mp_olympus_E-P3.jpg", 160, 120, 10},
        {"jpeg/large_8mp_iphone_hdr_NO.jpg", 160, 120, 10},
        {"jpeg/canon_hdr_NO.jpg", 120, 160, 10},  // the camera was held turned a quarter clockwise
        {"jpeg/tahoe-gps.jpg", 320, 240, 10},
        // A CMYK photo whose thumbnail another program converted to RGB in its own way.
        {"jpeg/Channel_digital_image_CMYK_color.jpg", 160, 107, 20},
        {"jpeg/truncated_app14.jpg", 100, 100, 0},  // the photo is cut short, its thumbnail is whole
    };
    for (const Case &c : cases) {
        const std::optional<TBitmap32> thumb = ExifThumbnail(Corpus(c.file));
        ASSERT_TRUE(thumb) << c.file;
        EXPECT_EQ(thumb->Width(), c.w) << c.file;
        EXPECT_EQ(thumb->Height(), c.h) << c.file;
        if (QByteArray(c.file) == "jpeg/truncated_app14.jpg")
            continue;
        // It shows the photo, the right way up: far closer to it than to the photo turned.
        const TBitmap32 photo = Upright(Corpus(c.file));
        const double same = orvanta::test::MeanDifference(*thumb, Shrunk(photo, *thumb));
        EXPECT_LT(same, c.bound) << c.file;
        TBitmap32 turned = *thumb;
        turned.MirrorLeftRight();
        EXPECT_LT(same, orvanta::test::MeanDifference(turned, Shrunk(photo, *thumb))) << c.file;
    }
    // As stored when not asked to turn it.
    const std::optional<TBitmap32> stored = ExifThumbnail(Corpus("jpeg/canon_hdr_NO.jpg"), false);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Width(), 160);
    EXPECT_EQ(stored->Height(), 120);
}

TEST(ExifThumbnail, NothingForFilesWithoutOneOrBroken) {
    TempDir dir;
    ASSERT_TRUE(orvanta::test::WriteBytes(dir.file("empty.jpg"), QByteArray()));
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.file("pipe.jpg")).constData(), 0600), 0);
    // A thumbnail whose JPEG data is damaged.
    ASSERT_TRUE(QFile::copy(Corpus("jpeg/flower.jpg"), dir.file("bad-thumb.jpg")));
    QFile::setPermissions(dir.file("bad-thumb.jpg"), QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(RunTool("exiftool", {"-q", "-overwrite_original", "-ThumbnailImage<=" + Corpus("jpeg/corrupt-header.jpg"),
                                     dir.file("bad-thumb.jpg")}));
    const char *corpus[] = {"jpeg/testorig.jpg", "jpeg/hopper_orientation_6.jpg", "jpeg/invalid-exif.jpg",
                            "jpeg/corrupt-header.jpg", "jpeg/junk_jpeg_header.jpg", "jpeg/CVE-2017-2862.jpg",
                            "png/basn6a08.png"};
    for (const char *file : corpus)
        EXPECT_FALSE(ExifThumbnail(Corpus(file))) << file;
    for (const QString &path : {dir.file("missing.jpg"), dir.file("empty.jpg"), dir.file("pipe.jpg"), dir.path(),
                                dir.file("bad-thumb.jpg")})
        EXPECT_FALSE(ExifThumbnail(path)) << qPrintable(path);
}

TEST(ExifThumbnail, BlackBarsAroundAThumbnailOfOtherProportionsAreCutOff) {
    TempDir dir;
    // A 3:2 photo whose camera wrote a 4:3 thumbnail: the photo with black bars above and below.
    ASSERT_TRUE(RunTool("convert", {"-size", "600x400", "-seed", "4", "plasma:", "-quality", "95", dir.file("photo.jpg")}));
    ASSERT_TRUE(RunTool("convert", {dir.file("photo.jpg"), "-resize", "160x107!", "-background", "black", "-gravity",
                                    "center", "-extent", "160x120", "-quality", "95", dir.file("barred.jpg")}));
    // The same photo squeezed to 4:3 without bars: nothing may be cut from it.
    ASSERT_TRUE(RunTool("convert", {dir.file("photo.jpg"), "-resize", "160x120!", "-quality", "95", dir.file("squeezed.jpg")}));
    struct Case {
        const char *thumb;
        int w, h;
    } cases[] = {{"barred.jpg", 160, 107}, {"squeezed.jpg", 160, 120}};
    for (const Case &c : cases) {
        const QString photo = dir.file(QStringLiteral("with-%1").arg(c.thumb));
        ASSERT_TRUE(QFile::copy(dir.file("photo.jpg"), photo));
        ASSERT_TRUE(RunTool("exiftool", {"-q", "-overwrite_original", "-ThumbnailImage<=" + dir.file(c.thumb), photo}));
        const std::optional<TBitmap32> thumb = ExifThumbnail(photo);
        ASSERT_TRUE(thumb) << c.thumb;
        EXPECT_EQ(thumb->Width(), c.w) << c.thumb;
        EXPECT_EQ(thumb->Height(), c.h) << c.thumb;
        if (c.h == 107) {
            EXPECT_LT(orvanta::test::MeanDifference(*thumb, Shrunk(Upright(photo), *thumb)), 8.0);
        }
    }
}

TEST(JpegDimensions, TheFrameHeaderSizeUprightOrAsStored) {
    struct Case {
        const char *file;
        int w, h;          // upright
        int storedW, storedH;
    } cases[] = {
        {"jpeg/flower.jpg", 480, 360, 480, 360},
        {"jpeg/canon_hdr_NO.jpg", 1536, 2048, 2048, 1536},
        {"jpeg/giant-image.jpg", 20000, 14000, 20000, 14000},  // read from the header, never decoded
        {"jpeg/progressive_cat.jpg", 320, 240, 320, 240},
        {"jpeg/testimgari.jpg", 227, 149, 227, 149},
        {"jpeg/truncated_jpeg.jpg", 100, 100, 100, 100},
        {"jpeg/Channel_digital_image_CMYK_color.jpg", 500, 333, 500, 333},
    };
    for (const Case &c : cases) {
        const std::optional<PictureSize> upright = JpegDimensions(Corpus(c.file));
        ASSERT_TRUE(upright) << c.file;
        EXPECT_EQ(upright->Width, c.w) << c.file;
        EXPECT_EQ(upright->Height, c.h) << c.file;
        const std::optional<PictureSize> stored = JpegDimensions(Corpus(c.file), false);
        ASSERT_TRUE(stored) << c.file;
        EXPECT_EQ(stored->Width, c.storedW) << c.file;
        EXPECT_EQ(stored->Height, c.storedH) << c.file;
    }
    TempDir dir;
    ASSERT_TRUE(orvanta::test::WriteBytes(dir.file("empty.jpg"), QByteArray()));
    ASSERT_TRUE(orvanta::test::WriteBytes(dir.file("head.jpg"), orvanta::test::ReadBytes(Corpus("jpeg/flower.jpg")).left(100)));
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.file("pipe.jpg")).constData(), 0600), 0);
    for (const QString &path : {Corpus("jpeg/corrupt-header.jpg"), Corpus("png/basn6a08.png"), dir.file("missing.jpg"),
                                dir.file("empty.jpg"), dir.file("head.jpg"), dir.file("pipe.jpg"), dir.path()})
        EXPECT_FALSE(JpegDimensions(path)) << qPrintable(path);
}
