// Pictures as people have them, through the real orvanta-decode (which shows what the wall
// shows, before the mirror): photos that carry an orientation, the modern formats, pictures with
// wide-gamut colour profiles and camera RAW files, each made at test time from a real photo by
// the format's own tools, must match the format's reference decoder (or the sRGB original for
// profiled pictures) within a mean difference of 2.5 levels over the opaque pixels.

#include "DngFixture.h"
#include "TestEnv.h"
#include "ToolRun.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <QDir>
#include <QImage>

#include <cmath>
#include <vector>

using namespace orvanta::test;

namespace {

// Upper bound on MeanOverOpaque, the mean per colour channel in 8-bit levels, for every case.
constexpr double kMaxMeanDifference = 2.5;
// Ends in a slash so that profile file names can be appended directly.
const QString kColord = "/usr/share/color/icc/colord/";

// A Display P3 profile (P3 primaries, D65 white, the sRGB tone curve), written with lcms2: no
// Debian package ships one.
bool WriteDisplayP3Profile(const QString &path) {
    // D65 as xyY with luminance 1; each primary below also carries Y 1, in red, green, blue order.
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
    const cmsFloat64Number srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    // Parametric type 4 is the sRGB-style curve: X at or above the last parameter gives (aX+b)^2.4
    // with a = 1/1.055 and b = 0.055/1.055, and anything below gives X/12.92. The one curve object
    // serves all three channels and is freed once, after the profile is closed.
    cmsToneCurve *curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
    cmsToneCurve *curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
    // The description tag names the profile, so tools that list embedded profiles show something
    // readable.
    cmsMLU *description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", "Display P3 (test)");
    cmsWriteTag(p, cmsSigProfileDescriptionTag, description);
    // The result is kept before cleanup, so the MLU, the profile and the curve are released
    // whether or not saving worked.
    const bool ok = cmsSaveProfileToFile(p, QFile::encodeName(path).constData());
    cmsMLUfree(description);
    cmsCloseProfile(p);
    cmsFreeToneCurve(curve);
    return ok;
}

// Mean absolute difference per colour channel over the pixels the reference shows opaque.
double MeanOverOpaque(const QImage &ours, const QImage &reference) {
    // Both images are converted to ARGB32 so that each scan line reads as an array of QRgb. The
    // loops run over the reference's size, so the caller must first make sure the two sizes match.
    const QImage a = ours.convertToFormat(QImage::Format_ARGB32);
    const QImage b = reference.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    int64_t n = 0;
    for (int y = 0; y < b.height(); ++y) {
        const QRgb *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < b.width(); ++x) {
            // Only the reference's alpha decides which pixels count; ours is not checked. The
            // 10-pixel transparent border of the alpha cases is therefore left out of the mean.
            if (qAlpha(pb[x]) != 255)
                continue;
            sum += std::abs(qRed(pa[x]) - qRed(pb[x])) + std::abs(qGreen(pa[x]) - qGreen(pb[x])) +
                   std::abs(qBlue(pa[x]) - qBlue(pb[x]));
            // n counts channels, not pixels. One opaque pixel off by 3, 0 and 0 gives 3 / 3 = 1
            // level.
            n += 3;
        }
    }
    // With no opaque pixel there is nothing to divide by, so a huge value is returned and the
    // bound check fails instead.
    return n ? sum / double(n) : 1e9;
}

// One picture: the tool runs that make it from the photo, the runs that make the reference, and
// the expected first line of the decoder's output.
struct Case {
    const char *name;
    const char *file;                     // the fixture, made by `make`
    std::vector<QStringList> make;        // tool runs; "@" + name is a file of the work folder
    std::vector<QStringList> reference;   // tool runs that write ref.png
    const char *size;                     // what orvanta-decode prints first
};

// Each argument starting with "@" becomes that name inside the work folder; other arguments pass
// unchanged. The list is taken by value, so the case tables stay as written.
QStringList Expand(QStringList args, const TempDir &dir) {
    for (QString &a : args)
        if (a.startsWith('@'))
            a = dir.file(a.mid(1));
    return args;
}

} // namespace

