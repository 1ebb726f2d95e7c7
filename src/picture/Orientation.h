#pragma once
// Which way up a picture is stored: the orientation a camera writes into the file (the values 1
// to 8 of the EXIF Orientation tag), read with libexif, and turning a decoded picture upright,
// optionally mirrored left to right as well, in one pass.
//
//   1 as stored            2 mirrored left to right     3 turned half round     4 mirrored top to bottom
//   5 mirrored about the   6 needs a quarter turn        7 mirrored about the    8 needs a quarter turn
//     main diagonal          clockwise                     other diagonal          anticlockwise

#include "picture/Bitmap32.h"
#include "picture/DecodeRequest.h"

#include <cstddef>
#include <cstdint>

// The Orientation tag of the first image directory of EXIF data: a JPEG APP1 payload ("Exif",
// two zero bytes, then the TIFF structure) or the bare TIFF structure (PNG eXIf, WebP EXIF).
// 1 when there is no tag, the data cannot be read, or the value is not one of 1 to 8.
int ExifOrientation(const uint8_t *data, size_t size);

// True for the orientations whose upright picture has width and height swapped (5 to 8).
constexpr bool OrientationSwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

// The orientation that gives the upright picture mirrored left to right.
int MirroredOrientation(int orientation);

// The upright size of a picture stored as `stored` with this orientation.
PictureSize OrientedSize(PictureSize stored, int orientation);

// Turns the bitmap upright by the orientation (values other than 2 to 8 leave it as it is).
// The flips and the half turn work in place; the quarter turns build the turned picture in a
// new buffer (raises OrvantaError when there is no memory for it).
void TurnUpright(TBitmap32 &bitmap, int orientation);
