/*
 * Implements the real dialog side of the prompt seam. Each DialogPrompts method either forwards to
 * a shared dialog helper with the stored parent widget or builds a Qt dialog itself. parent_ is
 * the only state, and every dialog here is modal to it. The picture-open dialog is the only one
 * built here in full, with a preview pane that follows the current file.
 */
#include "app/UserPrompts.h"

#include "app/ProgramEntry.h"
#include "dialogs/SaveSendDialogs.h"
#include "dialogs/StdMessages.h"
#include "dialogs/fmAbout.h"
#include "dialogs/fmCreditsTo.h"
#include "util/ShellOps.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>

void DialogPrompts::ShowPlainMessage(const QString &text) { ShowStdMessage(StdMessageKind::Plain, text, parent_); }

void DialogPrompts::ShowErrorMessage(const QString &text) { ShowStdMessage(StdMessageKind::Error, text, parent_); }

bool DialogPrompts::AskWarningYesNo(const QString &text) {
    // Only a Yes answer counts; any other result of the dialog, closing it included, reads as No.
    return ShowStdMessage(StdMessageKind::WarningYesNo, text, parent_) == mrYes;
}

void DialogPrompts::ShowInformation(const QString &text) {
    QMessageBox::information(parent_, QStringLiteral("Orvanta"), text, QMessageBox::Ok);
}

MsgAnswer DialogPrompts::AskMessage(const MsgRequest &request) { return RunMsgDialog(request); }

DelMsgAnswer DialogPrompts::AskDelete(const DelMsgRequest &request) { return RunDelMsgDialog(request); }

int DialogPrompts::EditOptions(TfrmOptions::SetUpCallback apply) {
    // The two empty arguments stay at their defaults. Links clicked inside the options dialog go
    // through the virtual OpenExternally, so a subclass that overrides it sees them too.
    return ShowOptions(parent_, std::move(apply), {}, {}, [this](const QString &link) { OpenExternally(link); });
}

QStringList DialogPrompts::ChoosePictures(const OpenPicturesRequest &request) {
    QFileDialog dialog(parent_, QStringLiteral("Open"), request.folder, request.filter);
    dialog.setObjectName(QStringLiteral("dlgOpenPicture"));
    // The preview pane below is added to the dialog's QGridLayout, which Qt's own widget dialog
    // provides. When the cast finds no grid, the pane is simply left out.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDefaultSuffix(QStringLiteral("jpg"));
    dialog.setSizeGripEnabled(true);
    if (!request.selectedName.isEmpty())
        dialog.selectFile(request.selectedName);
    // Preview pane: the picture under the cursor, scaled to fit.
    auto *preview = new QLabel(&dialog);
    preview->setObjectName(QStringLiteral("previewPane"));
    preview->setFixedSize(200, 200);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameShape(QFrame::StyledPanel);
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
        grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
    auto showPreview = [preview](const QString &path) {
        QPixmap pixmap;
        // Folders, missing files, undecodable data and files of 64 MiB or more (64 << 20 bytes)
        // all show the text instead of a picture.
        if (QFileInfo(path).isFile() && QFileInfo(path).size() < (64 << 20) && pixmap.load(path))
            preview->setPixmap(pixmap.scaled(preview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        else
            preview->setText(QStringLiteral("No preview"));
    };
    // The label is the connection's context and is owned by the dialog, so the connection ends
    // when the dialog does.
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, showPreview);
    // The file selected when the dialog opens is shown too (the dialog reports changes only).
    showPreview(request.selectedName.isEmpty() ? QString() : QDir(request.folder).filePath(request.selectedName));
    QCoreApplication::processEvents();
    // Cancelling gives an empty list, as the interface promises.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString DialogPrompts::ChooseFolder(const QString &startFolder) {
    return QFileDialog::getExistingDirectory(parent_, QStringLiteral("Browse Folder"), startFolder);
}

QString DialogPrompts::ChooseSaveFile(const SaveDialogSetup &setup) { return ::ChooseSaveFile(setup, parent_); }

void DialogPrompts::OpenExternally(const QString &pathOrUrl) { ShellOpen(pathOrUrl); }

void DialogPrompts::OpenInWebBrowser(const QString &url) { ::OpenInWebBrowser(url); }

void DialogPrompts::ShowAbout() {
    ::ShowAbout(ProgramFolder, AppDataFolder, parent_, [this](const QString &link) { OpenExternally(link); });
}

void DialogPrompts::ShowCredits() {
    ::ShowCredits(parent_, [this](const QString &link) { OpenExternally(link); });
}
