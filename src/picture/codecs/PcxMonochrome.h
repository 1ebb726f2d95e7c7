#pragma once
// Reader for PCX files of one bit per pixel in one plane. Their two colours are the first two
// entries of the header's palette, as the netpbm tools and PC Paintbrush show them (writers that
// leave the palette black mean black and white); ImageMagick 6 shows every such file in inverted
// black and white.

#include "picture/Bitmap32.h"

#include <QByteArray>

// False when the file is no PCX file of this layout (ImageMagick reads it then); raises
// OrvantaError for a broken header and the decode limits' messages for oversized or truncated
// pictures.
bool DecodeMonochromePcx(const QByteArray &data, TBitmap32 &bitmap);
