#pragma once
// Thumbnails shared with file managers and other viewers, as the freedesktop.org thumbnail
// standard lays them out: $XDG_CACHE_HOME/thumbnails/{large,x-large,xx-large}/ (256, 512 and
// 1024 pixels), each a PNG named by the MD5 of the file's URI, carrying the URI and the file's
// modification time in the text chunks Thumb::URI and Thumb::MTime. A thumbnail counts only
// while both match the file. Reading and writing never raise.

#include "picture/Bitmap32.h"
#include "picture/DecodeRequest.h"

#include <QByteArray>
#include <QString>

#include <optional>

// $XDG_CACHE_HOME/thumbnails (~/.cache/thumbnails when unset or not absolute); empty when
// neither gives an absolute path.
QString ThumbnailFolder();

// The URI of a file as thumbnails name it: "file://" and the absolute path, every byte escaped
// but letters, digits and - _ . ~ ! $ & ' ( ) * + , = : @ / (as the desktop's file managers
// write it).
QByteArray ThumbnailUri(const QString &path);

struct SharedThumbnail {
    TBitmap32 Bitmap;     // as stored: upright, not mirrored
    PictureSize Picture;  // the picture's size from Thumb::Image::Width/Height; 0 x 0 when not given
    QString File;         // the thumbnail's file
};

// A valid thumbnail of the file, decoded: Thumb::URI names the file, Thumb::MTime is its
// modification time in seconds (and Thumb::Size, when given, its size). The folders are tried
// from the smallest whose size reaches minimumSide upwards, then the smaller ones. Nothing when
// there is none, it is stale, or it does not decode.
std::optional<SharedThumbnail> FindThumbnail(const QString &path, int minimumSide = 0);

// What the picture file was when it was decoded.
struct ThumbnailSource {
    QString Path;
    qint64 MTime = 0;    // modification time in seconds
    qint64 Size = 0;     // bytes
    QString MimeType;    // may be empty
};

// Writes the x-large (512) thumbnail of a picture the caller decoded anyway: `picture` is the
// whole picture upright, at its full size or reduced (mirrored left to right when `mirrored`),
// `pictureSize` its full size. The thumbnail fits 512 x 512 at the picture's proportions (never
// enlarged); the bitmap must be at least that large. Written as a PNG with Thumb::URI,
// Thumb::MTime, Thumb::Size, Thumb::Mimetype, Thumb::Image::Width and Height, mode 0600, to a
// temporary file renamed into place. A valid thumbnail already there (of any program) is kept,
// and nothing is written when the file has changed since it was decoded. True when a valid
// thumbnail is in place afterwards.
bool WriteThumbnail(const ThumbnailSource &source, const TBitmap32 &picture, bool mirrored, PictureSize pictureSize);
