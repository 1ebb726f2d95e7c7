#pragma once
// JPEG decoder on libjpeg-turbo: baseline, progressive and arithmetic-coded files, greyscale,
// YCbCr, RGB, CMYK and YCCK (Adobe inverted or not), decoded straight into the bitmap's rows.
// An embedded ICC profile (APP2, in one or more chunks) converts the rows to sRGB as they come;
// the EXIF orientation (APP1) turns the picture upright when the request asks for it.

#include "picture/Bitmap32.h"
#include "picture/DecodeRequest.h"

#include <QByteArray>

// Raises OrvantaError "JPEG error #<code>: <libjpeg's text>" on a broken file (the code is
// libjpeg's message code, the text its own wording of it, e.g. "JPEG error #53: Not a JPEG
// file: starts with 0x42 0x4d"), and the decode limits' messages for pictures that are too large.
void DecodeJpeg(const QByteArray &data, TBitmap32 &bitmap);

// The same, honouring the request: the picture comes out reduced by DCT scaling (1/2, 1/4 or
// 1/8, the strongest whose size still meets the request's minimum in both directions) and
// turned upright and mirrored when asked; fullSize receives the size the file declares (upright
// when the picture was turned upright).
void DecodeJpeg(const QByteArray &data, TBitmap32 &bitmap, const DecodeRequest &request, PictureSize &fullSize);
