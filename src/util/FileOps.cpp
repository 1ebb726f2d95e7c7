/*
 * Copies a picture file to a chosen path, to a standard user folder, or through a save dialog,
 * reporting problems through the FilePrompts interface. Each public copy operation first checks
 * that the source is an existing non-folder file, then works out the target, then calls
 * ReplaceCopy. ReplaceCopy overwrites a file at the target but never a folder. The text builders
 * shape the messages, and PrepareSaveDialog fills the setup that SavePictureAs hands to the
 * chooser.
 */
#include "util/FileOps.h"

#include "util/ShellOps.h"
#include "util/gUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

bool SourceExists(const QString &source) {
    const QFileInfo info(source);
    // A folder or an empty path counts as missing, so a folder is never copied.
    return !source.isEmpty() && info.exists() && !info.isDir();
}

// Copies source to target, replacing a file of the target's name. A folder at the target
// is never removed: the copy fails instead.
bool ReplaceCopy(const QString &source, const QString &target) {
    const QFileInfo targetInfo(target);
    if (targetInfo.isDir())
        return false;
    // A file copied onto itself is already there. Removing the "old" target first would delete
    // the only copy, so this case never reaches the removal.
    const QFileInfo sourceInfo(source);
    // canonicalFilePath is empty for a path that does not exist, so the exists() test keeps two
    // missing paths from matching as the same file. The canonical form catches links or ".." paths
    // that reach the same file.
    if (sourceInfo.absoluteFilePath() == targetInfo.absoluteFilePath() ||
        (targetInfo.exists() && sourceInfo.canonicalFilePath() == targetInfo.canonicalFilePath()))
        return true;
    // QFile::copy will not overwrite an existing file, so the old one is removed first. isSymLink
    // catches a dangling link, for which exists() is false.
    if (targetInfo.exists() || targetInfo.isSymLink()) {
        if (!QFile::remove(target))
            return false;
    }
    return QFile::copy(source, target);
}

} // namespace

QString FormatSizeText(const QString &text) {
    // Only a blank text gives "Size: N/A"; any other text is kept untrimmed.
    return QStringLiteral("Size: ") + (text.trimmed().isEmpty() ? QStringLiteral("N/A") : text);
}

QString FileInUseErrorText(const QString &message, const QString &path) {
    QString name = ExtractFileName(path);
    const QString ext = ExtractFileExt(name);
    // Drops as many trailing characters as the extension has, so when ExtractFileExt gives ".jpg"
    // for "cat.jpg", the message reads "Cannot copy cat: It is being used...".
    name.chop(ext.size());
    // No space is added for an empty name, so the message then starts "Cannot copy: It is...".
    if (!name.isEmpty())
        name.prepend(QLatin1Char(' '));
    return message + name + QStringLiteral(": It is being used by another person or program.") +
           QStringLiteral("\r\n\r\n") +
           QStringLiteral("Close any programs that might be using the file and try again.");
}

QString TrashFailureText(const QString &path, const QString &reason) {
    return QStringLiteral("Cannot move %1 to the trash: %2.\r\n\r\nThe file was left where it is.")
        .arg(ExtractFileName(path), reason);
}

void ShowFileInUseError(const QString &message, const QString &path, FilePrompts &prompts) {
    prompts.ShowErrorMessage(FileInUseErrorText(message, path));
}

bool CopyPictureFile(const QString &source, const QString &target, FilePrompts &prompts) {
    if (!SourceExists(source)) {
        prompts.ShowPlainMessage(kSourceFileNotFound);
        return false;
    }
    // The failure message names the source, even when the fault lies at the target, such as a
    // folder there.
    if (!ReplaceCopy(source, target)) {
        ShowFileInUseError(QStringLiteral("Cannot copy"), source, prompts);
        return false;
    }
    return true;
}

