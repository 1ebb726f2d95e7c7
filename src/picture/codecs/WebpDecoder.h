#pragma once
// WebP decoder on libwebp and libwebpdemux: lossy and lossless pictures, with or without alpha
// (transparent pixels keep their own colour), the first frame of an animation as the animation
// shows it, the colour profile (ICCP) and the orientation (EXIF) of the container.

#include "picture/Bitmap32.h"
#include "picture/DecodeRequest.h"

#include <QByteArray>

// Raises OrvantaError "Cannot load image. Invalid or unexpected WebP image format." on a file
// libwebp refuses or that ends early, and the decode limits' messages.
void DecodeWebp(const QByteArray &data, TBitmap32 &bitmap, const DecodeRequest &request, PictureSize &fullSize);
