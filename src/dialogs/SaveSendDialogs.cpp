/*
 * Runs Qt's own save dialog from a SaveDialogSetup and turns a picture's source path into a file
 * URL. ChooseSaveFile returns the first chosen path, or an empty string on cancel. PictureFileUrl
 * reports a missing source, or one that is a folder, through the prompts and returns empty.
 */
#include "dialogs/SaveSendDialogs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

QString ChooseSaveFile(const SaveDialogSetup &setup, QWidget *parent) {
    QFileDialog dlgSavePicture(parent);
    dlgSavePicture.setObjectName(QStringLiteral("dlgSavePicture"));
    dlgSavePicture.setAcceptMode(QFileDialog::AcceptSave);
    dlgSavePicture.setFileMode(QFileDialog::AnyFile);
    // Overwrite confirmation stays on, so choosing an existing file asks first.
    dlgSavePicture.setOption(QFileDialog::DontConfirmOverwrite, false);
    dlgSavePicture.setOption(QFileDialog::DontUseNativeDialog, true);
    dlgSavePicture.setSizeGripEnabled(true);
    dlgSavePicture.setNameFilter(setup.qtNameFilter);
    // The suffix is added when the typed name has none.
    dlgSavePicture.setDefaultSuffix(setup.defaultExtension);
    if (!setup.initialFolder.isEmpty())
        dlgSavePicture.setDirectory(setup.initialFolder);
    dlgSavePicture.selectFile(setup.fileName);
    QCoreApplication::processEvents();
    if (dlgSavePicture.exec() != QDialog::Accepted)
        return QString();
    const QStringList chosen = dlgSavePicture.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.front();
}

QString PictureFileUrl(const QString &source, FilePrompts &prompts) {
    const QFileInfo info(source);
    // A folder counts as not found, like an empty or missing path.
    if (source.isEmpty() || !info.exists() || info.isDir()) {
        prompts.ShowPlainMessage(kSourceFileNotFound);
        return QString();
    }
    return QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded);
}
