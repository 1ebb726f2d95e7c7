#pragma once
// HEIF decoder on libheif, for HEIC (HEVC) and AVIF (AV1) files: the primary picture, with its
// rotation and mirroring applied when the request asks for upright pictures, its colour profile
// (ICC) or colour description (primaries and tone curve) converted to sRGB, alpha left out.

#include "picture/Bitmap32.h"
#include "picture/DecodeRequest.h"

#include <QByteArray>

// shortName names the format in the messages ("HEIF", "AVIF"): OrvantaError "Cannot load image.
// Invalid or unexpected <shortName> image format." on a file libheif refuses, and the decode
// limits' messages.
void DecodeHeif(const QByteArray &data, TBitmap32 &bitmap, const DecodeRequest &request, PictureSize &fullSize,
                const char *shortName);