QString SendTargetLabel(SendTarget target) {
    switch (target) {
    case SendTarget::Desktop: return QStringLiteral("Desktop");
    case SendTarget::MyDocuments: return QStringLiteral("My Documents");
    case SendTarget::MyPictures: return QStringLiteral("My Pictures");
    }
    // Reached only for a value outside the three enumerators.
    return QString();
}

QString SendTargetFolder(SendTarget target) {
    // Starts at Desktop so a value outside the switch still yields a location.
    QStandardPaths::StandardLocation location = QStandardPaths::DesktopLocation;
    switch (target) {
    case SendTarget::Desktop: location = QStandardPaths::DesktopLocation; break;
    case SendTarget::MyDocuments: location = QStandardPaths::DocumentsLocation; break;
    case SendTarget::MyPictures: location = QStandardPaths::PicturesLocation; break;
    }
    const QString folder = QStandardPaths::writableLocation(location);
    // Returns empty when the platform gives no writable location or the path is not an existing
    // folder.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return QString();
    return folder;
}

bool SendToFolder(const QString &source, SendTarget target, FilePrompts &prompts) {
    if (!SourceExists(source)) {
        prompts.ShowPlainMessage(kSourceFileNotFound);
        return false;
    }
    const QString folder = SendTargetFolder(target);
    if (folder.isEmpty()) {
        prompts.ShowErrorMessage(SendTargetLabel(target) + QStringLiteral(" folder not found!"));
        return false;
    }
    const QString destination = AddTrailingBackslash(folder) + ExtractFileName(source);
    const QFileInfo destInfo(destination);
    // isSymLink also covers a dangling link in the way. A No answer returns false with no further
    // message.
    if (destInfo.exists() || destInfo.isSymLink()) {
        const QString question = destination + QStringLiteral(" already exists.") +
                                 QStringLiteral("\r\n") + QStringLiteral("Do you want to replace it?");
        if (!prompts.AskWarningYesNo(question))
            return false;
    }
    if (!ReplaceCopy(source, destination)) {
        ShowFileInUseError(QStringLiteral("Cannot send"), source, prompts);
        return false;
    }
    return true;
}

SaveDialogSetup PrepareSaveDialog(const QString &source, const QString &lastFolder) {
    SaveDialogSetup s;
    // A blank remembered folder, or one that no longer exists, falls back to GetMyPicturesFolder.
    if (!lastFolder.trimmed().isEmpty() && QFileInfo(lastFolder).isDir())
        s.initialFolder = lastFolder;
    else
        s.initialFolder = GetMyPicturesFolder();
    s.fileName = ExtractFileName(source);
    // Drops the first character of the extension. When ExtractFileExt gives ".png" for
    // "photo.png", the fields become extension "png", filter "png image (*.png)|*.png" and
    // qtNameFilter "png image (*.png)".
    s.extension = ExtractFileExt(s.fileName).mid(1);
    s.defaultExtension = s.extension;
    const QString name = s.extension + QStringLiteral(" image (*.") + s.extension + QStringLiteral(")");
    s.filter = name + QStringLiteral("|*.") + s.extension;
    s.qtNameFilter = name;
    return s;
}

bool SavePictureAs(const QString &source, const SaveFolderMemory &memory, const SaveFileChooser &chooser,
                   FilePrompts &prompts) {
    if (!SourceExists(source)) {
        prompts.ShowPlainMessage(kSourceFileNotFound);
        return false;
    }
    // Both callbacks are optional: without read the dialog starts in the pictures folder, and
    // without chooser the call ends as a cancel.
    const SaveDialogSetup setup = PrepareSaveDialog(source, memory.read ? memory.read() : QString());
    const QString target = chooser ? chooser(setup) : QString();
    // An empty target ends the call quietly, with no message shown.
    if (target.isEmpty())
        return false;
    // The folder is remembered before the copy, so it is kept even if the copy then fails.
    if (memory.write)
        memory.write(AddTrailingBackslash(QFileInfo(target).absolutePath()));
    // CopyPictureFile checks the source again and reports its own errors.
    return CopyPictureFile(source, target, prompts);
}
