#pragma once
// Shared pieces of the main-window tests: a main window with its frame clock stopped (tests
// step the frame update by hand), picture fixtures, and waiting with the event loop running.

#include "app/fmMain.h"
#include "app/UserPrompts.h"
#include "dialogs/fmMsg.h"
#include "dialogs/StdMessages.h"
#include "dialogs/fmOptions.h"
#include "scene/GLGeomObjects.h"
#include "scene/GLHUDObjects.h"
#include "scene/GLCadencer.h"
#include "scene/GLMaterial.h"
#include "scene/GLObjects.h"
#include "scene/GLScene.h"
#include "settings/gRegistry.h"
#include "settings/gVars.h"
#include "settings/Options.h"

#include "TestEnv.h"

#include <QCoreApplication>
#include <QTimer>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <memory>

namespace wall_test {

template <class F> bool WaitFor(F cond, int timeoutMs = 20000) { return orvanta::test::WaitUntil(cond, timeoutMs); }

// A picture file of one colour (or two halves: left and right colours), written by Qt.
inline QString MakePicture(const QString &path, int w, int h, QColor left, QColor right = QColor(),
                           const char *format = nullptr) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(left);
    if (right.isValid()) {
        QPainter p(&image);
        p.fillRect(w / 2, 0, w - w / 2, h, right);
    }
    EXPECT_TRUE(image.save(path, format)) << path.toStdString();
    return path;
}

// Answers the next modal window once it is shown (polled, since the window opens inside the
// call under test). The timer stops after the answer or after 20 s.
inline void AnswerNextModal(std::function<void(QWidget *)> answer) {
    auto *timer = new QTimer;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, started, answer] {
        QWidget *w = QApplication::activeModalWidget();
        if (w && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            answer(w);
        } else if (started->elapsed() > 20000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// The user as the tests play it: every question and message is recorded and answered with the
// answer set for its kind; dialogs that a test wants to drive for real get a function.
class TestPrompts : public UserPrompts {
public:
    // What was shown, in order.
    QStringList plain, errors, information;
    QList<std::pair<StdMessageKind, QString>> boxes;  // the plain, error and warning boxes together
    QList<QPair<QString, bool>> warnings;  // the text and the answer given
    QList<MsgRequest> messages;
    QList<DelMsgRequest> deleteQuestions;
    QStringList opened, browserOpened;
    QList<OpenPicturesRequest> openRequests;
    QList<SaveDialogSetup> saveRequests;
    int aboutShown = 0, creditsShown = 0;

    // The answers.
    int messageAnswer = mrOk;
    bool messageTicked = false;
    int deleteAnswer = mrYes;
    bool deleteTicked = false;
    int warningAnswer = mrNo;
    QStringList chosenPictures;
    QString chosenFolder, chosenSaveFile;
    // Drives the options dialog (created with everything it does on creation); its value is the
    // result. Without one the dialog is cancelled at once.
    std::function<int(TfrmOptions &)> driveOptions;

    void ShowPlainMessage(const QString &text) override {
        plain << text;
        boxes.append({StdMessageKind::Plain, text});
    }
    void ShowErrorMessage(const QString &text) override {
        errors << text;
        boxes.append({StdMessageKind::Error, text});
    }
    bool AskWarningYesNo(const QString &text) override {
        warnings.append({text, warningAnswer == mrYes});
        boxes.append({StdMessageKind::WarningYesNo, text});
        return warningAnswer == mrYes;
    }
    void ShowInformation(const QString &text) override { information << text; }
    MsgAnswer AskMessage(const MsgRequest &request) override {
        messages.append(request);
        return MsgAnswer{messageAnswer, messageTicked};
    }
    DelMsgAnswer AskDelete(const DelMsgRequest &request) override {
        deleteQuestions.append(request);
        return DelMsgAnswer{deleteAnswer, deleteTicked};
    }
    int EditOptions(TfrmOptions::SetUpCallback apply) override {
        ++optionsShown;
        return ShowOptions(nullptr, std::move(apply), [this](TfrmOptions &dialog) {
            return driveOptions ? driveOptions(dialog) : int(mrCancel);
        });
    }
    QStringList ChoosePictures(const OpenPicturesRequest &request) override {
        openRequests.append(request);
        return chosenPictures;
    }
    QString ChooseFolder(const QString &) override { return chosenFolder; }
    QString ChooseSaveFile(const SaveDialogSetup &setup) override {
        saveRequests.append(setup);
        return chosenSaveFile;
    }
    void OpenExternally(const QString &pathOrUrl) override { opened << pathOrUrl; }
    void OpenInWebBrowser(const QString &url) override { browserOpened << url; }
    void ShowAbout() override { ++aboutShown; }
    void ShowCredits() override { ++creditsShown; }

    int optionsShown = 0;
};

class WallTest : public orvanta::test::UserStateTest {
protected:
    void SetUp() override {
        gVars = TVars();
        SettingsList.clear();
        frm = std::make_unique<TfrmMain>(&prompts);
        frm->GLCadencer1->SetEnabled(false);
        ASSERT_TRUE(WaitFor([&] { return frm->LoadFromParamsCalls() == 1 && !frm->LoadRunning(); }));
    }
    void TearDown() override {
        frm.reset();
        gVars = TVars();
    }

    TGLDummyCube *Holder(int i) const { return static_cast<TGLDummyCube *>(frm->GLDummyColumns->GetChild(i)); }
    TGLPlane *Plane(int i) const { return static_cast<TGLPlane *>(Holder(i)->GetChild(0)); }
    QString Pic(const QString &name, int w = 64, int h = 48, QColor c = Qt::red) {
        return MakePicture(dirs.root() + "/" + name, w, h, c);
    }
    void Step(double dt, int times = 1) {
        for (int i = 0; i < times; ++i)
            frm->GLCadencer1Progress(dt, 0);
    }
    // Waits until every load has ended (pictures go on the wall from the event loop).
    bool Loaded(int timeoutMs = 20000) { return WaitFor([&] { return !frm->LoadRunning(); }, timeoutMs); }
    // AddPic, and the picture on the wall.
    void AddPic(const QString &path) {
        frm->AddPic(path);
        EXPECT_TRUE(Loaded());
    }
    // Writes the hand-off key as a start with these arguments would.
    void StoreParams(const QStringList &args) {
        RegDeleteKey(kRegKeyParams);
        if (args.isEmpty())
            return;
        RegWriteString(kRegKeyParams, "Count", QString::number(args.size()));
        for (int i = 0; i < args.size(); ++i)
            RegWriteString(kRegKeyParams, QString("F%1").arg(i + 1), args[i]);
    }

    TestPrompts prompts;
    std::unique_ptr<TfrmMain> frm;
};

} // namespace wall_test
