// Grey + alpha Targa files (types 3 and 11 at 16 bits a pixel) in all four origins, raw and
// run-length encoded: the grey as ImageMagick renders the picture the file was written from (its
// own reading of these files takes the bytes for 5-bit colour channels); every refusal with its
// outcome.

#include "CodecTest.h"
#include "picture/codecs/TargaGreyAlpha.h"

namespace {

using namespace orvanta::test;

constexpr int kW = 37, kH = 23;

QByteArray Header(uint8_t type, uint16_t w, uint16_t h, uint8_t descriptor, uint8_t depth = 16) {
    return Bytes({0, 0, char(type)}) + QByteArray(5, '\0') + Le16(0) + Le16(0) + Le16(w) + Le16(h) +
           Bytes({char(depth), char(descriptor)});
}

// Pixels (grey, alpha) in stored order for the origin bits of the descriptor.
QByteArray Stored(const QByteArray &grey, const QByteArray &alpha, uint8_t descriptor) {
    QByteArray out;
    for (int row = 0; row < kH; ++row)
        for (int column = 0; column < kW; ++column) {
            const int y = descriptor & 0x20 ? row : kH - 1 - row;
            const int x = descriptor & 0x10 ? kW - 1 - column : column;
            out += grey[y * kW + x];
            out += alpha[y * kW + x];
        }
    return out;
}

// Run-length packets: runs of equal pixels where there are some, literals between, crossing rows.
QByteArray Packed(const QByteArray &pixels) {
    QByteArray out;
    const int n = int(pixels.size() / 2);
    int i = 0;
    while (i < n) {
        int run = 1;
        while (i + run < n && run < 128 && pixels.mid(2 * (i + run), 2) == pixels.mid(2 * i, 2))
            ++run;
        if (run > 1) {
            out += char(0x80 | (run - 1));
            out += pixels.mid(2 * i, 2);
            i += run;
            continue;
        }
        int literal = 1;
        while (i + literal < n && literal < 128 && pixels.mid(2 * (i + literal), 2) != pixels.mid(2 * (i + literal - 1), 2))
            ++literal;
        out += char(literal - 1);
        out += pixels.mid(2 * i, 2 * literal);
        i += literal;
    }
    return out;
}

TEST(TargaGreyAlpha, EveryOriginRawAndPackedShowsTheGrey) {
    TempDir dir;
    // A grey picture with flat areas (for runs) and detail, and an alpha ramp.
    const QString source = dir.file("source.png");
    RunTool("convert", {"-size", QString("%1x%2").arg(kW).arg(kH), "-seed", "9", "plasma:fractal", "-colorspace",
                        "Gray", "-fill", "gray(40)", "-draw", "rectangle 0,0 15,9", source});
    const QByteArray grey = RunTool("convert", {source, "-depth", "8", "gray:-"});
    ASSERT_EQ(grey.size(), kW * kH);
    QByteArray alpha;
    for (int i = 0; i < kW * kH; ++i)
        alpha += char(i * 255 / (kW * kH));
    const TBitmap32 reference = MagickRendering(source, kW, kH);
    for (uint8_t origin : {0x00, 0x10, 0x20, 0x30})
        for (uint8_t type : {3, 11}) {
            const uint8_t descriptor = uint8_t(origin | 8);
            const QByteArray pixels = Stored(grey, alpha, descriptor);
            const QByteArray file = Header(type, kW, kH, descriptor) + (type == 11 ? Packed(pixels) : pixels);
            for (const char *name : {"x.tga", "x.vda", "x.icb", "x.vst"}) {
                TBitmap32 ours;
                const Outcome o = DecodeBytes(file, name, ours);
                ASSERT_TRUE(o.error.isEmpty()) << name << " origin " << int(origin) << " type " << int(type) << ": "
                                               << o.error.toStdString();
                EXPECT_EQ(MeanDifference(ours, reference), 0.0) << name << " origin " << int(origin) << " type " << int(type);
            }
        }
    // The corpus files of this layout decode at their size.
    for (const char *file : {"targa/200x32_la_bl_raw.tga", "targa/gtk-logo-gray-rle-16bpp-top-left.tga"})
        EXPECT_TRUE(DecodePath(Corpus(file)).error.isEmpty()) << file;
}

TEST(TargaGreyAlpha, EveryRefusalHasItsOutcome) {
    const char *tooShort = "Cannot load image. The file is too short for the picture its header describes.";
    ExpectRefusals(DecodeTargaGreyAlpha, {
        {"an empty file", QByteArray(), nullptr},
        {"header cut short", Header(3, 4, 4, 8).left(17), nullptr},
        {"8-bit grey", Header(3, 4, 4, 0, 8) + QByteArray(16, 'x'), nullptr},
        {"true colour", Header(2, 4, 4, 8) + QByteArray(32, 'x'), nullptr},
        {"raw pixels cut short", Header(3, 4, 4, 8) + QByteArray(31, 'x'), tooShort},
        {"a run cut short", Header(11, 4, 4, 8) + QByteArray("\x83\x10", 2), tooShort},
        {"a literal cut short", Header(11, 4, 4, 8) + QByteArray("\x05\x10\x20\x30", 4), tooShort},
        {"packets missing", Header(11, 4, 4, 8) + QByteArray("\x83\x10\x20", 3), tooShort},
        {"no pixels", Header(3, 0, 4, 8), "Cannot load image. The picture has no pixels (0 x 4)."},
        {"a large picture in a few bytes", Header(11, 8000, 8000, 8) + QByteArray("\xff\x10\x20", 3), tooShort},
    });
}

} // namespace
