// Decode time per megapixel of LoadPictureFile for large JPEG and PNG photos, against the
// libraries on their own, measured in the same run on the same files:
//   JPEG: djpeg (a separate process, output to /dev/null) and a plain in-process libjpeg decode;
//   PNG:  a plain in-process libpng read.
// Then the modern formats (WebP, HEIC, AVIF, JPEG XL) against their reference decoders run as
// processes (dwebp, heif-convert, avifdec, djxl), and what the conversion to sRGB costs a photo
// with an Adobe RGB profile: the same photo with and without its profile, decoded in full and on
// the wall's road (reduced to the 512 map, then resampled).
// The photos are made at run time with the formats' tools from the corpus's 12 MP photo.
//
//   orvanta-bench-decode [RUNS]     (default 9 runs; medians are printed)

#include "picture/Bitmap32.h"
#include "picture/PictureLoader.h"
#include "picture/TextureMap.h"
#include "platform/Errors.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace {

using Clock = std::chrono::steady_clock;

// Sorts a copy and returns the element at index size/2, which for an even count is the upper of
// the two middle values (four values give index 2). Every caller passes one value per run, and
// main never lets runs fall below three.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Wall time of a single call of f on the steady clock, as fractional milliseconds.
double TimeMs(const std::function<void()> &f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Returns an empty array when the file cannot be opened; otherwise the whole file is read into
// memory.
QByteArray ReadAll(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// mgr must stay the first member: libjpeg stores a pointer to mgr in cinfo.err, and error_exit
// casts that pointer back to the whole struct to reach jump.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// The library on its own: read the file, decode to B, G, R, A rows in a fresh buffer.
bool PlainJpeg(const QString &path) {
    const QByteArray data = ReadAll(path);
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    // The library's own error_exit ends the process; this captureless lambda, usable as a plain
    // function pointer, instead jumps back to the setjmp below, so a corrupt file makes PlainJpeg
    // return false.
    err.mgr.error_exit = [](j_common_ptr c) { longjmp(reinterpret_cast<JpegError *>(c->err)->jump, 1); };
    std::unique_ptr<uint8_t[]> pixels;
    // setjmp returns 0 on the first pass and nonzero only after the longjmp from error_exit.
    // pixels is declared before this point, so that early return still releases any buffer already
    // allocated.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // Decodes from the bytes already in memory, so the file read is part of the timed call; data
    // outlives every use of the source.
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(data.constData()), data.size());
    jpeg_read_header(&cinfo, TRUE);
    // A libjpeg-turbo extension colour space that writes four bytes per pixel in B, G, R, A order,
    // which is why the stride is width times 4.
    cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    // output_width is only valid after jpeg_start_decompress; for example, a 4000-pixel row takes
    // 16000 bytes.
    const size_t stride = size_t(cinfo.output_width) * 4;
    pixels.reset(new uint8_t[stride * cinfo.output_height]);
    // One row per call; output_scanline advances by the number of rows read, so the loop ends
    // after the last row.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels.get() + stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Uses libpng's simplified API, with the same B, G, R, A layout as PlainJpeg; stdio must be open
// before the read starts.
bool PlainPng(const QString &path) {
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!f)
        return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    bool ok = png_image_begin_read_from_stdio(&image, f);
    if (ok) {
        // The format must be set before PNG_IMAGE_SIZE on the next line, because that macro
        // computes the size from it.
        image.format = PNG_FORMAT_BGRA;
        std::unique_ptr<uint8_t[]> pixels(new uint8_t[PNG_IMAGE_SIZE(image)]);
        // A row stride of 0 asks libpng to use the packed width times 4, matching the buffer size
        // computed above.
        ok = png_image_finish_read(&image, nullptr, pixels.get(), 0, nullptr);
    }
    // Runs whether or not the read succeeded; the FILE is closed only after libpng is done with
    // it.
    png_image_free(&image);
    std::fclose(f);
    return ok;
}

// Reports the decoded size through width and height, so callers also learn the megapixel count.
// Only OrvantaError is caught and printed; any other exception propagates.
bool Ours(const QString &path, int &width, int &height) {
    TBitmap32 bitmap;
    try {
        LoadPictureFile(path, bitmap);
    } catch (const OrvantaError &e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(e.Message()));
        return false;
    }
    width = bitmap.Width();
    height = bitmap.Height();
    return true;
}

