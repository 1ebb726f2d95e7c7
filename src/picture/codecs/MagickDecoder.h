#pragma once
// Decoders on ImageMagick's MagickCore for BMP/DIB/RLE, Targa, PCX, portable maps, Photoshop,
// Photo CD, SGI, DDS and Sun raster. The coder is always named by the file's extension (never
// guessed from the content), only these coders may run, no delegate program is ever started, and
// the program's own resource limits (memory, map, area, no disk, one thread) and a time limit per
// decode apply, whatever resource policy the machine's ImageMagick configuration sets.

#include "picture/Bitmap32.h"

#include <QByteArray>

// MagickCore coder names used by the decoder table.
namespace magick_coder {
inline constexpr const char *Bmp = "BMP";
inline constexpr const char *Targa = "TGA";
inline constexpr const char *Pcx = "PCX";
inline constexpr const char *Ppm = "PPM";
inline constexpr const char *Pgm = "PGM";
inline constexpr const char *Pbm = "PBM";
inline constexpr const char *Pnm = "PNM"; // any portable map, told by its magic number
inline constexpr const char *SunRaster = "SUN";
inline constexpr const char *Photoshop = "PSD";
inline constexpr const char *PhotoCd = "PCD";
inline constexpr const char *Sgi = "SGI";
inline constexpr const char *Dds = "DDS";
} // namespace magick_coder

// Starts MagickCore once for the process (thread-safe; every decode calls it). It sets the
// environment while MagickCore starts, so the program calls it before its workers run (building
// the decoder table does).
void InitMagick();

// Decodes data with the named coder into bitmap. Raises OrvantaError
// "Cannot load image. Invalid or unexpected <shortName> image format." when the coder refuses
// the data, "Cannot load image. The file is too short ..." for missing data, and for a resource
// failure the decode limits' too-large message with the picture's size, or "Cannot load image.
// Not enough memory for <W> x <H> pixels." for a picture within the limits.
void DecodeWithMagick(const QByteArray &data, const char *coder, const char *shortName, TBitmap32 &bitmap);
