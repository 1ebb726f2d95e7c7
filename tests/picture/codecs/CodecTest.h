#pragma once
// Helpers of the decoder tests: corpus files, files written at test time, decoding through the
// program's front end, and pictures made or read by reference tools (ImageMagick, netpbm,
// OpenJPEG's tools, libtiff's tools; all from Debian packages).

#include "TestEnv.h"
#include "picture/Bitmap32.h"
#include "picture/PictureLoader.h"
#include "platform/Errors.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <ostream>
#include <vector>

// Messages print as text when a comparison fails.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace orvanta::test {

inline QString Corpus(const QString &path) { return CorpusDir() + "/" + path; }

inline QByteArray ReadFile(const QString &path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

inline void WriteFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// What LoadPictureFile made of a file: the message, or the size.
struct Outcome {
    QString error; // empty: decoded
    int width = 0, height = 0;
};

inline Outcome DecodePath(const QString &path, TBitmap32 &bitmap) {
    try {
        LoadPictureFile(path, bitmap);
    } catch (const OrvantaError &e) {
        return Outcome{e.Message().isEmpty() ? QStringLiteral("<empty message>") : e.Message()};
    }
    return Outcome{QString(), bitmap.Width(), bitmap.Height()};
}

inline Outcome DecodePath(const QString &path) {
    TBitmap32 bitmap;
    return DecodePath(path, bitmap);
}

// Writes the bytes under the name into a fresh folder and decodes them as the program would.
inline Outcome DecodeBytes(const QByteArray &bytes, const QString &name, TBitmap32 &bitmap) {
    TempDir dir;
    WriteFile(dir.file(name), bytes);
    return DecodePath(dir.file(name), bitmap);
}

inline Outcome DecodeBytes(const QByteArray &bytes, const QString &name) {
    TBitmap32 bitmap;
    return DecodeBytes(bytes, name, bitmap);
}

// Runs a tool; its standard output, or an empty array when it failed (the failure is reported).
inline QByteArray RunTool(const QString &program, const QStringList &args, const QByteArray &input = QByteArray()) {
    QProcess process;
    process.start(program, args);
    if (!input.isEmpty()) {
        process.write(input);
        process.closeWriteChannel();
    }
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString() << " failed: "
                      << process.readAllStandardError().toStdString();
        return QByteArray();
    }
    return process.readAllStandardOutput();
}

// A picture from 8-bit R, G, B rows of the given size (alpha 255); empty when the size is wrong.
inline TBitmap32 FromRgb(const QByteArray &rgb, int width, int height) {
    TBitmap32 bitmap;
    if (rgb.size() != qsizetype(width) * height * 3 || width <= 0 || height <= 0)
        return bitmap;
    bitmap.SetSize(width, height);
    const auto *p = reinterpret_cast<const uint8_t *>(rgb.constData());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, p += 3)
            bitmap.ScanLine(y)[x] = Color32(p[0], p[1], p[2]);
    return bitmap;
}

// ImageMagick's rendering of a file (first image, transparency off) as a picture of the size.
inline TBitmap32 MagickRendering(const QString &path, int width, int height) {
    return FromRgb(RunTool("convert", {path + "[0]", "-alpha", "off", "-depth", "8", "rgb:-"}), width, height);
}

// Mean absolute difference per colour channel over the pixels where keep(x, y) holds; 255 when
// the sizes differ or no pixel is kept.
template <typename Keep>
double MeanDifferenceWhere(const TBitmap32 &a, const TBitmap32 &b, Keep keep) {
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return 255.0;
    int64_t sum = 0, n = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            if (!keep(x, y))
                continue;
            const TColor32 p = a.Pixel(x, y), q = b.Pixel(x, y);
            sum += std::abs(RedOf(p) - RedOf(q)) + std::abs(GreenOf(p) - GreenOf(q)) +
                   std::abs(BlueOf(p) - BlueOf(q));
            n += 3;
        }
    return n ? double(sum) / double(n) : 255.0;
}

inline double MeanDifference(const TBitmap32 &a, const TBitmap32 &b) {
    return MeanDifferenceWhere(a, b, [](int, int) { return true; });
}

// One refusal through the front end: the bytes, and the exact message they must give.
struct FileRefusal {
    const char *what;
    QByteArray bytes;
    const char *message;
};

// Decodes each case's bytes under each of the names and expects its message.
inline void ExpectRefusals(const QStringList &names, const std::vector<FileRefusal> &cases) {
    for (const FileRefusal &c : cases)
        for (const QString &name : names)
            EXPECT_EQ(DecodeBytes(c.bytes, name).error, c.message) << c.what << " as " << name.toStdString();
}

// What one of the program's own readers (those that decline files of other layouts, so that
// ImageMagick reads them) made of some bytes: declined, decoded, or refused with a message.
using OwnReader = bool (*)(const QByteArray &, TBitmap32 &);
struct OwnReaderResult {
    bool taken = false;
    QString error; // empty: decoded
    TBitmap32 bitmap;
};

inline OwnReaderResult RunOwnReader(OwnReader reader, const QByteArray &bytes) {
    OwnReaderResult r;
    try {
        r.taken = reader(bytes, r.bitmap);
    } catch (const OrvantaError &e) {
        r.taken = true;
        r.error = e.Message();
    }
    return r;
}

// One refusal of an own reader: its exact message, or nullptr when the reader declines the bytes.
struct OwnReaderRefusal {
    const char *what;
    QByteArray bytes;
    const char *message;
};

inline void ExpectRefusals(OwnReader reader, const std::vector<OwnReaderRefusal> &cases) {
    for (const OwnReaderRefusal &c : cases) {
        const OwnReaderResult r = RunOwnReader(reader, c.bytes);
        if (!c.message) {
            EXPECT_FALSE(r.taken) << c.what;
            continue;
        }
        EXPECT_TRUE(r.taken) << c.what;
        EXPECT_EQ(r.error, c.message) << c.what;
    }
}

// Bytes of the given values (each taken modulo 256).
inline QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Little- and big-endian fields for files written by the tests.
inline QByteArray Le16(uint32_t v) { return Bytes({char(v), char(v >> 8)}); }
inline QByteArray Le32(uint32_t v) { return Bytes({char(v), char(v >> 8), char(v >> 16), char(v >> 24)}); }
inline QByteArray Be16(uint32_t v) { return Bytes({char(v >> 8), char(v)}); }
inline QByteArray Be32(uint32_t v) { return Bytes({char(v >> 24), char(v >> 16), char(v >> 8), char(v)}); }

} // namespace orvanta::test
