/*
 * Tests the save-as, send-to-folder, file URL and standard message box helpers. Modal Qt dialogs
 * are answered by handlers given to WhenModal before the call that opens them. File operations
 * report through RecordingPrompts, which keeps each prompt and answers No, so the tests can check
 * the exact wording and order of what a user would be asked. SPMemory routes the remembered save
 * folder through the registry value "SP", so a test can seed it beforehand and read it back
 * afterwards.
 */
#include "dialogs/SaveSendDialogs.h"
#include "dialogs/StdMessages.h"

#include "settings/gRegistry.h"

#include "DialogTestSupport.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace {

using orvanta::test::WhenModal;

// Creates the parent folders first, so nested paths such as "pics/beach.JPG" inside the temp dir
// can be written.
void WriteFile(const QString &path, const QByteArray &data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray ReadFile(const QString &path) {
    QFile f(path);
    // An unreadable file gives "<missing>", so a failed comparison shows plainly that the file is
    // absent.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The message boxes a file operation asks for, recorded and answered No.
class RecordingPrompts : public FilePrompts {
public:
    // Each entry pairs a kind letter ('p' plain, 'e' error, 'w' warning) with its text, in the
    // order the prompts were asked.
    std::vector<std::pair<char, QString>> shown;
    void ShowPlainMessage(const QString &text) override { shown.emplace_back('p', text); }
    void ShowErrorMessage(const QString &text) override { shown.emplace_back('e', text); }
    bool AskWarningYesNo(const QString &text) override {
        shown.emplace_back('w', text);
        // Declining every warning means an overwrite question always leaves the existing
        // destination untouched.
        return false;
    }
};

// The last save's folder as the main window keeps it: "SP" in the registry.
SaveFolderMemory SPMemory() {
    // Reader and writer share one registry value, so a folder stored by a save can be read back
    // with RegReadString.
    return {[] { return RegReadString(kRegKeyValues, "SP"); },
            [](const QString &folder) { RegWriteString(kRegKeyValues, "SP", folder); }};
}

class SaveSendTest : public orvanta::test::UserStateTest {
protected:
    orvanta::test::TempDir tmp;
};

TEST_F(SaveSendTest, SaveDialogIsSetUpAndItsChoiceIsCopied) {
    const QString src = tmp.file("pics/beach.JPG");
    WriteFile(src, "sand");
    const QString out = tmp.file("out");
    QDir().mkpath(out);
    RegWriteString(kRegKeyValues, "SP", out + "/");
    // The handler is registered before SavePictureAs runs, so it can inspect and accept the file
    // dialog that call opens.
    WhenModal([&](QWidget *w) {
        auto *dlg = qobject_cast<QFileDialog *>(w);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->objectName(), "dlgSavePicture");
        EXPECT_EQ(dlg->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dlg->directory().absolutePath(), out);
        EXPECT_EQ(dlg->nameFilters(), QStringList{"JPG image (*.JPG)"});
        EXPECT_EQ(dlg->defaultSuffix(), "JPG");
        EXPECT_FALSE(dlg->testOption(QFileDialog::DontConfirmOverwrite));
        auto *name = dlg->findChild<QLineEdit *>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), "beach.JPG");
        // With the default suffix "JPG", the name "copy" is saved as out + "/copy.JPG", which is
        // checked below.
        name->setText("copy");  // the default extension is added
        QMetaObject::invokeMethod(dlg, "accept");
    });
    RecordingPrompts prompts;
    EXPECT_TRUE(SavePictureAs(
        src, SPMemory(), [](const SaveDialogSetup &setup) { return ChooseSaveFile(setup, nullptr); }, prompts));
    EXPECT_EQ(ReadFile(out + "/copy.JPG"), "sand");
    // Saving into the remembered folder writes it back unchanged, trailing slash included.
    EXPECT_EQ(RegReadString(kRegKeyValues, "SP"), out + "/");
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(SaveSendTest, FileOperationsAskThroughTheirPrompts) {
    RecordingPrompts prompts;
    // The source is missing, so the plain "source file not found" prompt is recorded and the
    // chooser's "x" is never used.
    EXPECT_FALSE(SavePictureAs(tmp.file("missing.jpg"), SPMemory(), [](const SaveDialogSetup &) { return QString("x"); },
                               prompts));
    const QString src = tmp.file("beach.jpg");
    WriteFile(src, "new");
    const QString dest = dirs.home() + "/Pictures/beach.jpg";
    WriteFile(dest, "old");
    // The destination already exists, and the warning is answered No, so the send returns false
    // and "old" stays.
    EXPECT_FALSE(SendToFolder(src, SendTarget::MyPictures, prompts));
    EXPECT_EQ(ReadFile(dest), "old");
    ShowFileInUseError("Cannot delete", src, prompts);
    ASSERT_EQ(prompts.shown.size(), 3u);
    EXPECT_EQ(prompts.shown[0].first, 'p');
    EXPECT_EQ(prompts.shown[0].second, "Cannot execute action, source file not found!");
    EXPECT_EQ(prompts.shown[1].first, 'w');
    EXPECT_EQ(prompts.shown[1].second, dest + " already exists.\r\nDo you want to replace it?");
    EXPECT_EQ(prompts.shown[2].first, 'e');
    // Only the prefix is checked: the file is named without its extension, as "beach".
    EXPECT_TRUE(prompts.shown[2].second.startsWith("Cannot delete beach: It is being used by another person or program.\r\n\r\n"));
}

TEST_F(SaveSendTest, PictureFileUrlsAreEncodedAndMissingFilesAreTold) {
    RecordingPrompts prompts;
    const QString src = tmp.file("my beach.jpg");
    WriteFile(src, "x");
    // Spaces are percent-encoded while "/" is kept, so ".../my beach.jpg" becomes
    // ".../my%20beach.jpg".
    EXPECT_EQ(PictureFileUrl(src, prompts), "file://" + QString(QUrl::toPercentEncoding(src, "/")));
    EXPECT_EQ(PictureFileUrl(tmp.file("gone.jpg"), prompts), "");
    EXPECT_EQ(PictureFileUrl(tmp.path(), prompts), "");  // a folder is no picture file
    // The existing file raises no prompt; the missing file and the folder raise one each.
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[0].second, kSourceFileNotFound);
}

TEST_F(SaveSendTest, RealMessageBoxes) {
    // Each case gives the message kind, the expected icon, the button to press and the expected
    // return code.
    struct C { StdMessageKind kind; QMessageBox::Icon icon; QMessageBox::StandardButton press; int result; };
    for (const C &c : {C{StdMessageKind::Plain, QMessageBox::NoIcon, QMessageBox::Ok, mrOk},
                       C{StdMessageKind::Error, QMessageBox::Critical, QMessageBox::Ok, mrOk},
                       C{StdMessageKind::WarningYesNo, QMessageBox::Warning, QMessageBox::Yes, mrYes},
                       C{StdMessageKind::WarningYesNo, QMessageBox::Warning, QMessageBox::No, mrNo}}) {
        WhenModal([c](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->icon(), c.icon);
            EXPECT_EQ(box->windowTitle(), "Orvanta");
            // The "\r\n" passed in is shown as "\n".
            EXPECT_EQ(box->text(), "line one\nline two");
            box->button(c.press)->click();
        });
        EXPECT_EQ(ShowStdMessage(c.kind, "line one\r\nline two"), c.result);
    }
}

} // namespace
