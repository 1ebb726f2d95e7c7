#pragma once
// Preparing one picture for the wall: decode (with retries under other extensions through
// working copies), the placeholder pictures, mirroring and the texture map. A pure function of
// the path, the picture-quality settings and the work folder: no scene, no OpenGL, safe on
// any thread. Attaching the result to the wall is the wall's job, on the user-interface thread.

#include "picture/Bitmap32.h"
#include "picture/PictureFormats.h"
#include "picture/TextureMap.h"

#include <QString>

#include <atomic>

struct PreparedPicture {
    QString Path;            // as given
    TBitmap32 Map;           // the texture map (mirrored picture, resampled)
    int ShownWidth = 0;      // size of what is shown: the decoded picture or the placeholder
    int ShownHeight = 0;
    int PixelWidth = 0;      // size of the decoded picture; 0 when decoding failed
    int PixelHeight = 0;
    bool Failed = false;     // every attempt failed: the "Cannot load" placeholder is shown
    QString FirstError;      // the message of the first failed attempt
    bool Cancelled = false;  // given up on request between attempts: nothing usable
    int Level = 0;           // 0: the map of the picture-quality settings; else a small map of this side
};

// The number of decode attempts: the file itself, then copies under each retry extension
// (rows 0..40 of the format table, then the modern rows; see RetryExtension).
constexpr int kDecodeAttempts = 1 + kRetryExtensionCount;

// With cancel set (by another thread) the attempts stop at the next attempt boundary and the
// result is marked Cancelled.
PreparedPicture PreparePicture(const QString &path, const TextureMapSettings &settings,
                               const std::atomic<bool> *cancel = nullptr);

// The two placeholder pictures (512 x 256, not mirrored).
void DrawCannotLoadPlaceholder(TBitmap32 &bitmap, const QString &path, const QString &error);
void DrawNoPreviewPlaceholder(TBitmap32 &bitmap, const QString &path);
