#pragma once
// Camera RAW fixtures for tests: DNG files written with libtiff, since no Debian tool writes raw
// files. The sensor data is a Bayer mosaic (red, green / green, blue) of 16-bit samples made from
// a picture taken as linear light, with the colour matrix of a sensor that sees sRGB's primaries.
// An optional embedded preview (a whole JPEG file) stands in the first directory with the sensor
// data in its sub-directory, as cameras write DNG files.

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <QtGlobal>
#include <tiffio.h>

#include <cmath>
#include <vector>

namespace orvanta::test {

struct DngContent {
    QImage picture;          // the scene; ignored when claimWidth is set
    QByteArray previewJpeg;  // empty: no preview
    int previewWidth = 0, previewHeight = 0;
    int claimWidth = 0, claimHeight = 0; // a sensor size to claim with almost no data behind it
    int orientation = 1;     // the TIFF orientation tag of the sensor data
};

inline bool WriteDng(const QString &path, const DngContent &content) {
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    const uint8_t version[4] = {1, 4, 0, 0};
    const bool preview = !content.previewJpeg.isEmpty();
    auto common = [&] {
        TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
        TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Orvanta Test Camera");
        TIFFSetField(tif, TIFFTAG_MAKE, "Orvanta");
        TIFFSetField(tif, TIFFTAG_MODEL, "Test Camera");
    };
    if (preview) {
        toff_t sub[1] = {0};
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(content.previewWidth));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(content.previewHeight));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(content.previewHeight));
        TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(content.orientation));
        TIFFSetField(tif, TIFFTAG_SUBIFD, 1, sub);
        common();
        // The whole JPEG file as the one strip, as cameras store their previews.
        TIFFWriteRawStrip(tif, 0, const_cast<char *>(content.previewJpeg.constData()), tmsize_t(content.previewJpeg.size()));
        if (!TIFFWriteDirectory(tif)) {
            TIFFClose(tif);
            return false;
        }
    }
    const bool claim = content.claimWidth > 0;
    const uint32_t w = claim ? uint32_t(content.claimWidth) : uint32_t(content.picture.width());
    const uint32_t h = claim ? uint32_t(content.claimHeight) : uint32_t(content.picture.height());
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, 32803); // colour filter array
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(content.orientation));
    const uint16_t dims[2] = {2, 2};
    const uint8_t pattern[4] = {0, 1, 1, 2};
    TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, dims);
    TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, pattern);
    // XYZ to the sensor's linear sRGB.
    const float matrix[9] = {3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f, 0.0415f, 0.0557f, -0.2040f, 1.0570f};
    TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, matrix);
    TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, uint16_t(21)); // D65
    const float neutral[3] = {1, 1, 1};
    TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    const uint32_t white = 65535;
    TIFFSetField(tif, TIFFTAG_WHITELEVEL, 1, &white);
    if (!preview)
        common();
    bool ok = true;
    if (claim) {
        std::vector<uint16_t> some(64, 1000);
        ok = TIFFWriteRawStrip(tif, 0, some.data(), tmsize_t(some.size() * 2)) >= 0;
    } else {
        // sRGB levels to linear light, then one colour per sensor site.
        auto linear = [](int v) {
            const double c = v / 255.0;
            const double l = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
            return uint16_t(std::lround(l * 65535.0));
        };
        const QImage rgb = content.picture.convertToFormat(QImage::Format_RGB32);
        std::vector<uint16_t> row(w);
        for (uint32_t y = 0; y < h && ok; ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(int(y)));
            for (uint32_t x = 0; x < w; ++x) {
                const QRgb p = line[x];
                row[x] = (y % 2 == 0) ? (x % 2 == 0 ? linear(qRed(p)) : linear(qGreen(p)))
                                      : (x % 2 == 0 ? linear(qGreen(p)) : linear(qBlue(p)));
            }
            ok = TIFFWriteScanline(tif, row.data(), y, 0) >= 0;
        }
    }
    ok = ok && TIFFWriteDirectory(tif);
    TIFFClose(tif);
    return ok;
}

} // namespace orvanta::test
