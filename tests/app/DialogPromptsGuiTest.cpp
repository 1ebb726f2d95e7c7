// The real dialogs behind the main window's prompts: each question reaches its dialog, and the
// dialog's answer comes back.

#include "app/UserPrompts.h"
#include "dialogs/MsgTypes.h"
#include "picture/PictureFormats.h"

#include "WallTestSupport.h"

#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

using namespace wall_test;

namespace {

// The bare window parents every dialog; it is declared before prompts, so it is built first and
// destroyed last.
class DialogPromptsTest : public orvanta::test::UserStateTest {
protected:
    QWidget window;
    DialogPrompts prompts{&window};
};

TEST_F(DialogPromptsTest, TheOpenDialogPreviewsTheProposedFileAndReturnsTheChoice) {
    const QString a = MakePicture(dirs.root() + "/a.png", 80, 60, Qt::blue);
    MakePicture(dirs.root() + "/b.png", 80, 60, Qt::green);
    bool previewed = false;
    QString title;
    // The handler runs on the next modal dialog; a failed ASSERT inside it leaves only the
    // handler, and the check after the call then fails.
    AnswerNextModal([&](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        ASSERT_NE(dialog, nullptr);
        title = dialog->objectName();
        auto *preview = w->findChild<QLabel *>("previewPane");
        ASSERT_NE(preview, nullptr);
        // The preview is filled only if the dialog loads the proposed file a.png before any answer
        // is given.
        previewed = !preview->pixmap().isNull();
        static_cast<QDialog *>(dialog)->accept();
    });
    // The arguments are the start folder, the proposed file name and the filter built from the
    // picture extensions, so the accepted dialog returns the proposed a.png.
    const QStringList chosen = prompts.ChoosePictures(
        {dirs.root(), "a.png", ToQtDialogFilter(BuildOpenDialogFilter(BuildPictureExtensions()))});
    EXPECT_EQ(title, "dlgOpenPicture");
    EXPECT_TRUE(previewed);
    EXPECT_EQ(chosen, QStringList{a});
}

TEST_F(DialogPromptsTest, MessagesReachTheirBoxes) {
    struct Case {
        const char *name;
        std::function<void()> ask;
        QMessageBox::Icon icon;
    };
    // Only the warning case writes yes, so one check after the loop covers that prompt's answer.
    bool yes = false;
    const Case cases[] = {
        {"plain", [&] { prompts.ShowPlainMessage("text"); }, QMessageBox::NoIcon},
        {"error", [&] { prompts.ShowErrorMessage("text"); }, QMessageBox::Critical},
        {"information", [&] { prompts.ShowInformation("text"); }, QMessageBox::Information},
        {"warning", [&] { yes = prompts.AskWarningYesNo("text"); }, QMessageBox::Warning},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QMessageBox::Icon shown = QMessageBox::NoIcon;
        QString text, caption;
        AnswerNextModal([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            ASSERT_NE(box, nullptr);
            shown = box->icon();
            text = box->text();
            caption = box->windowTitle();
            // The warning box is answered with Yes, which is why yes ends true; the other boxes
            // have no Yes and fall back to Ok.
            QAbstractButton *button = box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes) : box->button(QMessageBox::Ok);
            ASSERT_NE(button, nullptr);
            button->click();
        });
        c.ask();
        EXPECT_EQ(shown, c.icon);
        EXPECT_EQ(text, "text");
        // Every kind of box carries the same caption, whatever the prompt.
        EXPECT_EQ(caption, "Orvanta");
    }
    EXPECT_TRUE(yes);
}

TEST_F(DialogPromptsTest, TheMessageAndDeleteDialogsAnswerWithTheirBoxes) {
    AnswerNextModal([&](QWidget *w) {
        EXPECT_STREQ(w->metaObject()->className(), "TfrmMsg");
        // Ticking the box before closing checks that its state is returned beside the result.
        w->findChild<QCheckBox *>("chkShowAgain")->setChecked(true);
        static_cast<QDialog *>(w)->done(mrYes);
    });
    const MsgAnswer message = prompts.AskMessage({115, "Reload?", mbYes | mbNo, miQuestion, kRegKeyValues, "MsgX", "Orvanta"});
    EXPECT_EQ(message.result, mrYes);
    EXPECT_TRUE(message.doNotShowAgain);
    AnswerNextModal([&](QWidget *w) {
        EXPECT_STREQ(w->metaObject()->className(), "TfrmDelMsg");
        // Cancel is the answer chosen here, to see how a non-Yes answer comes back.
        static_cast<QDialog *>(w)->done(mrCancel);
    });
    const DelMsgAnswer del = prompts.AskDelete({true, dirs.root() + "/a.png", kRegKeyValues, "MsgY", "Confirm File Delete"});
    EXPECT_EQ(del.result, mrNo);  // anything but Yes is No
}

TEST_F(DialogPromptsTest, AboutCreditsAndOptionsAreTheRealDialogs) {
    struct Case { const char *name; std::function<void()> show; const char *className; };
    const Case cases[] = {
        {"about", [&] { prompts.ShowAbout(); }, "TfrmAbout"},
        {"credits", [&] { prompts.ShowCredits(); }, "TfrmCreditsTo"},
        {"options", [&] { prompts.EditOptions({}); }, "TfrmOptions"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString shownClass;
        // Each dialog is rejected so nothing is applied; only the class of the widget that was
        // shown is kept.
        AnswerNextModal([&](QWidget *w) {
            shownClass = QString::fromLatin1(w->metaObject()->className());
            static_cast<QDialog *>(w)->reject();
        });
        c.show();
        EXPECT_EQ(shownClass, c.className);
    }
}

} // namespace
