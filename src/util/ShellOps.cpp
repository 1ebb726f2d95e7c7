/*
 * Hands paths and URLs to the desktop, finds the default web browser by reading the freedesktop
 * mimeapps.list files and desktop entries itself, and locates the personal and temporary folders.
 * WebBrowserCommand tries three mime types; for each it walks the folders from MimeAppsFolders in
 * order. DefaultEntryFor and KeyFileValue read each list, FindDesktopEntry locates the named
 * entry, and ExpandExec turns its Exec line into a program and its arguments. OpenInWebBrowser
 * starts that command detached and otherwise falls back to ShellOpen, which lets pending events
 * run before handing its URL to QDesktopServices. SendToRecycleBin only forwards to
 * platform::MoveToTrash.
 */
#include "util/ShellOps.h"

#include "platform/Trash.h"

#include "util/gUtils.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Runs pending events only when an application object exists, so the shell calls also work before
// or without a QCoreApplication.
void ProcessPendingEvents() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}


// Gives the writable location only when it is an existing directory. An empty or missing path
// gives an empty string, which GetMyPicturesFolder takes as "try the next one".
QString ExistingStandardFolder(QStandardPaths::StandardLocation location) {
    const QString path = QStandardPaths::writableLocation(location);
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return QString();
    return path;
}

