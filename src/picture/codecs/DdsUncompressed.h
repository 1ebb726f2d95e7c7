#pragma once
// Reader for uncompressed DirectDraw surfaces, which ImageMagick 6 reads only in part (and some
// wrongly): bit-mask RGB and luminance layouts of any mask (X1R5G5B5, A8B8G8R8, ...), 8-bit
// palette-indexed surfaces, the Direct3D 9 float and 16-bit codes in the FourCC field, and the
// DX10 header with 8- and 16-bit normalized, 16- and 32-bit float and 10:10:10:2 formats. One
// stored channel shows as grey, two as red and green; float values are clamped to 0..1. Alpha
// is not read. Only the main surface (the first mipmap) is read.

#include "picture/Bitmap32.h"

#include <QByteArray>

// False when the file is no DDS file of these layouts (compressed surfaces go to ImageMagick);
// raises the decode limits' messages for oversized or truncated surfaces.
bool DecodeUncompressedDds(const QByteArray &data, TBitmap32 &bitmap);
