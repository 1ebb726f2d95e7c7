/*
 * Sizes pictures and reads files within fixed limits, raising OrvantaError with a message for the
 * user on any violation. A thread-local pixel limit, lowered by PixelLimitOverride while it lives,
 * caps every CheckPictureSize call on that thread. SizeBitmap and SizeBitmapForOverwrite check the
 * size before allocating.
 */
#include "picture/DecodeLimits.h"

#include "platform/Errors.h"

#include <QFile>
#include <algorithm>
#include <new>

namespace decode_limits {

namespace {
// Per thread, so an override on one thread leaves decoders on other threads at the full limit.
thread_local int64_t tPixelLimit = kMaxPicturePixels;
} // namespace

PixelLimitOverride::PixelLimitOverride(int64_t maxPixels) : previous_(tPixelLimit) {
    // The minimum means an override can only lower the limit, never raise it above
    // kMaxPicturePixels.
    tPixelLimit = std::min(maxPixels, kMaxPicturePixels);
}

// Restores the value seen at construction, so nested overrides unwind correctly when destroyed in
// reverse order.
PixelLimitOverride::~PixelLimitOverride() { tPixelLimit = previous_; }

void CheckPictureSize(int64_t width, int64_t height) { CheckPictureSize(width, height, tPixelLimit); }

void CheckPictureSize(int64_t width, int64_t height, int64_t maxPixels) {
    // A caller's limit cannot exceed the thread's current one.
    maxPixels = std::min(maxPixels, tPixelLimit);
    if (width <= 0 || height <= 0)
        throw OrvantaError(QStringLiteral("Cannot load image. The picture has no pixels (%1 x %2).")
                               .arg(width).arg(height));
    // Sides are checked before the product: with both at most 2^20 the product is at most 2^40 and
    // cannot overflow int64.
    if (width > kMaxPictureSide || height > kMaxPictureSide)
        throw OrvantaError(
            QStringLiteral("Cannot load image. The picture is too large (%1 x %2 pixels; at most %3 pixels a side).")
                .arg(width).arg(height).arg(kMaxPictureSide));
    // E.g. 20000 x 20000 = 400000000 exceeds 2^28 = 268435456 and is refused.
    if (width * height > maxPixels)
        throw OrvantaError(
            QStringLiteral("Cannot load image. The picture is too large (%1 x %2 pixels; at most %3 pixels).")
                .arg(width).arg(height).arg(maxPixels));
}

void CheckDataPromise(int64_t pixels, int64_t fileBytes, int64_t maxPixelsPerByte) {
    if (pixels <= kPromiseFreePixels)
        return;
    // A negative file size is refused. E.g. 2^26 pixels at 1024 pixels a byte needs at least 65536
    // bytes.
    if (fileBytes < 0 || pixels / maxPixelsPerByte > fileBytes)
        RaiseTooShort();
}

void RaiseTooShort() {
    throw OrvantaError(
        QStringLiteral("Cannot load image. The file is too short for the picture its header describes."));
}

namespace {
// The size check runs first, so allocation is only tried for allowed sizes.
void Size(TBitmap32 &bitmap, int width, int height, bool clear) {
    CheckPictureSize(width, height);
    try {
        if (clear)
            bitmap.SetSize(width, height);
        else
            bitmap.SetSizeForOverwrite(width, height);
    } catch (const std::bad_alloc &) {
        throw OrvantaError(QStringLiteral("Cannot load image. Not enough memory for %1 x %2 pixels.")
                               .arg(width).arg(height));
    }
}
} // namespace

void SizeBitmap(TBitmap32 &bitmap, int width, int height) { Size(bitmap, width, height, true); }

void SizeBitmapForOverwrite(TBitmap32 &bitmap, int width, int height) { Size(bitmap, width, height, false); }

QByteArray ReadWholeFile(const QString &fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw OrvantaError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    const qint64 size = file.size();
    // The declared size is checked before readAll, so oversized files are never read into memory.
    if (size > kMaxFileBytes)
        throw OrvantaError(QStringLiteral("Cannot load image. The file \"%1\" is too large.").arg(fileName));
    QByteArray data;
    try {
        data = file.readAll();
    } catch (const std::bad_alloc &) {
        throw OrvantaError(QStringLiteral("Cannot load image. Not enough memory to read \"%1\".").arg(fileName));
    }
    if (file.error() != QFileDevice::NoError)
        throw OrvantaError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
    return data;
}

void RaiseInvalidFormat(const char *shortName) {
    throw OrvantaError(QStringLiteral("Cannot load image. Invalid or unexpected %1 image format.")
                           .arg(QString::fromLatin1(shortName)));
}

} // namespace decode_limits
