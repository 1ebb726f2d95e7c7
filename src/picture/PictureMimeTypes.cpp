#include "picture/PictureMimeTypes.h"

#include "picture/PictureFormats.h"

namespace {

// Types as the shared MIME database of Debian 12 names them. Where the database knows the
// extension, the type is the one it gives files of that extension, so "Open with" finds
// Orvanta for exactly the files it opens.
constexpr PictureMimeEntry kTable[] = {
    {"jpg", "image/jpeg", nullptr},
    {"jpeg", "image/jpeg", nullptr},
    {"jpe", "image/jpeg", nullptr},
    {"jp2", "image/jp2", nullptr},
    {"jpc", "image/x-jp2-codestream", nullptr},
    {"j2k", "image/x-jp2-codestream", nullptr},
    {"j2c", "image/x-jp2-codestream", nullptr},
    {"gif", "image/gif", nullptr},
    {"png", "image/png", nullptr},
    {"bmp", "image/bmp", nullptr},
    {"dib", "image/bmp", nullptr},
    {"rle", "image/rle", nullptr},
    {"tif", "image/tiff", nullptr},
    {"tiff", "image/tiff", nullptr},
    {"fax", "image/x-gfi-fax", "GFI fax image"},
    {"wmf", "image/wmf", nullptr},
    {"emf", "image/emf", nullptr},
    {"dds", "image/x-dds", nullptr},
    {"eps", "image/x-eps", nullptr},
    {"tga", "image/x-tga", nullptr},
    {"vda", "image/x-tga", nullptr},
    // The database also names a Visio type for *.vst; Orvanta opens Targa pictures under it.
    {"vst", "image/x-tga", nullptr},
    {"icb", "image/x-tga", nullptr},
    {"pcx", "image/vnd.zbrush.pcx", nullptr},
    {"pcc", "image/vnd.zbrush.pcx", ""},
    {"scr", "image/vnd.zbrush.pcx", ""},
    {"ico", "image/vnd.microsoft.icon", nullptr},
    {"pnm", "image/x-portable-anymap", nullptr},
    {"pgm", "image/x-portable-graymap", nullptr},
    {"ppm", "image/x-portable-pixmap", nullptr},
    {"pbm", "image/x-portable-bitmap", nullptr},
    {"hips", "image/x-hips", "HIPS image"},
    {"hip", "image/x-hips", "HIPS image"},
    // *.ras is a CMU raster by name; Sun raster files found by their content share the name.
    {"ras", "image/x-cmu-raster image/x-sun-raster", nullptr},
    {"psd", "image/vnd.adobe.photoshop", nullptr},
    {"pdd", "image/vnd.adobe.photoshop", ""},
    {"psp", "image/x-psp", "Paint Shop Pro image"},
    {"pcd", "image/x-photo-cd", nullptr},
    {"bw", "image/x-sgi", ""},
    {"rgb", "image/x-rgb", nullptr},
    {"rgba", "image/x-sgi", ""},
    {"sgi", "image/x-sgi", nullptr},
    // Formats being added to the table.
    {"webp", "image/webp", nullptr},
    {"heic", "image/heif image/heic", nullptr},
    {"heif", "image/heif", nullptr},
    {"avif", "image/avif", nullptr},
    {"jxl", "image/jxl", nullptr},
    {"dng", "image/x-adobe-dng", nullptr},
    {"cr2", "image/x-canon-cr2", nullptr},
    {"cr3", "image/x-canon-cr3", nullptr},
    {"nef", "image/x-nikon-nef", nullptr},
    {"arw", "image/x-sony-arw", nullptr},
    {"orf", "image/x-olympus-orf", nullptr},
    {"rw2", "image/x-panasonic-rw2", nullptr},
    {"raf", "image/x-fuji-raf", nullptr},
    {"pef", "image/x-pentax-pef", nullptr},
    {"srw", "image/x-samsung-srw", "Samsung raw image"},
};

} // namespace

std::span<const PictureMimeEntry> PictureMimeTable() { return kTable; }

const PictureMimeEntry *FindPictureMimeEntry(const QString &extension) {
    const QString wanted = extension.toLower();
    for (const PictureMimeEntry &row : kTable)
        if (wanted == QLatin1String(row.Extension))
            return &row;
    return nullptr;
}

QStringList PictureMimeTypesOfExtension(const QString &extension) {
    const PictureMimeEntry *row = FindPictureMimeEntry(extension);
    return row ? QString::fromLatin1(row->MimeTypes).split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList();
}

QString PictureMimeTypeOfFile(const QString &fileName) {
    const QString extension = PictureFileExtension(fileName).mid(1);  // without the dot
    const QStringList types = extension.isEmpty() ? QStringList() : PictureMimeTypesOfExtension(extension);
    return types.isEmpty() ? QStringLiteral("application/octet-stream") : types.first();
}

QStringList OpenedPictureMimeTypes() {
    QStringList result;
    for (const PictureFormat &format : PictureFormatTable)
        for (const QString &type : PictureMimeTypesOfExtension(QLatin1String(format.Extension)))
            if (!result.contains(type))
                result << type;
    return result;
}
