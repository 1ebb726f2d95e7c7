/*
 * Decodes EMF or WMF bytes into a TBitmap32. EmfLooksLike picks the format, and the probe yields
 * the picture size. That size is checked against the limits, then the records are played through a
 * MetafileCanvas onto a white RGB32 image. The pixels are then copied out as opaque. Any
 * std::bad_alloc along the way becomes a memory message that names the size once it is known.
 */
#include "picture/codecs/MetafileDecoder.h"

#include "picture/DecodeLimits.h"

#include "picture/codecs/EmfPlayer.h"
#include "picture/codecs/WmfPlayer.h"
#include "platform/Errors.h"

#include <QImage>

#include <cstring>
#include <new>

namespace {

[[noreturn]] void Fail(const char *shortName) {
    throw OrvantaError(QStringLiteral("Cannot load image. Invalid or unexpected %1 image format.").arg(shortName));
}

// A picture without pixels is a broken file; one over the limits is too large, with its size.
void CheckSize(int64_t w, int64_t h, int64_t maxPixels, const char *shortName) {
    if (w <= 0 || h <= 0)
        Fail(shortName);
    decode_limits::CheckPictureSize(w, h, maxPixels);
}

// Memory that ran out is no fault of the file.
[[noreturn]] void NoMemory(int64_t w, int64_t h) {
    throw OrvantaError(QStringLiteral("Cannot load image. Not enough memory for %1 x %2 pixels.").arg(w).arg(h));
}

// A white picture of the given size, on which the records are played.
QImage WhitePicture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull())
        NoMemory(w, h);
    image.fill(Qt::white);
    return image;
}

// Format_RGB32 holds 4 bytes a pixel, so each row copied is width × 4 bytes. SetAlpha(255) then
// makes every pixel opaque.
void CopyOut(const QImage &image, TBitmap32 &bitmap) {
    bitmap.SetSize(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(bitmap.ScanLine(y), image.constScanLine(y), size_t(image.width()) * 4);
    bitmap.SetAlpha(255);
}

} // namespace

void DecodeMetafile(const QByteArray &data, TBitmap32 &bitmap) { DecodeMetafile(data, bitmap, kMetafileMaxPixels); }

void DecodeMetafile(const QByteArray &data, TBitmap32 &bitmap, int64_t maxPixels) {
    const uint8_t *p = reinterpret_cast<const uint8_t *>(data.constData());
    const size_t n = size_t(data.size());
    const bool emf = EmfLooksLike(p, n);
    const char *shortName = emf ? "EMF" : "WMF";
    // These stay 0 until CheckSize has passed, so the bad_alloc handler quotes only a size that
    // was accepted.
    int64_t width = 0, height = 0; // of the picture, once known
    try {
        if (emf) {
            const EmfInfo info = EmfProbe(p, n);
            CheckSize(info.width, info.height, maxPixels, shortName);
            width = info.width;
            height = info.height;
            QImage image = WhitePicture(info.width, info.height);
            {
                // The canvas lives only in this block. Its painter is destroyed with it, and so
                // has finished drawing before CopyOut reads the image.
                MetafileCanvas canvas(image, info.deviceToOutput, info.devicePixelsPerMm);
                EmfPlay(p, n, info, canvas);
            }
            CopyOut(image, bitmap);
        } else {
            // Data that is not EMF lands here, so input that is neither format fails under the WMF
            // name.
            if (!WmfLooksLike(p, n))
                Fail(shortName);
            const WmfInfo info = WmfProbe(p, n);
            CheckSize(info.width, info.height, maxPixels, shortName);
            width = info.width;
            height = info.height;
            QImage image = WhitePicture(info.width, info.height);
            {
                // WMF has no device of its own: device units are output pixels, and the metric
                // mapping modes assume 96 per inch, about 3.78 pixels a millimetre.
                MetafileCanvas canvas(image, QTransform(), QPointF(96 / 25.4, 96 / 25.4));
                WmfPlay(p, n, info, canvas);
            }
            CopyOut(image, bitmap);
        }
    } catch (const std::bad_alloc &) {
        // Without a checked size the message names only the format.
        if (width > 0 && height > 0)
            NoMemory(width, height);
        throw OrvantaError(QStringLiteral("Cannot load image. Not enough memory for the %1 picture.").arg(shortName));
    }
}
