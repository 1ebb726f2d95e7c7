// What every decoder must do: files cut short at any point never crash or change the picture's
// size, and decoding runs on many threads at once. Each decoder's own tests are in codecs/.

#include "TestEnv.h"
#include "picture/Bitmap32.h"
#include "picture/PictureLoader.h"
#include "platform/Errors.h"

#include <QFile>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

QString Corpus(const QString &path) { return orvanta::test::CorpusDir() + "/" + path; }

QByteArray ReadFile(const QString &path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

struct Outcome {
    QString error; // empty: decoded
    int width = 0, height = 0;
};

Outcome DecodeBytes(const QByteArray &bytes, const QString &name) {
    orvanta::test::TempDir dir;
    QFile f(dir.file(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    TBitmap32 bitmap;
    try {
        LoadPictureFile(dir.file(name), bitmap);
    } catch (const OrvantaError &e) {
        return Outcome{e.Message().isEmpty() ? "<empty message>" : e.Message()};
    }
    return Outcome{QString(), bitmap.Width(), bitmap.Height()};
}

// Every good file cut short at many points: a decoder may show what it got or refuse with a
// message, but never crash, hang or report a different size.
TEST(DecodeLimits, TruncatedFilesNeverCrash) {
    const char *files[] = {
        "jpeg/testorig.jpg", "jpeg/testprog.jpg", "png/basi6a16.png", "png/basn3p08.png", "gif/hopper.gif",
        "gif/gif_triangle_interlaced.gif", "bmp/pal8rle.bmp", "bmp/rgb24.bmp", "bmp/rgb24rle24.bmp",
        "tiff/quad-lzw.tif", "tiff/quad-tile.jpg.tiff", "tiff/flower-rgb-contig-10.tif", "tiff/fax2d.tif",
        "targa/CTC32.TGA", "pcx/input.pcx", "pnm/input_p6.ppm", "psd/hopper.psd", "psd/psd_indexed_trans.psd",
        "sgi/hopper.sgi", "dds/dxt1-rgb-4bbp-noalpha_MipMaps-1.dds", "dds/bgr15.dds", "dds/palette.dds",
        "eps/1.eps", "pcd/hopper.pcd", "targa/200x32_la_bl_raw.tga", "targa/gtk-logo-gray-rle-16bpp-top-left.tga",
        "ras/sunraster_rle.ras", "ras/hopper.ras", "pnm/hopper.pnm", "pcx/4col_generated_image_2bpp.pcx",
    };
    for (const char *file : files) {
        const QByteArray whole = ReadFile(Corpus(file));
        const Outcome full = DecodeBytes(whole, QString(file).section('/', -1));
        ASSERT_TRUE(full.error.isEmpty()) << file << ": " << full.error.toStdString();
        for (int part : {0, 1, 5, 20, 40, 60, 80, 95, 99}) {
            const QByteArray cut = whole.left(whole.size() * part / 100);
            const Outcome o = DecodeBytes(cut, QString(file).section('/', -1));
            if (o.error.isEmpty()) {
                EXPECT_EQ(o.width, full.width) << file << " cut at " << part << "%";
                EXPECT_EQ(o.height, full.height) << file << " cut at " << part << "%";
            }
        }
    }
}

// Decoding runs on worker threads: every decoder, ImageMagick's start-up among them, at once.
TEST(LoadPictureFile, DecodesOnManyThreadsAtOnce) {
    const char *files[] = {"psd/hopper.psd", "jpeg/testorig.jpg", "png/basi6a16.png", "tiff/quad-jpeg.tif",
                           "targa/CTC32.TGA", "gif/hopper.gif", "sgi/hopper.sgi", "bmp/pal8rle.bmp"};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 6; ++i) {
                TBitmap32 bitmap;
                try {
                    LoadPictureFile(Corpus(files[(t + i) % 8]), bitmap);
                } catch (const OrvantaError &) {
                    ++failures;
                }
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
