// make-desktop-files DISTRIB_FOLDER OUT_FOLDER: writes into OUT_FOLDER
//   org.tamsorel.Orvanta.desktop        from DISTRIB_FOLDER/org.tamsorel.Orvanta.desktop.in, with
//                                       @MIME_TYPES@ replaced by the types of every extension
//                                       Orvanta opens ("type;type;...;"),
//   org.tamsorel.Orvanta.metainfo.xml   from its .in template, with @PROVIDED_MEDIATYPES@
//                                       replaced by one <mediatype> line per type,
//   org.tamsorel.Orvanta.xml            the shared-mime-info package: the globs of the
//                                       extensions the desktop's MIME database does not know.
// Everything comes from PictureFormatTable and its MIME table, so the files follow the formats.
// Exit code 1 when an extension has no MIME type or a file cannot be read or written.
#include "picture/PictureFormats.h"
#include "picture/PictureMimeTypes.h"

#include <QFile>
#include <QMap>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace {

constexpr char kId[] = "org.tamsorel.Orvanta";

bool ReadText(const QString &path, QString &text) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "make-desktop-files: cannot read %s\n", qPrintable(path));
        return false;
    }
    text = QString::fromUtf8(file.readAll());
    return true;
}

bool WriteText(const QString &path, const QString &text) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        std::fprintf(stderr, "make-desktop-files: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

QString XmlEscaped(const QString &text) { return text.toHtmlEscaped(); }

// The shared-mime-info package: per type, the globs of the rows that need one, and a comment
// for the types Orvanta defines itself.
QString MimePackage() {
    QMap<QString, QStringList> globs;
    QMap<QString, QString> comments;
    for (const PictureFormat &format : PictureFormatTable) {
        const PictureMimeEntry *row = FindPictureMimeEntry(QLatin1String(format.Extension));
        if (!row || !row->OwnGlobComment)
            continue;
        const QString type = PictureMimeTypesOfExtension(QLatin1String(row->Extension)).first();
        globs[type] << QStringLiteral("*.") + QLatin1String(row->Extension);
        if (*row->OwnGlobComment)
            comments[type] = QString::fromUtf8(row->OwnGlobComment);
    }
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<!-- Picture types Orvanta opens that the shared MIME database does not name. -->\n"
                                 "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n");
    for (auto it = globs.cbegin(); it != globs.cend(); ++it) {
        xml += QStringLiteral("  <mime-type type=\"%1\">\n").arg(XmlEscaped(it.key()));
        if (comments.contains(it.key())) {
            xml += QStringLiteral("    <comment>%1</comment>\n").arg(XmlEscaped(comments[it.key()]));
            xml += QStringLiteral("    <generic-icon name=\"image-x-generic\"/>\n");
        }
        for (const QString &glob : it.value())
            xml += QStringLiteral("    <glob pattern=\"%1\"/>\n").arg(XmlEscaped(glob));
        xml += QStringLiteral("  </mime-type>\n");
    }
    return xml + QStringLiteral("</mime-info>\n");
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-desktop-files DISTRIB_FOLDER OUT_FOLDER\n");
        return 2;
    }
    const QString in = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/') + QLatin1String(kId);
    const QString out = QString::fromLocal8Bit(argv[2]) + QLatin1Char('/') + QLatin1String(kId);

    bool complete = true;
    for (const PictureFormat &format : PictureFormatTable) {
        if (!FindPictureMimeEntry(QLatin1String(format.Extension))) {
            std::fprintf(stderr, "make-desktop-files: no MIME type for the extension %s\n", format.Extension);
            complete = false;
        }
    }
    if (!complete)
        return 1;
    const QStringList types = OpenedPictureMimeTypes();

    QString desktop, metainfo;
    if (!ReadText(in + QStringLiteral(".desktop.in"), desktop) ||
        !ReadText(in + QStringLiteral(".metainfo.xml.in"), metainfo))
        return 1;
    desktop.replace(QStringLiteral("@MIME_TYPES@"), types.join(QLatin1Char(';')) + QLatin1Char(';'));
    QStringList mediatypes;
    for (const QString &type : types)
        mediatypes << QStringLiteral("    <mediatype>%1</mediatype>").arg(XmlEscaped(type));
    metainfo.replace(QStringLiteral("@PROVIDED_MEDIATYPES@"), mediatypes.join(QLatin1Char('\n')));

    const bool ok = WriteText(out + QStringLiteral(".desktop"), desktop) &&
                    WriteText(out + QStringLiteral(".metainfo.xml"), metainfo) &&
                    WriteText(out + QStringLiteral(".xml"), MimePackage());
    return ok ? 0 : 1;
}
