/*
 * Moves a file into a freedesktop-style trash. A file whose folder is on the same device as the
 * data folder goes to the home trash there; any other file goes to a per-user trash at the top of
 * its own mount. The .trashinfo entry is created first under a name no other entry holds, and only
 * then is the file renamed into files/. If the rename fails, the info file is removed again. Each
 * failure is reported as readable text in TrashOutcome.Reason.
 */
#include "platform/Trash.h"

#include "platform/UserFolders.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

QString ErrnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// With followLinks false, lstat describes a link itself rather than its target.
bool StatPath(const QString &path, struct stat &st, bool followLinks = true) {
    const QByteArray p = QFile::encodeName(path);
    return (followLinks ? ::stat(p.constData(), &st) : ::lstat(p.constData(), &st)) == 0;
}

// A private folder (mode 0700) that exists afterwards and is a real folder, not a link.
bool EnsurePrivateFolder(const QString &path, QString &reason) {
    const QByteArray p = QFile::encodeName(path);
    // An existing path is accepted, but the 0700 mode applies only when the folder is created
    // here.
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST) {
        reason = QStringLiteral("%1 cannot be created (%2)").arg(path, ErrnoText(errno));
        return false;
    }
    struct stat st;
    // lstat rejects a link, even one pointing to a folder; the folder must also belong to this
    // user and be writable and searchable.
    if (::lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        reason = QStringLiteral("%1 is not a folder").arg(path);
        return false;
    }
    if (st.st_uid != ::getuid()) {
        reason = QStringLiteral("%1 belongs to another user").arg(path);
        return false;
    }
    if (::access(p.constData(), W_OK | X_OK) != 0) {
        reason = QStringLiteral("%1 is not writable (%2)").arg(path, ErrnoText(errno));
        return false;
    }
    return true;
}

// A trash folder with its files/ and info/ folders, ready to take a file.
bool PrepareTrash(const QString &trash, QString &reason) {
    // Stops at the first failing folder, whose text is left in reason.
    return EnsurePrivateFolder(trash, reason) && EnsurePrivateFolder(trash + QStringLiteral("/files"), reason) &&
           EnsurePrivateFolder(trash + QStringLiteral("/info"), reason);
}

// The top folder of the mount that holds path: the highest ancestor on the same device.
QString TopDirectory(const QString &folder, dev_t device) {
    QString top = folder;
    // Walks up until the parent is on another device or the root is reached. For example,
    // /media/usb/photos on the stick's device with /media on the root device gives /media/usb.
    for (;;) {
        const QString parent = QFileInfo(top).absolutePath();
        if (parent == top)
            return top;
        struct stat st;
        if (!StatPath(parent, st) || st.st_dev != device)
            return top;
        top = parent;
    }
}

// The trash a file on another mount goes to: $topdir/.Trash/$uid when $topdir/.Trash is a real,
// sticky folder, else $topdir/.Trash-$uid.
QString TopDirectoryTrash(const QString &top, QString &reason) {
    const QString uid = QString::number(::getuid());
    const QString admin = top + QStringLiteral("/.Trash");
    struct stat st;
    // The shared .Trash must be a real folder with the sticky bit; lstat keeps a link from
    // passing. Its failure text is dropped, and the reason then comes from the .Trash-uid
    // fallback.
    if (StatPath(admin, st, false) && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const QString trash = admin + QLatin1Char('/') + uid;
        QString ignored;
        if (PrepareTrash(trash, ignored))
            return trash;
    }
    const QString own = top + QStringLiteral("/.Trash-") + uid;
    return PrepareTrash(own, reason) ? own : QString();
}

