#pragma once
// The MIME types of the picture extensions: what the desktop entry claims ("Open with"), what
// the shared MIME database is told about extensions it does not know, and the type written into
// the recently-used list. Kept next to the format table so that the two cannot drift apart:
// every extension of PictureFormatTable has a row here (a test checks it).

#include <QString>
#include <QStringList>
#include <span>

struct PictureMimeEntry {
    const char *Extension;  // lower case, without the dot, as in PictureFormatTable
    const char *MimeTypes;  // one or more types separated by blanks; the first is the file's type
    // Non-null when the shared MIME database of the desktop (freedesktop.org.xml) has no glob
    // "*.<Extension>": Orvanta's own MIME package then declares that glob for the first type,
    // and this text describes the type when the package defines it (empty text: the type
    // itself is a standard one that only lacks this extension).
    const char *OwnGlobComment;
};

// One row per extension Orvanta opens, the 42 of the format table and those of the formats
// being added (WebP, HEIF, AVIF, JPEG XL, camera RAW), in no particular order.
std::span<const PictureMimeEntry> PictureMimeTable();

// The row of an extension (without the dot, any case); nullptr when there is none.
const PictureMimeEntry *FindPictureMimeEntry(const QString &extension);

// All MIME types of an extension (without the dot, any case); empty when it has no row.
QStringList PictureMimeTypesOfExtension(const QString &extension);

// The MIME type of a picture file by its extension; "application/octet-stream" when the
// extension has no row.
QString PictureMimeTypeOfFile(const QString &fileName);

// The types of every extension in PictureFormatTable, in table order, each type once: the
// desktop entry's MimeType list. Extensions without a row add nothing (the test reports them).
QStringList OpenedPictureMimeTypes();
