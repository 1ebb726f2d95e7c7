#pragma once
// JPEG XL decoder on libjxl: the first frame, turned upright by the orientation of the codestream
// when the request asks for it, converted to sRGB from the colour space the pixels come in.

#include "picture/Bitmap32.h"
#include "picture/DecodeRequest.h"

#include <QByteArray>

// Raises OrvantaError "Cannot load image. Invalid or unexpected JPEG XL image format." on a file
// libjxl refuses or that ends early, and the decode limits' messages.
void DecodeJpegXl(const QByteArray &data, TBitmap32 &bitmap, const DecodeRequest &request, PictureSize &fullSize);