// True only if the program started, finished within 600000 ms (ten minutes), exited normally and
// returned 0; a program that cannot start fails the wait.
bool Run(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// ms per megapixel is the median divided by the picture's megapixels; for example, 120 ms on 12 MP
// prints 10.00.
void Report(const char *what, double ms, double megapixels) {
    std::printf("  %-34s median %8.1f ms  %6.2f ms/MP\n", what, ms, ms / megapixels);
}

// The wall's road for one picture: reduced decode for the default 512 map, then the map.
bool Road(const QString &path) {
    // Default settings; the request asks for the reduced decode of the 512 map, mirrored as the
    // wall expects.
    const TextureMapSettings settings;
    DecodeRequest request = TextureMapDecodeRequest(settings);
    request.MirrorLeftRight = true;
    TBitmap32 picture, map;
    PictureSize full;
    try {
        // full receives the picture's full size, which BuildTextureMap needs next to the reduced
        // picture.
        LoadPictureFile(path, picture, request, full);
        BuildTextureMap(picture, full, map, settings);
    } catch (const OrvantaError &e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(e.Message()));
        return false;
    }
    return true;
}

// Encodes from photo12mp.png, which main has already written into the same dir. The && chain stops
// at the first tool that fails, and the later formats are then not made.
void ModernFormats(const QString &source, const QTemporaryDir &dir, int runs, double mp) {
    const QString png = dir.filePath("photo12mp.png");
    const QString webp = dir.filePath("photo.webp"), heic = dir.filePath("photo.heic");
    const QString avif = dir.filePath("photo.avif"), jxl = dir.filePath("photo.jxl");
    const QString adobe = dir.filePath("adobe.jpg"), stripped = dir.filePath("stripped.jpg");
    const bool made = Run("cwebp", {"-quiet", "-q", "90", png, "-o", webp}) &&
                      Run("heif-enc", {"-q", "90", png, "-o", heic}) &&
                      Run("avifenc", {"-s", "10", "-j", "2", png, avif}) && Run("cjxl", {"--quiet", png, jxl}) &&
                      Run("convert", {source, "-profile", "/usr/share/color/icc/colord/sRGB.icc", "-profile",
                                      "/usr/share/color/icc/colord/AdobeRGB1998.icc", "-quality", "92",
                                      "-sampling-factor", "2x2", adobe}) &&
                      Run("jpegtran", {"-copy", "none", "-outfile", stripped, adobe});
    if (!made) {
        std::fprintf(stderr, "cannot make the modern-format photos (cwebp, heif-enc, avifenc, cjxl, convert, jpegtran)\n");
        return;
    }
    // One row for each format: the file LoadPictureFile times, and the reference program with
    // arguments that decode that same file to /dev/null or to a scratch file in dir.
    struct Row {
        const char *name;
        QString file;
        QString peer;
        QStringList peerArgs;
    } rows[] = {
        {"WebP", webp, "dwebp", {"-quiet", "-pam", webp, "-o", "/dev/null"}},
        {"HEIC", heic, "heif-convert", {heic, dir.filePath("out.y4m")}},
        {"AVIF", avif, "avifdec", {"-j", "1", avif, dir.filePath("out.y4m")}},
        {"JPEG XL", jxl, "djxl", {"--quiet", "--num_threads=0", jxl, dir.filePath("out.ppm")}},
    };
    // w and h are overwritten by every Ours call; the ms/MP figures still use main's mp, so they
    // assume the same pixel count as the photo made by main.
    int w = 0, h = 0;
    std::printf("modern formats, the same 12 MP photo (%d runs each, medians)\n", runs);
    for (const Row &r : rows) {
        // An untimed first decode; a format LoadPictureFile cannot read skips its row, and the
        // peer is never run for it.
        if (!Ours(r.file, w, h))
            continue;
        std::vector<double> ours, peer;
        // Ours and the peer alternate within each run, so changes in machine load fall on both
        // series alike.
        for (int i = 0; i < runs; ++i) {
            ours.push_back(TimeMs([&] { Ours(r.file, w, h); }));
            peer.push_back(TimeMs([&] { Run(r.peer, r.peerArgs); }));
        }
        std::printf("%s (%lld KB)\n", r.name, (long long)(QFile(r.file).size() / 1024));
        Report("LoadPictureFile", Median(ours), mp);
        // Peers whose last argument ends in .y4m are labelled as decoding to YUV, since they write
        // no RGB picture.
        const QString peerName = r.peer + " (process" + (r.peerArgs.last().endsWith(".y4m") ? ", to YUV)" : ")");
        Report(qPrintable(peerName), Median(peer), mp);
        std::printf("  ratio ours / %s: %.3f\n", qPrintable(r.peer), Median(ours) / Median(peer));
    }
    // Colour management: the same JPEG data with and without its Adobe RGB profile (jpegtran
    // drops the profile without touching the coded picture).
    std::vector<double> fullProfiled, fullPlain, roadProfiled, roadPlain;
    // All four measurements are interleaved inside one loop for the same reason as the format
    // rows.
    for (int i = 0; i < runs; ++i) {
        fullProfiled.push_back(TimeMs([&] { Ours(adobe, w, h); }));
        fullPlain.push_back(TimeMs([&] { Ours(stripped, w, h); }));
        roadProfiled.push_back(TimeMs([&] { Road(adobe); }));
        roadPlain.push_back(TimeMs([&] { Road(stripped); }));
    }
    const double fp = Median(fullProfiled), fn = Median(fullPlain), rp = Median(roadProfiled), rn = Median(roadPlain);
    std::printf("JPEG with an Adobe RGB profile, against the same file without it\n");
    Report("full decode, profiled", fp, mp);
    Report("full decode, no profile", fn, mp);
    // Relative overhead; for example, fp 110 ms against fn 100 ms prints 10.0%.
    std::printf("  conversion adds %.1f%% to the full decode\n", 100.0 * (fp / fn - 1.0));
    Report("wall's road (512 map), profiled", rp, mp);
    Report("wall's road (512 map), no profile", rn, mp);
    // Passes when the profiled road takes at most 1.10 times the plain one; for example, 108 ms
    // against 100 ms prints yes.
    std::printf("  conversion adds %.1f%% to the load on the wall (goal: at most 10%%): %s\n",
                100.0 * (rp / rn - 1.0), rp / rn <= 1.10 ? "yes" : "NO");
}

} // namespace

