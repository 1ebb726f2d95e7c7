/*
 * Records an opened file in the shared XBEL recent-files list. RecordRecentFile takes a lock file
 * beside the list and calls RecordOnce, which reads and parses the list, finds or appends the
 * file's bookmark, updates its times, MIME type and Orvanta's application entry, trims Orvanta's
 * oldest entries and writes the document through a QSaveFile. A FileStamp taken before reading is
 * compared again before the commit; when another writer has changed the list, the write is dropped
 * and the whole read-modify-write is retried, at most kAttempts times. Namespace prefixes are
 * taken from the root so added tags match the names other writers declared.
 */
#include "platform/RecentFiles.h"

#include "platform/UserFolders.h"

#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>
#include <sys/stat.h>
#include <vector>

namespace platform {
namespace {

const QString kBookmarkNs = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString kMimeNs = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");
const QString kMetadataOwner = QStringLiteral("http://freedesktop.org");

constexpr int kLockWaitMs = 3000;
constexpr int kAttempts = 3;

// What identifies one version of the list on disk: a writer that replaced or changed it in the
// meantime changes at least one of these.
struct FileStamp {
    // The stamp comes from lstat, so a list replaced by a rename shows a new inode even when size
    // and time match.
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified = {};

    bool operator==(const FileStamp &o) const {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

FileStamp StampOf(const QString &path) {
    FileStamp stamp;
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
        stamp = {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    }
    return stamp;
}

QString Now() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

// The prefixes the document uses for the bookmark and MIME namespaces (declared on the root);
// declared with the usual names when missing.
struct Prefixes {
    QString bookmark;
    QString mime;
};

// Scans the root's xmlns attributes for the two namespace values; the first prefix bound to each
// wins. When one is missing, the usual name is declared unless that name is already bound to
// something else, in which case an orvanta- prefix is declared instead; root is a handle to the
// document's node, so the declaration lands in the document.
Prefixes DeclaredPrefixes(QDomElement root) {
    Prefixes p;
    const QDomNamedNodeMap attributes = root.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr a = attributes.item(i).toAttr();
        if (!a.name().startsWith(QLatin1String("xmlns:")))
            continue;
        if (a.value() == kBookmarkNs && p.bookmark.isEmpty())
            p.bookmark = a.name().mid(6);
        else if (a.value() == kMimeNs && p.mime.isEmpty())
            p.mime = a.name().mid(6);
    }
    if (p.bookmark.isEmpty()) {
        p.bookmark = root.hasAttribute(QStringLiteral("xmlns:bookmark")) ? QStringLiteral("orvanta-bookmark")
                                                                         : QStringLiteral("bookmark");
        root.setAttribute(QStringLiteral("xmlns:") + p.bookmark, kBookmarkNs);
    }
    if (p.mime.isEmpty()) {
        p.mime = root.hasAttribute(QStringLiteral("xmlns:mime")) ? QStringLiteral("orvanta-mime") : QStringLiteral("mime");
        root.setAttribute(QStringLiteral("xmlns:") + p.mime, kMimeNs);
    }
    return p;
}

QDomElement ChildElement(const QDomElement &parent, const QString &tag) {
    return parent.firstChildElement(tag);
}

// Reuses the first child with that tag and appends one only when none exists, so repeated updates
// never add duplicate elements.
QDomElement EnsureChild(QDomDocument &doc, QDomElement parent, const QString &tag) {
    QDomElement child = parent.firstChildElement(tag);
    if (child.isNull())
        child = parent.appendChild(doc.createElement(tag)).toElement();
    return child;
}

// The freedesktop metadata block of a bookmark (info/metadata owner="http://freedesktop.org").
QDomElement FreedesktopMetadata(const QDomElement &bookmark) {
    // Only metadata elements under the first info element are searched; a bookmark without them
    // yields a null element.
    for (QDomElement m = bookmark.firstChildElement(QStringLiteral("info")).firstChildElement(QStringLiteral("metadata"));
         !m.isNull(); m = m.nextSiblingElement(QStringLiteral("metadata")))
        if (m.attribute(QStringLiteral("owner")) == kMetadataOwner)
            return m;
    return {};
}

QDomElement EnsureFreedesktopMetadata(QDomDocument &doc, QDomElement bookmark) {
    QDomElement metadata = FreedesktopMetadata(bookmark);
    if (metadata.isNull()) {
        QDomElement info = EnsureChild(doc, bookmark, QStringLiteral("info"));
        metadata = info.appendChild(doc.createElement(QStringLiteral("metadata"))).toElement();
        metadata.setAttribute(QStringLiteral("owner"), kMetadataOwner);
    }
    return metadata;
}

// Orvanta's application element of a bookmark, or a null element.
QDomElement OwnApplication(const QDomElement &bookmark, const Prefixes &p) {
    const QDomElement metadata = FreedesktopMetadata(bookmark);
    const QString applicationTag = p.bookmark + QStringLiteral(":application");
    for (QDomElement a = ChildElement(metadata, p.bookmark + QStringLiteral(":applications")).firstChildElement(applicationTag);
         !a.isNull(); a = a.nextSiblingElement(applicationTag))
        if (a.attribute(QStringLiteral("name")) == QLatin1String(kRecentApplicationName))
            return a;
    return {};
}

// When Orvanta last registered a bookmark: its "modified" time, else its "timestamp" (seconds).
qint64 OwnTime(const QDomElement &application) {
    const QDateTime modified = QDateTime::fromString(application.attribute(QStringLiteral("modified")), Qt::ISODateWithMs);
    if (modified.isValid())
        return modified.toMSecsSinceEpoch();
    return application.attribute(QStringLiteral("timestamp")).toLongLong() * 1000;
}

// The href is parsed strictly and compared as a local path; malformed or non-file hrefs never
// match, so the file gets a bookmark of its own.
bool SameFile(const QString &href, const QUrl &wanted) {
    const QUrl url = QUrl::fromEncoded(href.toUtf8(), QUrl::StrictMode);
    return url.isValid() && url.isLocalFile() && url.toLocalFile() == wanted.toLocalFile();
}

void UpdateBookmark(QDomDocument &doc, QDomElement bookmark, const Prefixes &p, const QString &mimeType,
                    const QString &now) {
    bookmark.setAttribute(QStringLiteral("modified"), now);
    bookmark.setAttribute(QStringLiteral("visited"), now);
    QDomElement metadata = EnsureFreedesktopMetadata(doc, bookmark);
    QDomElement mime = EnsureChild(doc, metadata, p.mime + QStringLiteral(":mime-type"));
    mime.setAttribute(QStringLiteral("type"), mimeType);
    QDomElement applications = EnsureChild(doc, metadata, p.bookmark + QStringLiteral(":applications"));
    QDomElement own = OwnApplication(bookmark, p);
    if (own.isNull()) {
        own = applications.appendChild(doc.createElement(p.bookmark + QStringLiteral(":application"))).toElement();
        own.setAttribute(QStringLiteral("name"), QString::fromLatin1(kRecentApplicationName));
    }
    own.setAttribute(QStringLiteral("exec"), QString::fromLatin1(kRecentApplicationExec));
    own.setAttribute(QStringLiteral("modified"), now);
    // A missing, unparsable or negative count restarts from 0 before the increment: "abc" becomes
    // 1, "4" becomes 5.
    own.setAttribute(QStringLiteral("count"), std::max(0, own.attribute(QStringLiteral("count")).toInt()) + 1);
}

// Keeps Orvanta's share of the list bounded: its oldest marks go first.
void TrimOwnEntries(QDomElement root, const Prefixes &p) {
    // Collects Orvanta's bookmarks with their times; nothing changes while their number is within
    // kRecentFilesMaxOwnEntries.
    std::vector<std::pair<qint64, QDomElement>> own;
    for (QDomElement b = root.firstChildElement(QStringLiteral("bookmark")); !b.isNull();
         b = b.nextSiblingElement(QStringLiteral("bookmark"))) {
        const QDomElement a = OwnApplication(b, p);
        if (!a.isNull())
            own.emplace_back(OwnTime(a), b);
    }
    if (own.size() <= size_t(kRecentFilesMaxOwnEntries))
        return;
    // The stable sort keeps bookmarks of equal time in document order, so with two too many, the
    // two oldest (earliest in the file on ties) lose Orvanta's entry.
    std::stable_sort(own.begin(), own.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
    const size_t excess = own.size() - size_t(kRecentFilesMaxOwnEntries);
    for (size_t i = 0; i < excess; ++i) {
        QDomElement bookmark = own[i].second;
        QDomElement application = OwnApplication(bookmark, p);
        QDomNode applications = application.parentNode();
        applications.removeChild(application);
        // Any remaining child element counts, so a bookmark another application also registered
        // stays in the list with only Orvanta's entry gone.
        if (applications.firstChildElement().isNull())
            root.removeChild(bookmark);  // nobody else registered it
    }
}

// Changed means the list moved under this attempt and the caller tries again; Done and Failed end
// the loop.
enum class Step { Done, Changed, Failed };

struct Attempt {
    RecentFileOutcome outcome = RecentFileOutcome::Recorded;
    Step step = Step::Done;
};

Attempt RecordOnce(const QString &listPath, const QUrl &file, const QString &mimeType) {
    const FileStamp before = StampOf(listPath);
    QDomDocument doc;
    if (before.exists) {
        const QFileInfo info(listPath);
        // A symbolic link, a non-regular file or a list the owner cannot write is left alone and
        // reported as disabled.
        if (info.isSymLink() || !info.isFile() || !info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner))
            return {RecentFileOutcome::ListDisabled, Step::Failed};
        if (info.size() > kRecentFilesMaxBytes)
            return {RecentFileOutcome::ListDamaged, Step::Failed};
        QFile in(listPath);
        if (!in.open(QIODevice::ReadOnly))
            return {RecentFileOutcome::ListDisabled, Step::Failed};
        // Reading one byte past the limit catches a file that grew after the size check above.
        const QByteArray data = in.read(kRecentFilesMaxBytes + 1);
        if (data.size() > kRecentFilesMaxBytes)
            return {RecentFileOutcome::ListDamaged, Step::Failed};
        // An existing but empty list is treated like a missing one and gets a fresh document
        // below.
        if (!data.isEmpty()) {
            if (!doc.setContent(data) || doc.documentElement().tagName() != QLatin1String("xbel"))
                return {RecentFileOutcome::ListDamaged, Step::Failed};
        }
    }
    // A fresh document gets the XML declaration and an xbel root of version 1.0.
    if (doc.documentElement().isNull()) {
        doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                        QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
        QDomElement root = doc.appendChild(doc.createElement(QStringLiteral("xbel"))).toElement();
        root.setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    }
    QDomElement root = doc.documentElement();
    const Prefixes prefixes = DeclaredPrefixes(root);
    const QString now = Now();

    QDomElement bookmark;
    for (QDomElement b = root.firstChildElement(QStringLiteral("bookmark")); !b.isNull();
         b = b.nextSiblingElement(QStringLiteral("bookmark")))
        if (SameFile(b.attribute(QStringLiteral("href")), file)) {
            bookmark = b;
            break;
        }
    // A new bookmark stores the file's encoded URL and is stamped as added now; its other times
    // are set by UpdateBookmark.
    if (bookmark.isNull()) {
        bookmark = root.appendChild(doc.createElement(QStringLiteral("bookmark"))).toElement();
        bookmark.setAttribute(QStringLiteral("href"), QString::fromLatin1(file.toEncoded()));
        bookmark.setAttribute(QStringLiteral("added"), now);
    }
    UpdateBookmark(doc, bookmark, prefixes, mimeType, now);
    TrimOwnEntries(root, prefixes);

    // QSaveFile writes to a temporary file and replaces the list only on commit, so readers never
    // see a half-written list.
    QSaveFile out(listPath);
    if (!out.open(QIODevice::WriteOnly))
        return {RecentFileOutcome::WriteFailed, Step::Failed};
    if (!before.exists)
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);  // the user's own history
    // The document is written with an indent of two spaces; a failed write drops the temporary
    // file and leaves the list as it was.
    if (out.write(doc.toByteArray(2)) < 0) {
        out.cancelWriting();
        return {RecentFileOutcome::WriteFailed, Step::Failed};
    }
    // Another writer (one that does not take the lock) replaced the list meanwhile: start over
    // from its version rather than lose its change.
    if (!(StampOf(listPath) == before)) {
        out.cancelWriting();
        return {RecentFileOutcome::ListBusy, Step::Changed};
    }
    if (!out.commit())
        return {RecentFileOutcome::WriteFailed, Step::Failed};
    return {RecentFileOutcome::Recorded, Step::Done};
}

} // namespace

// Empty when there is no roaming application-data folder, which RecordRecentFile reports as a
// failed write.
QString RecentFilesPath() {
    const QString data = RoamingAppDataPath();
    return data.isEmpty() ? QString() : data + QStringLiteral("/recently-used.xbel");
}

RecentFileOutcome RecordRecentFile(const QString &path, const QString &mimeType) {
    const QFileInfo info(path);
    // Relative paths and anything that is not an existing file are rejected before the list is
    // touched.
    if (!QDir::isAbsolutePath(path) || !info.isFile())
        return RecentFileOutcome::NotAFile;
    const QString listPath = RecentFilesPath();
    // The list's folder is created when missing; failure to create it ends the call as a failed
    // write.
    if (listPath.isEmpty() || !QDir().mkpath(QFileInfo(listPath).absolutePath()))
        return RecentFileOutcome::WriteFailed;
    const QUrl file = QUrl::fromLocalFile(info.absoluteFilePath());

    // The lock file beside the list keeps Orvanta's own writers apart; a lock older than 30
    // seconds is treated as stale and taken over, so a crashed process cannot block the list for
    // good.
    QLockFile lock(listPath + QStringLiteral(".orvanta-lock"));
    lock.setStaleLockTime(30000);
    if (!lock.tryLock(kLockWaitMs))
        return RecentFileOutcome::ListBusy;
    Attempt attempt;
    // Only a Changed step is retried; after kAttempts changed attempts the last outcome, ListBusy,
    // is returned.
    for (int i = 0; i < kAttempts; ++i) {
        attempt = RecordOnce(listPath, file, mimeType);
        if (attempt.step != Step::Changed)
            break;
    }
    return attempt.outcome;
}

} // namespace platform
