// Orientation: reading the EXIF Orientation tag with libexif, and turning a picture upright (and
// mirrored) for every one of the eight orientations.

#include "picture/DecodeFinish.h"
#include "picture/Orientation.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtEndian>

namespace {

// A 3 x 2 picture of six distinct pixels, "A" at the top left:  A B C / D E F.
TBitmap32 Stored() {
    TBitmap32 b(3, 2);
    const char letters[] = "ABCDEF";
    for (int i = 0; i < 6; ++i)
        b.SetPixel(i % 3, i / 3, TColor32(letters[i]));
    return b;
}

QString Rows(const TBitmap32 &b) {
    QString s;
    for (int y = 0; y < b.Height(); ++y) {
        if (y)
            s += '/';
        for (int x = 0; x < b.Width(); ++x)
            s += QChar(char(b.Pixel(x, y)));
    }
    return s;
}

// EXIF data as a bare TIFF structure with one entry in its first directory.
QByteArray Exif(bool bigEndian, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    QByteArray d(8 + 2 + 12 + 4, '\0');
    auto put16 = [&](int at, uint16_t v) {
        if (bigEndian) qToBigEndian(v, d.data() + at); else qToLittleEndian(v, d.data() + at);
    };
    auto put32 = [&](int at, uint32_t v) {
        if (bigEndian) qToBigEndian(v, d.data() + at); else qToLittleEndian(v, d.data() + at);
    };
    d[0] = d[1] = bigEndian ? 'M' : 'I';
    put16(2, 42);
    put32(4, 8);
    put16(8, 1);
    put16(10, tag);
    put16(12, type);
    put32(14, count);
    if (type == 3)
        put16(18, uint16_t(value));
    else
        put32(18, value);
    return d;
}

int OrientationOf(const QByteArray &d) {
    return ExifOrientation(reinterpret_cast<const uint8_t *>(d.constData()), size_t(d.size()));
}

} // namespace

TEST(TurnUpright, EveryOrientationAsTheCameraHeldIt) {
    // What the upright picture shows, from the definitions of the eight values: where the stored
    // first row and first column end up.
    const struct {
        int orientation;
        const char *upright;
        const char *mirrored; // the upright picture mirrored left to right
    } cases[] = {
        {1, "ABC/DEF", "CBA/FED"}, {2, "CBA/FED", "ABC/DEF"}, {3, "FED/CBA", "DEF/ABC"},
        {4, "DEF/ABC", "FED/CBA"}, {5, "AD/BE/CF", "DA/EB/FC"}, {6, "DA/EB/FC", "AD/BE/CF"},
        {7, "FC/EB/DA", "CF/BE/AD"}, {8, "CF/BE/AD", "FC/EB/DA"},
    };
    for (const auto &c : cases) {
        TBitmap32 upright = Stored();
        TurnUpright(upright, c.orientation);
        EXPECT_EQ(Rows(upright), c.upright) << c.orientation;
        TBitmap32 mirrored = Stored();
        TurnUpright(mirrored, MirroredOrientation(c.orientation));
        EXPECT_EQ(Rows(mirrored), c.mirrored) << c.orientation;
        // The request road: upright only when asked, the mirror always when asked.
        DecodeRequest request;
        request.Upright = true;
        request.MirrorLeftRight = true;
        EXPECT_EQ(RequestedTurn(request, c.orientation), MirroredOrientation(c.orientation));
        request.Upright = false;
        EXPECT_EQ(RequestedTurn(request, c.orientation), 2);
        const PictureSize size = OrientedSize({3, 2}, c.orientation);
        EXPECT_EQ(size.Width, upright.Width()) << c.orientation;
        EXPECT_EQ(size.Height, upright.Height()) << c.orientation;
    }
    for (int unknown : {0, 9, -1}) {
        TBitmap32 b = Stored();
        TurnUpright(b, unknown);
        EXPECT_EQ(Rows(b), "ABC/DEF") << unknown;
    }
}

TEST(TurnUpright, QuarterTurnsOfLargePicturesKeepEveryPixel) {
    // Larger than the copy's tiles in both directions, with sides that are not multiples of them.
    TBitmap32 b(131, 70);
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 131; ++x)
            b.SetPixel(x, y, TColor32(y * 1000 + x));
    TBitmap32 turned = b;
    TurnUpright(turned, 6);
    ASSERT_EQ(turned.Width(), 70);
    ASSERT_EQ(turned.Height(), 131);
    for (int y = 0; y < 131; ++y)
        for (int x = 0; x < 70; ++x)
            ASSERT_EQ(turned.Pixel(x, y), b.Pixel(y, 69 - x)) << x << "," << y;
}

TEST(StoredMinimum, TheRequestSeesTheUprightPicture) {
    DecodeRequest request;
    request.MinimumSize = [](int w, int h) { return PictureSize{w / 4, h / 2}; };
    // A picture stored 400 x 200 that turns a quarter: upright 200 x 400, minimum 50 x 200,
    // which is 200 x 50 in the stored directions.
    const PictureSize turned = StoredMinimum(request, 400, 200, 6);
    EXPECT_EQ(turned.Width, 200);
    EXPECT_EQ(turned.Height, 50);
    const PictureSize flat = StoredMinimum(request, 400, 200, 3);
    EXPECT_EQ(flat.Width, 100);
    EXPECT_EQ(flat.Height, 100);
}

TEST(ExifOrientation, ReadsTheTagOfTheFirstDirectory) {
    const struct {
        const char *name;
        QByteArray data;
        int expected;
    } cases[] = {
        {"little endian 6", Exif(false, 0x112, 3, 1, 6), 6},
        {"big endian 8", Exif(true, 0x112, 3, 1, 8), 8},
        {"with the APP1 header", QByteArray("Exif\0\0", 6) + Exif(false, 0x112, 3, 1, 3), 3},
        {"value 0", Exif(false, 0x112, 3, 1, 0), 1},
        {"value 9", Exif(false, 0x112, 3, 1, 9), 1},
        {"a LONG instead of a SHORT", Exif(false, 0x112, 4, 1, 6), 1},
        {"another tag", Exif(false, 0x110, 3, 1, 6), 1},
        {"no data", QByteArray(), 1},
        {"cut short", Exif(false, 0x112, 3, 1, 6).left(12), 1},
        {"not EXIF", QByteArray(64, 'x'), 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OrientationOf(c.data), c.expected) << c.name;
}