// Folders searched for mimeapps.list, most important first.
QStringList MimeAppsFolders() {
    QStringList folders;
    // The user's own config folder comes first, so a user's choice outranks the system-wide lists
    // that follow.
    folders << QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // When XDG_CONFIG_DIRS is unset, /etc/xdg is used as the only system config folder.
    const QString configDirs = qEnvironmentVariable("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    // SkipEmptyParts drops the empty entries that "::" or a trailing colon would give.
    folders << configDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // Each data folder's applications subfolder may also hold a mimeapps.list; these come last.
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << data + QStringLiteral("/applications");
    return folders;
}

// The value of a key in a group of a freedesktop key file (mimeapps.list, desktop entries);
// empty when the file, group or key is missing.
QString KeyFileValue(const QString &file, const QString &group, const QString &key) {
    QFile f(file);
    // A missing or unreadable file gives an empty value, the same as a missing group or key.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    const QString header = QLatin1Char('[') + group + QLatin1Char(']');
    const QString prefix = key + QLatin1Char('=');
    // Lines before the first header never match, because inGroup starts false.
    bool inGroup = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        // Each header line sets the flag anew, so the same key in a later group is not taken.
        if (line.startsWith(QLatin1Char('[')))
            inGroup = line == header;
        else if (inGroup && line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed();
    }
    return QString();
}

// The first desktop entry a mimeapps.list names as default for the type ("a.desktop;b.desktop;").
QString DefaultEntryFor(const QString &file, const QString &type) {
    // For "a.desktop;;b.desktop;" the split yields "a.desktop" and "b.desktop", and the first is
    // returned. An entry of only blanks is skipped.
    for (const QString &entry : KeyFileValue(file, QStringLiteral("Default Applications"), type)
                                    .split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!entry.trimmed().isEmpty())
            return entry.trimmed();
    return QString();
}

QString FindDesktopEntry(const QString &id) {
    // An id with a slash is refused, so the lookup stays inside the applications folders. The id
    // is joined to the folder as a plain file name.
    if (id.contains(QLatin1Char('/')))
        return QString();
    // Data folders are tried in the order Qt lists them, and the first existing file wins.
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString path = data + QStringLiteral("/applications/") + id;
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

// Splits an Exec line into words (double quotes group, backslash escapes inside them) and
// expands the field codes: %f %F %u %U become the URL, %% a percent sign, the others vanish.
QStringList ExpandExec(const QString &exec, const QString &url) {
    QStringList words;
    QString word;
    // quoted means inside double quotes. inWord means a word has begun, even an empty one like "".
    // urlPlaced means a field code took the URL, so it is not appended again.
    bool quoted = false, inWord = false, urlPlaced = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            // Inside quotes a backslash takes the next character as it is and "%%" gives one "%".
            // Other field codes inside quotes are kept literally.
            if (c == QLatin1Char('\\') && i + 1 < exec.size())
                word += exec[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            else if (c == QLatin1Char('%') && i + 1 < exec.size() && exec[i + 1] == QLatin1Char('%'))
                word += exec[++i];
            else
                word += c;
        } else if (c == QLatin1Char('"')) {
            // An opening quote starts a word even when nothing follows, so a pair of quotes yields
            // an empty argument.
            quoted = inWord = true;
        } else if (c.isSpace()) {
            // A run of blanks adds nothing, because inWord is already false after the first one.
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else if (c == QLatin1Char('%') && i + 1 < exec.size()) {
            const QChar code = exec[++i];
            inWord = true;
            if (code == QLatin1Char('%')) {
                word += code;
            } else if (QStringLiteral("fFuU").contains(code)) {
                word += url;
                urlPlaced = true;
            } else if (word.isEmpty() && (i + 1 >= exec.size() || exec[i + 1].isSpace())) {
                inWord = false;  // a code that stands alone leaves no empty argument
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    // When no code took the URL it becomes the last argument: "browser --new" gives ["browser",
    // "--new", url]. An empty Exec line gives an empty list with no URL.
    if (!words.isEmpty() && !urlPlaced)
        words << url;
    return words;
}

} // namespace

QUrl ShellOpenUrl(const QString &text) {
    // The scheme must have two or more characters. "c:/pics/a.png" parses with the one-letter
    // scheme "c", so it is treated as a local path.
    const QUrl url(text, QUrl::TolerantMode);
    if (url.isValid() && url.scheme().size() > 1)
        return url;
    // A relative path is made absolute against the current folder before it becomes a file: URL.
    return QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath());
}

void ShellOpen(const QString &pathOrUrl) {
    ProcessPendingEvents();
    // The result of openUrl is dropped, so a failure reaches no caller.
    QDesktopServices::openUrl(ShellOpenUrl(pathOrUrl));
}

QString ComposeMailText(const QString &recipient, const QString &subject, const QString &body) {
    // Nothing is percent-encoded. An "&" or "?" in the subject or body ends up in the query as it
    // is.
    return QStringLiteral("mailto:") + recipient + QStringLiteral("?subject=") + subject +
           QStringLiteral("&Body=") + body;
}

void ComposeMail(const QString &recipient, const QString &subject, const QString &body) {
    ShellOpen(ComposeMailText(recipient, subject, body));
}

QStringList WebBrowserCommand(const QString &url) {
    // Within each mime type, every folder is tried in MimeAppsFolders order before the next type
    // is tried.
    for (const char *type : {"x-scheme-handler/https", "x-scheme-handler/http", "text/html"}) {
        for (const QString &folder : MimeAppsFolders()) {
            const QString id = DefaultEntryFor(folder + QStringLiteral("/mimeapps.list"), QString::fromLatin1(type));
            if (id.isEmpty())
                continue;
            // An entry that cannot be found gives an empty path. KeyFileValue then cannot open it
            // and returns empty, so the search goes on with the next folder.
            const QString exec =
                KeyFileValue(FindDesktopEntry(id), QStringLiteral("Desktop Entry"), QStringLiteral("Exec"));
            if (!exec.isEmpty())
                return ExpandExec(exec, url);
        }
    }
    return {};
}

void OpenInWebBrowser(const QString &url) {
    ProcessPendingEvents();
    QStringList command = WebBrowserCommand(url);
    if (!command.isEmpty()) {
        // The first word is the program and the rest are its arguments. A failed detached start
        // falls through to ShellOpen, just as an empty command does, and pending events then run a
        // second time.
        const QString program = command.takeFirst();
        if (QProcess::startDetached(program, command))
            return;
    }
    ShellOpen(url);
}

QString GetMyPicturesFolder() {
    // The first of Pictures, Documents and Desktop that exists is used.
    for (auto location : {QStandardPaths::PicturesLocation, QStandardPaths::DocumentsLocation,
                          QStandardPaths::DesktopLocation}) {
        QString path = ExistingStandardFolder(location);
        if (!path.isEmpty()) {
            // Trailing slashes are stripped, but a lone "/" is kept as the root folder.
            while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
                path.chop(1);
            return path;
        }
    }
    return QString();
}

QString GetTempFolder() { return AddTrailingBackslash(QDir::tempPath()); }

bool SendToRecycleBin(const QString &path, QString *reason) {
    const platform::TrashOutcome outcome = platform::MoveToTrash(path);
    // reason is filled whether or not the move succeeded; a null pointer skips it.
    if (reason)
        *reason = outcome.Reason;
    return outcome.Moved;
}