TEST(ReferenceDecode, PicturesAsPeopleHaveThem) {
    TempDir dir;
    const QString photo = CorpusDir() + "/jpeg/flower.jpg"; // a real photo, 480 x 360
    const QString srgb = kColord + "sRGB.icc";
    // The oriented cases copy their JPEGs from this copy inside the work folder.
    ASSERT_TRUE(QFile::copy(photo, dir.file("photo.jpg")));
    // The sRGB original as PNG without gamma or colour chunks, so every tool reads it as sRGB.
    const QStringList plainPng = {"-define", "png:exclude-chunk=gAMA,cHRM,sRGB,iCCP,bKGD,tIME,tEXt,zTXt"};
    // photo.png is the shared starting point. alpha.png gains an alpha channel and a 10-pixel
    // transparent border, so 480x360 becomes 500x380. photo500.png is forced to that same size
    // with "!", so both can be frames of one animation.
    ASSERT_TRUE(RunTool("convert", QStringList{photo} + plainPng + QStringList{dir.file("photo.png")}));
    ASSERT_TRUE(RunTool("convert", QStringList{dir.file("photo.png"), "-alpha", "set", "-bordercolor", "none",
                                               "-border", "10"} + plainPng + QStringList{dir.file("alpha.png")}));
    ASSERT_TRUE(RunTool("convert", QStringList{dir.file("photo.png"), "-resize", "500x380!"} + plainPng +
                                       QStringList{dir.file("photo500.png")}));
    // Must exist before the cases run: the P3 HEIC, AVIF and JPEG cases read p3.icc.
    ASSERT_TRUE(WriteDisplayP3Profile(dir.file("p3.icc")));
    // The photo's colours in wide-gamut spaces, with the profile embedded (ImageMagick with lcms2).
    auto inProfile = [&](const QString &profile, const QString &out) {
        // The first -profile tags the untagged PNG as sRGB, and the second converts it into the
        // target space and embeds that profile. The paths are already absolute, so Expand leaves
        // them alone.
        return QStringList{"convert", dir.file("photo.png"), "-profile", srgb, "-profile", profile, out};
    };
    // The oriented JPEG that oriented(6) leaves behind, reused as the input of the WebP and JPEG
    // XL cases.
    const QString auto6 = "@o6.jpg";
    // Copies the photo to on.jpg and writes the EXIF Orientation tag as the number n (-n) in
    // place.
    auto oriented = [&](int n) {
        return std::vector<QStringList>{
            {"cp", dir.file("photo.jpg"), dir.file(QStringLiteral("o%1.jpg").arg(n))},
            {"exiftool", "-q", "-n", "-overwrite_original", QStringLiteral("-Orientation=%1").arg(n),
             QStringLiteral("@o%1.jpg").arg(n)}};
    };
    auto autoOrient = [](int n) {
        return std::vector<QStringList>{{"convert", QStringLiteral("@o%1.jpg").arg(n), "-auto-orient", "@ref.png"}};
    };
    std::vector<QStringList> dngOrientation;
    // For the profiled pictures the reference is the untagged sRGB original itself: a correct
    // colour transform brings its values back.
    const std::vector<QStringList> toOriginal{{"cp", "@photo.png", "@ref.png"}};

    // Cases run in order in one shared folder. The expected size is after turning, so orientations
    // 5 to 8 swap 480x360 to 360x480.
    const std::vector<Case> cases = {
        // Orientation recorded by the camera, read back with ImageMagick's -auto-orient.
        {"JPEG orientation 2", "o2.jpg", oriented(2), autoOrient(2), "480x360"},
        {"JPEG orientation 3", "o3.jpg", oriented(3), autoOrient(3), "480x360"},
        {"JPEG orientation 4", "o4.jpg", oriented(4), autoOrient(4), "480x360"},
        {"JPEG orientation 5", "o5.jpg", oriented(5), autoOrient(5), "360x480"},
        {"JPEG orientation 6", "o6.jpg", oriented(6), autoOrient(6), "360x480"},
        {"JPEG orientation 7", "o7.jpg", oriented(7), autoOrient(7), "360x480"},
        {"JPEG orientation 8", "o8.jpg", oriented(8), autoOrient(8), "360x480"},
        {"PNG eXIf orientation 6", "o6.png",
         {{"cp", "@photo.png", "@o6.png"}, {"exiftool", "-q", "-n", "-overwrite_original", "-Orientation=6", "@o6.png"}},
         {{"convert", "@photo.png", "-rotate", "90", "@ref.png"}}, "360x480"},
        {"TIFF orientation 8", "o8.tif", {{"convert", "@photo.png", "-orient", "LeftBottom", "@o8.tif"}},
         {{"convert", "@photo.png", "-rotate", "270", "@ref.png"}}, "360x480"},
        {"WebP with EXIF orientation 6", "o6.webp",
         [&] { auto m = oriented(6); m.push_back({"cwebp", "-quiet", "-lossless", "-exact", "-metadata", "exif", auto6, "-o", "@o6.webp"}); return m; }(),
         autoOrient(6), "360x480"},
        // The modern formats against their reference decoders.
        {"WebP lossy", "lossy.webp", {{"cwebp", "-quiet", "-q", "90", "@photo.png", "-o", "@lossy.webp"}},
         {{"dwebp", "-quiet", "@lossy.webp", "-o", "@ref.png"}}, "480x360"},
        {"WebP lossless with alpha", "alpha.webp",
         {{"cwebp", "-quiet", "-lossless", "-exact", "@alpha.png", "-o", "@alpha.webp"}},
         {{"dwebp", "-quiet", "@alpha.webp", "-o", "@ref.png"}}, "500x380"},
        {"WebP animation, first frame", "anim.webp",
         {{"img2webp", "-loop", "0", "-lossy", "@photo500.png", "-d", "100", "@alpha.png", "-o", "@anim.webp"}},
         {{"webpmux", "-get", "frame", "1", "@anim.webp", "-o", "@frame1.webp"},
          {"dwebp", "-quiet", "@frame1.webp", "-o", "@ref.png"}}, "500x380"},
        {"HEIC", "photo.heic", {{"heif-enc", "-q", "90", "@photo.png", "-o", "@photo.heic"}},
         {{"heif-convert", "@photo.heic", "@ref.png"}}, "480x360"},
        {"HEIC with a Display P3 profile", "p3.heic",
         {inProfile(dir.file("p3.icc"), dir.file("p3.png")), {"heif-enc", "-q", "95", "@p3.png", "-o", "@p3.heic"}},
         toOriginal, "480x360"},
        {"AVIF", "photo.avif", {{"avifenc", "-s", "8", "@photo.png", "@photo.avif"}},
         {{"avifdec", "@photo.avif", "@ref.png"}}, "480x360"},
        {"AVIF 10-bit 4:4:4", "deep.avif", {{"avifenc", "-s", "8", "-d", "10", "-y", "444", "@photo.png", "@deep.avif"}},
         {{"avifdec", "-d", "8", "@deep.avif", "@ref.png"}}, "480x360"},
        {"AVIF turned and mirrored", "turned.avif",
         {{"avifenc", "-s", "8", "--irot", "1", "--imir", "0", "@photo.png", "@turned.avif"}},
         {{"heif-convert", "@turned.avif", "@ref.png"}}, "360x480"},
        {"AVIF in Display P3 by numbers", "p3nclx.avif",
         {inProfile(dir.file("p3.icc"), dir.file("p3.png")),
          {"avifenc", "-s", "8", "--min", "0", "--max", "0", "-y", "444", "--ignore-icc", "--cicp", "12/13/0", "@p3.png", "@p3nclx.avif"}},
         toOriginal, "480x360"},
        {"JPEG XL", "photo.jxl", {{"cjxl", "--quiet", "@photo.png", "@photo.jxl"}},
         {{"djxl", "--quiet", "@photo.jxl", "@ref.png"}}, "480x360"},
        {"JPEG XL from a JPEG with orientation 6", "o6.jxl",
         [&] { auto m = oriented(6); m.push_back({"cjxl", "--quiet", auto6, "@o6.jxl"}); return m; }(),
         autoOrient(6), "360x480"},
        {"JPEG XL lossless with a ProPhoto profile", "pro.jxl",
         {inProfile(kColord + "ProPhotoRGB.icc", dir.file("pro.png")), {"cjxl", "--quiet", "-d", "0", "@pro.png", "@pro.jxl"}},
         toOriginal, "480x360"},
        // Wide-gamut profiles: the colours of the sRGB original come back.
        {"JPEG with an Adobe RGB profile", "adobe.jpg",
         {{"convert", "@photo.png", "-profile", srgb, "-profile", kColord + "AdobeRGB1998.icc", "-quality", "97", "@adobe.jpg"}},
         toOriginal, "480x360"},
        {"JPEG with a Display P3 profile", "p3.jpg",
         {{"convert", "@photo.png", "-profile", srgb, "-profile", "@p3.icc", "-quality", "97", "@p3.jpg"}},
         toOriginal, "480x360"},
        {"PNG with a ProPhoto profile", "pro.png", {inProfile(kColord + "ProPhotoRGB.icc", dir.file("pro.png"))},
         toOriginal, "480x360"},
        {"TIFF with an Adobe RGB-compatible profile", "adobe.tif",
         {inProfile("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc", dir.file("adobe.tif"))}, toOriginal,
         "480x360"},
        {"WebP with a Wide Gamut profile", "wide.webp",
         {inProfile(kColord + "WideGamutRGB.icc", dir.file("wide.png")),
          {"cwebp", "-quiet", "-lossless", "-exact", "-metadata", "icc", "@wide.png", "-o", "@wide.webp"}},
         toOriginal, "480x360"},
        {"CMYK JPEG with its press profile", "cmyk.jpg",
         {{"cp", CorpusDir() + "/jpeg/Channel_digital_image_CMYK_color.jpg", "@cmyk.jpg"}},
         {{"convert", "@cmyk.jpg", "-profile", srgb, "@ref.png"}}, "500x333"},
        {"CMYK TIFF with its press profile", "cmyk.tif",
         {{"convert", CorpusDir() + "/jpeg/Channel_digital_image_CMYK_color.jpg", "@cmyk.tif"}},
         {{"convert", "@cmyk.tif", "-profile", srgb, "@ref.png"}}, "500x333"},
        // Camera RAW: the sensor developed like dcraw_emu does, or the embedded preview.
        {"DNG sensor data, half size", "sensor.dng", {}, {{"dcraw_emu", "-w", "-h", "@sensor.dng"},
                                                         {"convert", "@sensor.dng.ppm", "@ref.png"}}, "480x360"},
        {"DNG with a full-size preview", "preview.dng", {}, {{"convert", "@preview.jpg", "@ref.png"}}, "432x324"},
    };
    // The DNG files are written here (no Debian tool writes raw files).
    QImage scene(photo);
    // The DNG cases have empty make lists; their files are written here before the loop. The
    // preview DNG embeds a 432x324 JPEG, which is also its reference.
    ASSERT_TRUE(WriteDng(dir.file("sensor.dng"), {scene}));
    ASSERT_TRUE(RunTool("convert", {photo, "-resize", "432x324!", "-quality", "95", dir.file("preview.jpg")}));
    ASSERT_TRUE(WriteDng(dir.file("preview.dng"), {scene, ReadBytes(dir.file("preview.jpg")), 432, 324}));

    const QString decoder = BinDir() + "/orvanta-decode";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString out;
        bool made = true;
        // Because of the &&, a failed run stops the later runs of the same case, and the assertion
        // below reports the collected output.
        for (const QStringList &run : c.make) {
            const QStringList args = Expand(run, dir);
            made = made && RunTool(args.first(), args.mid(1), &out);
        }
        // Removed first, so a reference tool that fails silently cannot leave the previous case's
        // ref.png in place.
        QFile::remove(dir.file("ref.png"));
        for (const QStringList &run : c.reference) {
            const QStringList args = Expand(run, dir);
            made = made && RunTool(args.first(), args.mid(1), &out);
        }
        ASSERT_TRUE(made) << out.toStdString();
        const QString ours = dir.file("ours.png");
        // Removed for the same reason, so a decoder that writes nothing shows up as a null image
        // rather than the previous case's output.
        QFile::remove(ours);
        // The decoder's exit status is not checked; a failure shows as a wrong first line or a
        // null image below.
        RunTool(decoder, {dir.file(c.file), ours}, &out);
        // The decoder prints the picture's size first; only that line is compared.
        EXPECT_EQ(out.section('\n', 0, 0).toStdString(), c.size);
        const QImage mine(ours), reference(dir.file("ref.png"));
        ASSERT_FALSE(reference.isNull());
        // A size mismatch is reported and the case skipped, because MeanOverOpaque would read our
        // image over the reference's dimensions.
        if (mine.isNull() || mine.size() != reference.size()) {
            ADD_FAILURE() << "size " << mine.width() << "x" << mine.height() << " against the reference's "
                          << reference.width() << "x" << reference.height();
            continue;
        }
        const double mean = MeanOverOpaque(mine, reference);
        EXPECT_LE(mean, kMaxMeanDifference);
        // Printed for every case, so the margin left under the bound can be read from the test
        // log.
        std::printf("  %-46s mean difference %.2f\n", c.name, mean);
    }
}
