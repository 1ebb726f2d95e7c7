#pragma once
// Quick facts of a JPEG photo without decoding its pixels: the small picture a camera embeds in
// the EXIF data (APP1), and the size the file declares in its frame header. Both read only the
// markers before the first scan (libjpeg's jpeg_read_header); neither ever raises: a file that
// is missing, not a regular file, not a JPEG or broken gives nothing.

#include "picture/Bitmap32.h"
#include "picture/DecodeRequest.h"

#include <QString>

#include <optional>

// The embedded thumbnail decoded (by our JPEG decoder), turned upright by the photo's EXIF
// orientation when `upright` is set. Black bars a camera added to fit the thumbnail to 4:3 (or
// 3:2) are cut off when the photo's own proportions show them to be bars, so the thumbnail has
// the photo's proportions. Nothing when there is no usable thumbnail.
std::optional<TBitmap32> ExifThumbnail(const QString &path, bool upright = true);

// The size of the photo from its frame header, upright (sides swapped for EXIF orientations 5 to
// 8) when `upright` is set.
std::optional<PictureSize> JpegDimensions(const QString &path, bool upright = true);
