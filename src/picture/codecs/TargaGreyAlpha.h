#pragma once
// Reader for Targa files of grey with alpha (image types 3 and 11 at 16 bits a pixel: a grey
// byte, then an alpha byte), in any of the four origins, raw or run-length encoded. ImageMagick 6
// takes these bytes for 5-bit colour channels and shows noise.

#include "picture/Bitmap32.h"

#include <QByteArray>

// False when the file is no Targa file of this layout (ImageMagick reads it then); raises the
// decode limits' messages for oversized or truncated pictures.
bool DecodeTargaGreyAlpha(const QByteArray &data, TBitmap32 &bitmap);
