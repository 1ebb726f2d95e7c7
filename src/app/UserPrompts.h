#pragma once
// The one seam for everything that asks the user or hands something to the desktop: message
// boxes, the silenceable message and delete questions, the options dialog, the open, save and
// folder dialogs, About and Credits, and opening links, mails and files elsewhere. The main
// window gets one; the program gives it the real dialogs (DialogPrompts), tests their own.
//
// Only the asking is here: the rules around it (a silenced message answers at once, the
// answer's check box silences it) stay with ShowMsg and ShowDelMsg.

#include "dialogs/fmDelMsg.h"
#include "dialogs/fmMsg.h"
#include "dialogs/fmOptions.h"
#include "util/FileOps.h"

#include <QString>
#include <QStringList>

class QWidget;

// What the open dialog starts with.
struct OpenPicturesRequest {
    QString folder;        // the folder it shows
    QString selectedName;  // the file name it proposes (may be empty)
    QString filter;        // Qt's form: "Name (*.a *.b);;..."
};

class UserPrompts : public FilePrompts {
public:
    // FilePrompts: the plain and error boxes and the Yes/No warning, all captioned "Orvanta".
    virtual void ShowInformation(const QString &text) = 0;
    // The message dialog and the delete question themselves.
    virtual MsgAnswer AskMessage(const MsgRequest &request) = 0;
    virtual DelMsgAnswer AskDelete(const DelMsgRequest &request) = 0;
    // The options dialog; apply runs whenever it applies settings. mrOk or mrCancel.
    virtual int EditOptions(TfrmOptions::SetUpCallback apply) = 0;
    // The chosen files in the dialog's order; empty when cancelled.
    virtual QStringList ChoosePictures(const OpenPicturesRequest &request) = 0;
    virtual QString ChooseFolder(const QString &startFolder) = 0;
    virtual QString ChooseSaveFile(const SaveDialogSetup &setup) = 0;
    // A link, a mailto text or a file, to the desktop's handler for it; a URL to the web browser.
    virtual void OpenExternally(const QString &pathOrUrl) = 0;
    virtual void OpenInWebBrowser(const QString &url) = 0;
    virtual void ShowAbout() = 0;
    virtual void ShowCredits() = 0;
};

// The real dialogs, parented to the window.
class DialogPrompts : public UserPrompts {
public:
    explicit DialogPrompts(QWidget *parent) : parent_(parent) {}
    void ShowPlainMessage(const QString &text) override;
    void ShowErrorMessage(const QString &text) override;
    bool AskWarningYesNo(const QString &text) override;
    void ShowInformation(const QString &text) override;
    MsgAnswer AskMessage(const MsgRequest &request) override;
    DelMsgAnswer AskDelete(const DelMsgRequest &request) override;
    int EditOptions(TfrmOptions::SetUpCallback apply) override;
    QStringList ChoosePictures(const OpenPicturesRequest &request) override;
    QString ChooseFolder(const QString &startFolder) override;
    QString ChooseSaveFile(const SaveDialogSetup &setup) override;
    void OpenExternally(const QString &pathOrUrl) override;
    void OpenInWebBrowser(const QString &url) override;
    void ShowAbout() override;
    void ShowCredits() override;

private:
    QWidget *parent_;
};
