// The MIME types of the picture extensions: every extension Orvanta opens has one, each agrees
// with the desktop's shared MIME database, and the types of files are found by extension.

#include "picture/PictureFormats.h"
#include "picture/PictureMimeTypes.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

constexpr char kSystemMimeDatabase[] = "/usr/share/mime/packages/freedesktop.org.xml";

// Glob "*.ext" (lower case) -> the types the database gives it, read from its XML source.
QMap<QString, QStringList> SystemGlobs() {
    QMap<QString, QStringList> globs;
    QFile file(kSystemMimeDatabase);
    if (!file.open(QIODevice::ReadOnly))
        return globs;
    QXmlStreamReader xml(&file);
    QString type;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("mime-type"))
            type = xml.attributes().value("type").toString();
        else if (xml.name() == QLatin1String("glob"))
            globs[xml.attributes().value("pattern").toString().toLower()] << type;
    }
    return globs;
}

TEST(PictureMimeTypes, EveryExtensionOfTheFormatTableHasAType) {
    for (const PictureFormat &format : PictureFormatTable)
        EXPECT_FALSE(PictureMimeTypesOfExtension(QLatin1String(format.Extension)).isEmpty())
            << "no MIME type for ." << format.Extension;
    // The same through the extension list that IsPictureFile reads.
    for (const QString &pattern : BuildPictureExtensions().split(';', Qt::SkipEmptyParts))
        EXPECT_FALSE(PictureMimeTypesOfExtension(pattern.mid(2)).isEmpty()) << pattern.toStdString();
}

TEST(PictureMimeTypes, RowsAreWellFormedAndUnique) {
    const QRegularExpression typeSyntax(QStringLiteral("^[a-z]+/[a-z0-9.+-]+$"));
    QStringList seen;
    for (const PictureMimeEntry &row : PictureMimeTable()) {
        const QString extension = QLatin1String(row.Extension);
        EXPECT_EQ(extension, extension.toLower());
        EXPECT_FALSE(seen.contains(extension)) << "two rows for ." << row.Extension;
        seen << extension;
        const QStringList types = PictureMimeTypesOfExtension(extension);
        ASSERT_FALSE(types.isEmpty()) << row.Extension;
        for (const QString &type : types)
            EXPECT_TRUE(typeSyntax.match(type).hasMatch()) << type.toStdString();
    }
}

// A row without its own glob must name the type the database gives its extension; a row with
// one must not fight the database over an extension it already gives another type.
TEST(PictureMimeTypes, TypesAgreeWithTheSharedMimeDatabase) {
    const QMap<QString, QStringList> globs = SystemGlobs();
    ASSERT_FALSE(globs.isEmpty()) << "cannot read " << kSystemMimeDatabase << " (package shared-mime-info)";
    for (const PictureMimeEntry &row : PictureMimeTable()) {
        const QString glob = QStringLiteral("*.") + QLatin1String(row.Extension);
        const QString type = PictureMimeTypesOfExtension(QLatin1String(row.Extension)).first();
        if (!row.OwnGlobComment) {
            EXPECT_TRUE(globs.value(glob).contains(type))
                << glob.toStdString() << " is not " << type.toStdString() << " in the database";
        } else {
            for (const QString &other : globs.value(glob))
                EXPECT_EQ(other, type) << glob.toStdString() << " is " << other.toStdString()
                                       << " in the database: drop the own glob or take that type";
        }
    }
}

TEST(PictureMimeTypes, TypeOfAFileFollowsItsExtension) {
    const struct {
        const char *file;
        const char *type;
    } cases[] = {
        {"/home/u/photo.jpg", "image/jpeg"},
        {"/home/u/PHOTO.JPEG", "image/jpeg"},
        {"scan.TIF", "image/tiff"},
        {"/a.b/picture.psp", "image/x-psp"},
        {"x.heic", "image/heif"},
        {"sun.ras", "image/x-cmu-raster"},
        {"raw.srw", "image/x-samsung-srw"},
        {"/pictures.png/readme", "application/octet-stream"},
        {"noextension", "application/octet-stream"},
        {"archive.tar", "application/octet-stream"},
        {"trailing.", "application/octet-stream"},
        {"", "application/octet-stream"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PictureMimeTypeOfFile(QString::fromUtf8(c.file)), QLatin1String(c.type)) << c.file;
}

TEST(PictureMimeTypes, OpenedTypesListEachTypeOnceInTableOrder) {
    const QStringList types = OpenedPictureMimeTypes();
    EXPECT_EQ(types.first(), "image/jpeg");
    QStringList once = types;
    EXPECT_EQ(once.removeDuplicates(), 0);
    for (const char *t : {"image/jp2", "image/x-jp2-codestream", "image/x-psp", "image/x-hips", "image/x-sgi",
                          "image/x-rgb", "image/x-sun-raster", "image/vnd.zbrush.pcx"})
        EXPECT_TRUE(types.contains(QLatin1String(t))) << t;
    // Only the extensions of the table count: a type of a row the table does not have yet is
    // not claimed.
    QStringList fromTable;
    for (const PictureFormat &format : PictureFormatTable)
        fromTable += PictureMimeTypesOfExtension(QLatin1String(format.Extension));
    fromTable.removeDuplicates();
    EXPECT_EQ(types, fromTable);
}

} // namespace
