#pragma once
// Camera RAW decoder on libraw (DNG, CR2, CR3, NEF, ARW, ORF, RW2, RAF, PEF, SRW): the embedded
// full-size preview when the file has one (a JPEG of at least half the picture's width and
// height, decoded reduced like any JPEG when the request allows), otherwise the sensor data
// demosaiced at half size with the camera's white balance, in sRGB. The orientation the camera
// recorded turns either upright when the request asks for it.

#include "picture/Bitmap32.h"
#include "picture/DecodeRequest.h"

#include <QByteArray>

// fullSize is the picture's own size (the sensor's output size, or the preview's), upright when
// turned, also when a half-size picture is delivered. Raises OrvantaError "Cannot load image.
// Invalid or unexpected RAW image format." on a file libraw does not read, and the decode limits'
// messages.
void DecodeRaw(const QByteArray &data, TBitmap32 &bitmap, const DecodeRequest &request, PictureSize &fullSize);