// Creates the info file under a name that neither info/ nor files/ holds yet, exclusively, so
// two programs trashing files of the same name at once never share an entry. Returns the name
// in the trash; empty (with the reason) when no info file could be written.
QString WriteInfoFile(const QString &trash, const QString &fileName, const QByteArray &info, QString &reason) {
    // The suffix starts at the last dot unless the name begins with one: "cat.jpg" tries cat.jpg,
    // cat.2.jpg, cat.3.jpg, and so on; "a.tar.gz" gives "a.tar.2.gz"; ".bashrc" gives ".bashrc.2".
    const QString dot = fileName.contains(QLatin1Char('.'), Qt::CaseSensitive) && !fileName.startsWith(QLatin1Char('.'))
                            ? fileName.mid(fileName.lastIndexOf(QLatin1Char('.')))
                            : QString();
    const QString stem = fileName.left(fileName.size() - dot.size());
    for (int n = 1; n < 10000; ++n) {
        const QString name = n == 1 ? fileName : QStringLiteral("%1.%2%3").arg(stem).arg(n).arg(dot);
        const QString infoPath = trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
        struct stat st;
        // A name already used in files/, even by a dangling link, is skipped before its info file
        // is tried.
        if (StatPath(trash + QStringLiteral("/files/") + name, st, false))
            continue;
        // O_EXCL makes creation fail with EEXIST when another process took the same name, and the
        // loop then moves on to the next number.
        const int fd = ::open(QFile::encodeName(infoPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            reason = QStringLiteral("%1 cannot be written (%2)").arg(infoPath, ErrnoText(errno));
            return QString();
        }
        const char *p = info.constData();
        qsizetype left = info.size();
        bool ok = true;
        // Loops over partial writes and retries after EINTR.
        while (left > 0) {
            const ssize_t w = ::write(fd, p, size_t(left));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            p += w;
            left -= w;
        }
        const int error = errno;
        if (::close(fd) != 0)
            ok = false;
        if (!ok) {
            ::unlink(QFile::encodeName(infoPath).constData());
            reason = QStringLiteral("%1 cannot be written (%2)").arg(infoPath, ErrnoText(error));
            return QString();
        }
        return name;
    }
    reason = QStringLiteral("the trash holds too many files named %1").arg(fileName);
    return QString();
}

} // namespace

QString HomeTrashFolder() {
    const QString data = RoamingAppDataPath();
    return data.isEmpty() ? QString() : data + QStringLiteral("/Trash");
}

TrashOutcome MoveToTrash(const QString &path) {
    TrashOutcome out;
    if (path.isEmpty()) {
        out.Reason = QStringLiteral("no file was named");
        return out;
    }
    const QFileInfo info(path);
    const QString absolute = info.absoluteFilePath();
    struct stat fileStat;
    // lstat lets a dangling link still be trashed.
    if (!StatPath(absolute, fileStat, false)) {
        out.Reason = QStringLiteral("%1 does not exist").arg(absolute);
        return out;
    }
    // The device of the folder the entry lives in decides the trash (a link is trashed itself).
    const QString folder = QFileInfo(absolute).absolutePath();
    struct stat folderStat;
    if (!StatPath(folder, folderStat)) {
        out.Reason = QStringLiteral("%1 cannot be read (%2)").arg(folder, ErrnoText(errno));
        return out;
    }

    QString trash;
    QString pathInInfo = absolute;
    const QString home = HomeTrashFolder();
    const QString dataHome = RoamingAppDataPath();
    // The data folder is created so it can be stat'ed for its device.
    if (!dataHome.isEmpty())
        QDir().mkpath(dataHome);
    struct stat dataStat;
    // The data folder's device, not the home trash's, is compared with the file's folder, because
    // the home trash may not exist yet.
    const bool onHomeDevice = !home.isEmpty() && StatPath(dataHome, dataStat) && dataStat.st_dev == folderStat.st_dev;
    if (onHomeDevice) {
        if (!PrepareTrash(home, out.Reason)) {
            out.Reason = QStringLiteral("the trash cannot be used: ") + out.Reason;
            return out;
        }
        trash = home;
    } else {
        const QString top = TopDirectory(folder, folderStat.st_dev);
        trash = TopDirectoryTrash(top, out.Reason);
        if (trash.isEmpty()) {
            out.Reason = QStringLiteral("the trash of %1 cannot be used: ").arg(top) + out.Reason;
            return out;
        }
        // Paths in a top-directory trash are relative to the top folder.
        pathInInfo = QDir(top).relativeFilePath(absolute);
    }

    // The path is percent-encoded except for '/'. The deletion date is local time without a zone.
    const QByteArray text = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(pathInInfo, "/") + "\nDeletionDate=" +
                            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toUtf8() +
                            "\n";
    const QString name = WriteInfoFile(trash, info.fileName(), text, out.Reason);
    if (name.isEmpty())
        return out;
    const QString infoPath = trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
    const QString target = trash + QStringLiteral("/files/") + name;
    // rename works only within one file system; choosing the trash by device keeps source and
    // target on the same device.
    if (::rename(QFile::encodeName(absolute).constData(), QFile::encodeName(target).constData()) != 0) {
        const int error = errno;
        ::unlink(QFile::encodeName(infoPath).constData());
        out.Reason = QStringLiteral("it cannot be moved into %1 (%2)").arg(trash, ErrnoText(error));
        return out;
    }
    out.Moved = true;
    out.TrashedPath = target;
    out.InfoPath = infoPath;
    return out;
}

} // namespace platform