int main(int argc, char **argv) {
    // Fewer than three runs are raised to three; a non-numeric argument gives atoi 0 and therefore
    // 3.
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 9;
    const QString source = QStringLiteral(ORVANTA_CORPUS_DIR "/jpeg/large_12mp_olympus_E-P3.jpg");
    QTemporaryDir dir;
    const QString jpeg = dir.filePath("photo12mp.jpg"), png = dir.filePath("photo12mp.png");
    // The JPEG is re-encoded at quality 92 with 2x2 chroma subsampling, and the PNG from the same
    // source. Both live in the temporary dir, which is removed when main returns.
    if (!Run("convert", {source, "-quality", "92", "-sampling-factor", "2x2", jpeg}) || !Run("convert", {source, png})) {
        std::fprintf(stderr, "cannot make the test photos with convert\n");
        return 1;
    }
    int w = 0, h = 0;
    // Untimed checks that all four paths decode. The PNG call overwrites w and h, but both files
    // come from one source and so have the same size.
    if (!Ours(jpeg, w, h) || !Ours(png, w, h) || !PlainJpeg(jpeg) || !PlainPng(png))
        return 1;
    // For example, 4000 x 3000 pixels gives 12.0 MP.
    const double mp = double(w) * h / 1e6;
    std::printf("photos %d x %d (%.1f MP), %d runs each, interleaved\n", w, h, mp, runs);

    std::vector<double> oursJpeg, plainJpeg, djpeg, oursPng, plainPng;
    for (int i = 0; i < runs; ++i) {
        oursJpeg.push_back(TimeMs([&] { Ours(jpeg, w, h); }));
        plainJpeg.push_back(TimeMs([&] { PlainJpeg(jpeg); }));
        djpeg.push_back(TimeMs([&] { Run("djpeg", {"-outfile", "/dev/null", jpeg}); }));
        oursPng.push_back(TimeMs([&] { Ours(png, w, h); }));
        plainPng.push_back(TimeMs([&] { PlainPng(png); }));
    }
    const double oj = Median(oursJpeg), pj = Median(plainJpeg), dj = Median(djpeg);
    const double op = Median(oursPng), pp = Median(plainPng);
    std::printf("JPEG (%lld KB)\n", (long long)(QFile(jpeg).size() / 1024));
    Report("LoadPictureFile", oj, mp);
    Report("plain libjpeg-turbo (in process)", pj, mp);
    Report("djpeg (process, to /dev/null)", dj, mp);
    std::printf("  ratio ours / plain libjpeg: %.3f   ours / djpeg: %.3f\n", oj / pj, oj / dj);
    std::printf("PNG (%lld KB)\n", (long long)(QFile(png).size() / 1024));
    Report("LoadPictureFile", op, mp);
    Report("plain libpng (in process)", pp, mp);
    std::printf("  ratio ours / plain libpng: %.3f\n", op / pp);
    // The goal compares only against the in-process libraries; djpeg also pays for starting a
    // process, so it is left out of the test.
    const bool met = oj / pj < 1.05 && op / pp < 1.05;
    std::printf("front end adds under 5%%: %s\n", met ? "yes" : "NO");
    // Reuses dir, and with it photo12mp.png, so this must run before dir goes out of scope.
    ModernFormats(source, dir, runs, mp);
    return 0;
}
