// The commands of the main window's context menu, driven in the real window: options with the
// reload question and re-layout, delete into the trash and for good, save and send, the menu's
// enabling and captions, the links, and the picture tools.

#include "RealInput.h"
#include "WallTestSupport.h"

#include "app/WallGeometry.h"
#include "dialogs/StdMessages.h"
#include "dialogs/fmAbout.h"
#include "dialogs/fmCreditsTo.h"
#include "dialogs/fmDelMsg.h"
#include "dialogs/fmOptions.h"
#include "platform/KeyState.h"
#include "scene/GLSceneViewer.h"
#include "scene/GLTexture.h"
#include "util/Links.h"
#include "util/ShellOps.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace wall_test;

namespace {

// An action's text holds the caption and the shortcut label, separated by a tab. For "Tile\tT",
// Caption gives "Tile" and ShortcutLabel gives "T".
QString Caption(const QAction *a) { return a->text().section('\t', 0, 0); }
QString ShortcutLabel(const QAction *a) { return a->text().section('\t', 1); }

// Makes a file or folder impossible to change even for root (the immutable flag), so a
// deletion fails whoever runs the test. False when the file system has no such flag.
bool SetImmutable(const QString &path, bool on) {
    // Opened read-only: the flag ioctls work on a read-only descriptor, whether it refers to a
    // file or a folder.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    // The current flags are read first and only the immutable bit is changed, so the other
    // attribute bits are written back as they were.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        // Setting the flag needs root privileges, and the call also fails on file systems without
        // the flag. Either way false comes back.
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

class Commands : public WallTest {
protected:
    void SetUp() override {
        WallTest::SetUp();
        // No is the default answer to message questions, so a reload question that a test does not
        // set up is declined.
        prompts.messageAnswer = mrNo;
        // Every progress text the window reports is kept; ReloadCount counts reloads from them.
        frm->ProgressObserver = [this](const QString &text) { progress.append(text); };
    }
    void TearDown() override {
        // The immutable flag is cleared before the base teardown, because otherwise the files
        // could not be removed, not even by root.
        for (const QString &p : immutable)
            SetImmutable(p, false);
        // The key state is reset so that a key still held at the end of one test does not carry
        // over into the next.
        platform::KeyState::Reset();
        WallTest::TearDown();
    }

    // Runs OpenOptions with the dialog driven by `drive`, which ends it (OK, Cancel, ...), and
    // waits for a reload it may start.
    void OpenOptionsWith(std::function<void(TfrmOptions &)> drive) {
        int shown = 0;
        // The hook stands in for the modal run. It counts the showings, lets drive click a button,
        // and returns the dialog's result as the outcome.
        prompts.driveOptions = [&](TfrmOptions &dialog) {
            ++shown;
            drive(dialog);
            return dialog.result();
        };
        frm->OpenOptions();
        // Cleared right away, because the lambda captures shown and drive from this call's frame.
        prompts.driveOptions = nullptr;
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(Loaded());
    }
    template <class W> static W *Control(TfrmOptions &d, const char *key) {
        // A wrong key records a failure that names the key, before the caller uses the null
        // pointer.
        auto *w = qobject_cast<W *>(d.OptionControl(QString::fromLatin1(key)));
        EXPECT_NE(w, nullptr) << key;
        return w;
    }
    // Counts the progress texts that contain "Loading picture 1/"; the tests use this count as the
    // number of reloads.
    int ReloadCount() const { return int(progress.filter(QStringLiteral("Loading picture 1/")).size()); }
    // The freedesktop trash under the test's data folder: files/ gets the moved file and info/ its
    // .trashinfo record.
    QString TrashFiles() const { return dirs.data() + "/Trash/files/"; }
    QString TrashInfo() const { return dirs.data() + "/Trash/info/"; }
    TGLLibMaterial *MaterialOf(int i) const {
        return frm->GLMatLib1->FindLibMaterial(Plane(i)->Material().LibMaterialName());
    }
    // A folder of its own with picture files of these names.
    QString Folder(const QString &name, const QStringList &files) {
        const QString folder = dirs.root() + "/" + name;
        QDir().mkpath(folder);
        for (const QString &f : files)
            MakePicture(folder + "/" + f, 40, 30, Qt::green);
        // Returned with a trailing "/", so callers append bare file names.
        return folder + "/";
    }
    // A file no one can delete or replace (and its folder read-only), restored at the end.
    bool Protect(const QString &file) {
        // Leaving the folder readable and enterable only makes it impossible for a non-root user
        // to remove or replace any file in it.
        QFile::setPermissions(QFileInfo(file).path(), QFile::ReadOwner | QFile::ExeOwner);
        // Root ignores folder permissions, so for root the file also gets the immutable flag. The
        // file is recorded so TearDown can clear the flag.
        if (::geteuid() != 0)
            return true;  // the read-only folder is enough
        if (!SetImmutable(file, true))
            return false;
        immutable.append(file);
        return true;
    }

    // References into the prompts stub, so a test sets answers and reads recorded requests through
    // short names.
    int &msgAnswer = prompts.messageAnswer;
    int &stdAnswer = prompts.warningAnswer;
    int &delAnswer = prompts.deleteAnswer;
    QList<MsgRequest> &questions = prompts.messages;
    QList<std::pair<StdMessageKind, QString>> &boxes = prompts.boxes;
    QList<DelMsgRequest> &deleteQuestions = prompts.deleteQuestions;
    QStringList &opened = prompts.opened;
    QStringList progress;
    QStringList immutable;
};

// --- options ---------------------------------------------------------------------------------

TEST_F(Commands, OptionsOkWithNothingChangedStoresNothingAndAsksNothing) {
    AddPic(Pic("a.png"));
    OpenOptionsWith([](TfrmOptions &d) { d.btnOkClick(); });
    // OK with nothing changed leaves SettingsList empty and writes no settings file.
    EXPECT_TRUE(SettingsList.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(StoredSettingsFile()));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(ReloadCount(), 0);
}

TEST_F(Commands, TrackBarMovedAndBackEnablesApplyButAsksNothing) {
    AddPic(Pic("a.png"));
    OpenOptionsWith([](TfrmOptions &d) {
        QSlider *brightness = Control<QSlider>(d, "trkPicturesBrightness");
        brightness->setValue(80);
        // The slider ends at its old value, yet Apply is enabled. OK then stores the list, but no
        // quality setting changed, so no reload is asked.
        brightness->setValue(60);
        EXPECT_TRUE(d.btnApply()->isEnabled());
        d.btnOkClick();
    });
    EXPECT_FALSE(SettingsList.isEmpty());  // OK with Apply enabled stores the list
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(ReloadCount(), 0);
}

TEST_F(Commands, ApplyThenCancelKeepsTheOptionsAndStillAsksToReload) {
    AddPic(Pic("a.png"));
    AddPic(Pic("b.png"));
    const uint8_t before = gVars.cmbDefaultFilter;
    msgAnswer = mrYes;
    OpenOptionsWith([](TfrmOptions &d) {
        QComboBox *filter = Control<QComboBox>(d, "cmbDefaultFilter");
        // Switching between index 0 and 1 makes the filter differ from its old value, whichever it
        // was.
        filter->setCurrentIndex(filter->currentIndex() == 0 ? 1 : 0);
        // Apply stores the change at once and disables itself. Cancel afterwards keeps what Apply
        // stored, and the reload question still comes when the dialog closes.
        d.btnApplyClick();
        EXPECT_FALSE(d.btnApply()->isEnabled());
        d.btnCancelClick();
    });
    EXPECT_NE(gVars.cmbDefaultFilter, before);
    EXPECT_FALSE(FindOptionValue("cmbDefaultFilter").isEmpty());
    ASSERT_EQ(questions.size(), 1);
    const MsgRequest &q = questions[0];
    // The question records its box height, buttons, icon, and the registry key and value name that
    // can silence it.
    EXPECT_EQ(q.clientHeight, 115);
    EXPECT_EQ(q.message, "You have change the picture quality settings. Do you want to reload picture(s) now?");
    EXPECT_EQ(q.buttons, mbYes | mbNo);
    EXPECT_EQ(q.icon, miQuestion);
    EXPECT_EQ(q.key, kRegKeyValues);
    EXPECT_EQ(q.valueName, "MsgReloadPictures");
    EXPECT_EQ(q.caption, "Orvanta");
    EXPECT_EQ(ReloadCount(), 1);  // Yes reloads
    EXPECT_EQ(frm->PictureCount(), 2);
}

TEST_F(Commands, SuppressedReloadQuestionAnswersYes) {
    AddPic(Pic("a.png"));
    RegWriteString(kRegKeyValues, "MsgReloadPictures", "no thanks");  // any content silences it
    OpenOptionsWith([](TfrmOptions &d) {
        Control<QSlider>(d, "trkPictureGamma")->setValue(70);
        d.btnOkClick();
    });
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(ReloadCount(), 1);
    // The silencing value is read but left as it was written.
    EXPECT_EQ(RegReadString(kRegKeyValues, "MsgReloadPictures"), "no thanks");
}

TEST_F(Commands, ChangedColumnsRelayAndFrameTheWallEvenWhenTheAnswerIsNo) {
    for (int i = 0; i < 7; ++i)
        AddPic(Pic(QString("c%1.png").arg(i)));
    frm->SelectObjectByChild(3);
    // No declines the reload, but the new column count is applied anyway.
    msgAnswer = mrNo;
    OpenOptionsWith([](TfrmOptions &d) {
        Control<QSpinBox>(d, "spnPicturesColumns")->setValue(2);
        Control<QSlider>(d, "trkPicturesBrightness")->setValue(30);
        d.btnOkClick();
    });
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(ReloadCount(), 0);
    // With 2 columns, GridSlot(i, 2) gives each of the seven holders its expected place on the
    // grid.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(std::make_pair(Holder(i)->Position().X(), Holder(i)->Position().Y()), GridSlot(i, 2)) << i;
    // The view frames the whole wall, and the selection marker follows the selected holder 3 to
    // its new row.
    EXPECT_EQ(frm->Nav().FramedNode, frm->GLDummyExtens);
    EXPECT_FLOAT_EQ(frm->GLSelection->Position().Y(), Holder(3)->Position().Y());
}

TEST_F(Commands, OptionsOnAnEmptyWallAskNothingAndF4OpensThem) {
    int shown = 0;
    // Set by hand because F4 opens the options through the key handler rather than through
    // OpenOptionsWith.
    prompts.driveOptions = [&](TfrmOptions &d) {
        ++shown;
        Control<QSlider>(d, "trkPicturesBrightness")->setValue(20);
        d.btnOkClick();
        return d.result();
    };
    frm->FormKeyUp(Qt::Key_F4, {});
    EXPECT_EQ(shown, 1);
    // With no pictures there is nothing to reload, so the brightness is stored with no question.
    EXPECT_EQ(gVars.trkPicturesBrightness, 20);
    EXPECT_TRUE(questions.isEmpty());
}

// --- delete ----------------------------------------------------------------------------------

TEST_F(Commands, DeleteIntoTheTrashMovesTheFileAndSelectsTheNeighbour) {
    const QString folder = Folder("trash", {"a.png", "b.png", "c.png"});
    for (const char *f : {"a.png", "b.png", "c.png"})
        AddPic(folder + f);
    frm->SelectObjectByChild(1);
    // Delete with the trash option on asks the recycle-bin question, with its own suppression
    // value and caption.
    frm->FormKeyUp(Qt::Key_Delete, {});
    ASSERT_EQ(deleteQuestions.size(), 1);
    EXPECT_TRUE(deleteQuestions[0].recycleBin);
    EXPECT_EQ(deleteQuestions[0].path, folder + "b.png");
    EXPECT_EQ(deleteQuestions[0].key, kRegKeyValues);
    EXPECT_EQ(deleteQuestions[0].valueName, "MsgRecycleWarning");
    EXPECT_EQ(deleteQuestions[0].caption, "Confirm File Delete");
    EXPECT_FALSE(QFileInfo::exists(folder + "b.png"));
    EXPECT_TRUE(QFileInfo::exists(TrashFiles() + "b.png"));
    EXPECT_TRUE(QFileInfo::exists(TrashInfo() + "b.png.trashinfo"));
    ASSERT_EQ(frm->PictureCount(), 2);
    // After the removal, holder 1 is the former c.png, so the neighbour after the deleted picture
    // is selected and framed.
    EXPECT_EQ(frm->SelectedDummyName, Holder(1)->Name());
    EXPECT_EQ(Holder(1)->Hint(), folder + "c.png");
    EXPECT_EQ(frm->Nav().FramedNode, Holder(1));
}

TEST_F(Commands, ShiftDeletesForGoodAndTheNewLastPictureIsSelected) {
    const QString folder = Folder("good", {"a.png", "b.png", "c.png"});
    for (const char *f : {"a.png", "b.png", "c.png"})
        AddPic(folder + f);
    frm->SelectObjectByChild(2);
    {
        // Shift is held for this block: the deletion becomes permanent (MsgDeleteWarning), and
        // nothing appears in the trash.
        orvanta::test::HeldKey shift("Shift_L", Qt::ShiftModifier);
        frm->DeletePicture();
        ASSERT_TRUE(Loaded());
    }
    ASSERT_EQ(deleteQuestions.size(), 1);
    EXPECT_FALSE(deleteQuestions[0].recycleBin);
    EXPECT_EQ(deleteQuestions[0].valueName, "MsgDeleteWarning");
    EXPECT_FALSE(QFileInfo::exists(folder + "c.png"));
    EXPECT_FALSE(QFileInfo::exists(TrashFiles() + "c.png"));
    ASSERT_EQ(frm->PictureCount(), 2);
    // Deleting index 2, the last picture, selects the new last one, index 1.
    EXPECT_EQ(frm->SelectedDummyName, Holder(1)->Name());
}

// Shift held at the right click and released inside the menu: the Delete key pressed later
// must move the file to the trash. Real keys and clicks through the X server: a Shift release
// that only the menu sees must not leave a Shift behind.
TEST_F(Commands, ShiftReleasedInsideTheMenuDoesNotDeleteForGood) {
    const QString folder = Folder("menu", {"a.png", "b.png"});
    AddPic(folder + "a.png");
    AddPic(folder + "b.png");
    frm->SelectObjectByChild(1);
    frm->show();
    frm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
    const QPoint centre = frm->GLSceneViewer1->mapToGlobal(frm->GLSceneViewer1->rect().center());
    // The pointer is put on the view's centre, so the right click lands on the 3D view and opens
    // its menu.
    ASSERT_TRUE(orvanta::test::XdoTool({"mousemove", "--sync", QString::number(centre.x()), QString::number(centre.y())}));
    {
        orvanta::test::HeldKey shift("Shift_L", Qt::ShiftModifier);
        ASSERT_TRUE(orvanta::test::XdoTool({"click", "3"}));
        ASSERT_TRUE(WaitFor([&] { return frm->PopupMenu1->isVisible(); }, 5000));
        // Shift goes up while the menu has the keyboard, so only the menu sees the release.
        shift.Release();
    }
    ASSERT_TRUE(orvanta::test::XdoTool({"key", "Escape"}));
    ASSERT_TRUE(WaitFor([&] { return !frm->PopupMenu1->isVisible(); }, 5000));
    // Escape has closed the menu, so this Delete reaches the window. The question must be the
    // trash one, which shows that no Shift was left behind.
    ASSERT_TRUE(orvanta::test::XdoTool({"key", "Delete"}));
    ASSERT_TRUE(WaitFor([&] { return !deleteQuestions.isEmpty(); }, 5000));
    EXPECT_TRUE(deleteQuestions[0].recycleBin);
    EXPECT_EQ(deleteQuestions[0].valueName, "MsgRecycleWarning");
    EXPECT_FALSE(QFileInfo::exists(folder + "b.png"));
    EXPECT_TRUE(QFileInfo::exists(TrashFiles() + "b.png"));
}

TEST_F(Commands, TheAnswerAndTheSuppressionDecide) {
    const QString folder = Folder("ask", {"a.png", "b.png"});
    AddPic(folder + "a.png");
    AddPic(folder + "b.png");
    frm->SelectObjectByChild(0);
    // No keeps both the file and the picture.
    delAnswer = mrNo;
    frm->DeletePicture();
    ASSERT_TRUE(Loaded());
    EXPECT_TRUE(QFileInfo::exists(folder + "a.png"));
    EXPECT_EQ(frm->PictureCount(), 2);
    // Silenced: Yes without a question, even though the last answer was No.
    RegWriteString(kRegKeyValues, "MsgRecycleWarning", "T");
    frm->DeletePicture();
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(deleteQuestions.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(folder + "a.png"));
    EXPECT_TRUE(QFileInfo::exists(TrashFiles() + "a.png"));
    EXPECT_EQ(frm->PictureCount(), 1);
    // The other way still asks.
    gVars.chkDeleteToRecycleBin = false;
    frm->SelectObjectByChild(0);
    frm->DeletePicture();
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(deleteQuestions.size(), 2);
    EXPECT_EQ(deleteQuestions[1].valueName, "MsgDeleteWarning");
}

TEST_F(Commands, DeletingTheOnlyPictureLoadsTheNextFileOfItsFolder) {
    const QString folder = Folder("only", {"a.png", "b.png", "c.png"});
    AddPic(folder + "b.png");
    frm->SelectObjectByChild(0);
    frm->DeletePicture();  // b -> the next one, c
    ASSERT_TRUE(Loaded());
    ASSERT_EQ(frm->PictureCount(), 1);
    EXPECT_EQ(Holder(0)->Hint(), folder + "c.png");
    EXPECT_EQ(frm->SelectedDummyName, Holder(0)->Name());
    frm->DeletePicture();  // c was the folder's last -> the one before it, a
    ASSERT_TRUE(Loaded());
    ASSERT_EQ(frm->PictureCount(), 1);
    EXPECT_EQ(Holder(0)->Hint(), folder + "a.png");
    frm->DeletePicture();  // the folder's only picture: the wall stays empty
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(frm->PictureCount(), 0);
    EXPECT_TRUE(frm->SelectedDummyName.isEmpty());
    // Every file of the folder has been deleted, so no next picture is left to load.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

TEST_F(Commands, AMissingFileIsReportedAndTheWallStays) {
    const QString path = Pic("gone.png");
    AddPic(path);
    frm->SelectObjectByChild(0);
    QFile::remove(path);
    // The file vanished after it was added, so the delete shows only the plain not-found box and
    // asks nothing.
    frm->DeletePicture();
    ASSERT_TRUE(Loaded());
    EXPECT_TRUE(deleteQuestions.isEmpty());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].first, StdMessageKind::Plain);
    EXPECT_EQ(boxes[0].second, "Cannot execute action, source file not found!");
    EXPECT_EQ(frm->PictureCount(), 1);
    // With nothing selected nothing happens at all.
    frm->ResetSelection();
    frm->DeletePicture();
    ASSERT_TRUE(Loaded());
    // With nothing selected, DeletePicture shows no box at all.
    EXPECT_EQ(boxes.size(), 1);
}

TEST_F(Commands, AFileThatCannotBeDeletedStaysOnDiskAndOnTheWall) {
    const QString folder = Folder("locked", {"beach.png"});
    AddPic(folder + "beach.png");
    frm->SelectObjectByChild(0);
    // After Protect, deletion fails for any user, root included.
    ASSERT_TRUE(Protect(folder + "beach.png"));
    const QString expected = "Cannot delete beach: It is being used by another person or program.\r\n\r\n"
                             "Close any programs that might be using the file and try again.";
    // Both ways are tried on the same file. A permanent delete reports the in-use text with the
    // name without extension ("beach"). The trash way reports the full name ("beach.png") and a
    // reason that depends on the system, so only the start and end of that text are checked.
    for (bool toTrash : {false, true}) {
        boxes.clear();
        gVars.chkDeleteToRecycleBin = toTrash;
        frm->DeletePicture();
        ASSERT_TRUE(Loaded());
        ASSERT_EQ(boxes.size(), 1) << toTrash;
        EXPECT_EQ(boxes[0].first, StdMessageKind::Error);
        if (toTrash) {
            // A failed move to the trash says so; it is no deletion.
            EXPECT_TRUE(boxes[0].second.startsWith("Cannot move beach.png to the trash: ")) << boxes[0].second.toStdString();
            EXPECT_TRUE(boxes[0].second.endsWith(".\r\n\r\nThe file was left where it is."));
        } else {
            EXPECT_EQ(boxes[0].second, expected);
        }
        EXPECT_TRUE(QFileInfo::exists(folder + "beach.png"));
        EXPECT_EQ(frm->PictureCount(), 1);
        EXPECT_EQ(frm->SelectedDummyName, Holder(0)->Name());
    }
    // Write permission is given back so the folder can be cleaned up; TearDown clears any
    // immutable flag.
    QFile::setPermissions(dirs.root() + "/locked", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// --- save and send ---------------------------------------------------------------------------

TEST_F(Commands, SavePictureAsCopiesThroughTheSaveDialogAndRemembersTheFolder) {
    const QString source = Pic("beach.png");
    AddPic(source);
    frm->SelectObjectByChild(0);
    const QString target = dirs.root() + "/saved/copy.png";
    QDir().mkpath(dirs.root() + "/saved");
    // The save-dialog stub returns this file, as if the user had chosen it.
    prompts.chosenSaveFile = target;
    frm->mniCopyTo->trigger();
    ASSERT_EQ(prompts.saveRequests.size(), 1);
    EXPECT_EQ(prompts.saveRequests[0].fileName, "beach.png");
    ASSERT_TRUE(QFileInfo::exists(target));
    EXPECT_EQ(QFileInfo(target).size(), QFileInfo(source).size());
    // The remembered folder is stored under "SP" with a trailing "/".
    EXPECT_EQ(RegReadString(kRegKeyValues, "SP"), dirs.root() + "/saved/");
}

TEST_F(Commands, SendToDesktopAsksBeforeReplacingAndNoKeepsBothFiles) {
    const QString source = Pic("beach.png", 64, 48, Qt::red);
    AddPic(source);
    frm->SelectObjectByChild(0);
    const QString desktop = dirs.home() + "/Desktop";
    QDir().mkpath(desktop);
    // A smaller 10 x 10 picture already sits on the Desktop, so a replacement shows in the file
    // size.
    MakePicture(desktop + "/beach.png", 10, 10, Qt::blue);
    const qint64 before = QFileInfo(desktop + "/beach.png").size();
    // No to the warning leaves the existing file as it was; Yes then replaces it with a copy of
    // the source.
    stdAnswer = mrNo;
    frm->mniDesktop->trigger();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].first, StdMessageKind::WarningYesNo);
    EXPECT_EQ(boxes[0].second, desktop + "/beach.png already exists.\r\nDo you want to replace it?");
    EXPECT_EQ(QFileInfo(desktop + "/beach.png").size(), before);
    stdAnswer = mrYes;
    frm->mniDesktop->trigger();
    EXPECT_EQ(QFileInfo(desktop + "/beach.png").size(), QFileInfo(source).size());
    // My Pictures: a plain copy into the folder.
    QDir().mkpath(dirs.home() + "/Pictures");
    // Pictures holds no file of that name, so the copy is made without any question.
    frm->mniMyPictures->trigger();
    EXPECT_TRUE(QFileInfo::exists(dirs.home() + "/Pictures/beach.png"));
}

TEST_F(Commands, FileCommandsOnAMissingSourceOnlySayTheFileIsGone) {
    const QString source = Pic("gone.png");
    AddPic(source);
    frm->SelectObjectByChild(0);
    QFile::remove(source);
    QDir().mkpath(dirs.home() + "/Documents");
    // Save, send to My Documents, web browser and mail each show only the not-found box.
    for (QAction *a : {frm->mniCopyTo, frm->mniMyDocuments, frm->mniWebBrowser, frm->mniMailRecipient}) {
        boxes.clear();
        a->trigger();
        ASSERT_EQ(boxes.size(), 1) << a->objectName().toStdString();
        EXPECT_EQ(boxes[0].second, "Cannot execute action, source file not found!");
    }
    EXPECT_TRUE(opened.isEmpty());
    // Nothing was handed to the desktop, and the Documents folder stays empty.
    EXPECT_TRUE(QDir(dirs.home() + "/Documents").isEmpty());
}

TEST_F(Commands, WebBrowserAndMailRecipientHandTheFileToTheDesktop) {
    const QString source = Pic("beach.png");
    AddPic(source);
    frm->SelectObjectByChild(0);
    frm->mniWebBrowser->trigger();
    frm->mniMailRecipient->trigger();
    // The browser gets the picture's file: URL. Mail gets a mailto with the file name as subject
    // and that URL as body, unescaped.
    EXPECT_EQ(prompts.browserOpened, QStringList{QUrl::fromLocalFile(source).toString()});
    EXPECT_EQ(opened, QStringList{"mailto:?subject=beach.png&Body=" + QUrl::fromLocalFile(source).toString()});
    // Nothing selected: nothing happens.
    frm->ResetSelection();
    frm->mniWebBrowser->trigger();
    frm->mniMailRecipient->trigger();
    frm->mniDesktop->trigger();
    // With no selection the three commands do nothing: no browser, no mail and no box.
    EXPECT_EQ(prompts.browserOpened.size(), 1);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(boxes.isEmpty());
    // A file that went away meanwhile: the source-not-found message, nothing handed on.
    frm->SelectObjectByChild(0);
    QFile::remove(source);
    frm->mniWebBrowser->trigger();
    frm->mniMailRecipient->trigger();
    // Both commands put the not-found text among the plain messages, and the browser count stays
    // at one.
    EXPECT_EQ(prompts.plain, QStringList({kSourceFileNotFound, kSourceFileNotFound}));
    EXPECT_EQ(prompts.browserOpened.size(), 1);
}

// --- the menu --------------------------------------------------------------------------------

TEST_F(Commands, MenuEnablingFollowsTheSelection) {
    // For each action: whether it is enabled with no selection, with a loaded picture selected,
    // and with the "Cannot load" placeholder selected.
    struct Row { QAction *action; bool noSelection, onePicture, placeholder; };
    AddPic(Pic("one.png"));
    const std::vector<Row> rows = {
        {frm->mniRemovePicture, false, true, true},
        {frm->mniDelete, false, true, true},
        {frm->mniCopyTo, false, true, true},
        {frm->mniSendTo->menuAction(), false, true, true},
        {frm->mniRotate, false, true, false},
        {frm->mniMirror, false, true, false},
        {frm->mniTile, false, true, false},
        {frm->mniRemoveAllPictures, false, false, true},
        {frm->mniOptions, true, true, true},
        {frm->mniBrowsePicture, true, true, true},
    };
    frm->ResetSelection();
    frm->PopupMenu1Popup();
    for (const Row &r : rows)
        EXPECT_EQ(r.action->isEnabled(), r.noSelection) << "no selection: " << r.action->objectName().toStdString();
    EXPECT_EQ(Caption(frm->mniTile), "Tile");
    frm->SelectObjectByChild(0);
    frm->PopupMenu1Popup();
    for (const Row &r : rows)
        EXPECT_EQ(r.action->isEnabled(), r.onePicture) << "one picture: " << r.action->objectName().toStdString();
    // Only a loaded picture gets the tile count (5 by default) in the caption; otherwise the
    // caption is plain "Tile".
    EXPECT_EQ(Caption(frm->mniTile), QString::fromUtf8("Tile 5×5"));
    // An undecodable file shows the "Cannot load" placeholder (Tag 1).
    QFile bad(dirs.root() + "/bad.png");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture at all");
    bad.close();
    AddPic(bad.fileName());
    ASSERT_EQ(Holder(1)->Tag(), 1);
    frm->SelectObjectByChild(1);
    frm->PopupMenu1Popup();
    for (const Row &r : rows)
        EXPECT_EQ(r.action->isEnabled(), r.placeholder) << "placeholder: " << r.action->objectName().toStdString();
    EXPECT_EQ(Caption(frm->mniTile), "Tile");
    // The Set as Wallpaper submenu is hidden.
    EXPECT_FALSE(frm->mniSetasWallpaper->menuAction()->isVisible());
}

TEST_F(Commands, MenuShowsTheKeysButOnlyTheWindowActsOnThem) {
    const std::vector<std::pair<QAction *, QKeySequence>> keys = {
        {frm->mniBrowsePicture, QKeySequence(Qt::Key_F3)}, {frm->mniNext, QKeySequence(Qt::Key_Space)},
        {frm->mniPrevious, QKeySequence(Qt::Key_Backspace)}, {frm->mniStartSlideShow, QKeySequence(Qt::Key_F11)},
        {frm->mniZoomAll, QKeySequence(Qt::KeypadModifier | Qt::Key_Asterisk)},
        {frm->mniFullScreen, QKeySequence(Qt::ALT | Qt::Key_Return)}, {frm->mniRotate, QKeySequence(Qt::Key_R)},
        {frm->mniMirror, QKeySequence(Qt::Key_M)}, {frm->mniTile, QKeySequence(Qt::Key_T)},
        {frm->mniDelete, QKeySequence(Qt::Key_Delete)}, {frm->mniProgramHelp, QKeySequence(Qt::Key_F1)},
        {frm->mniOptions, QKeySequence(Qt::Key_F4)}, {frm->mniExit, QKeySequence(Qt::Key_Escape)}};
    for (const auto &[action, seq] : keys) {
        // Each label shows the key in the platform's native text, but the action itself has no
        // shortcut, so the window's key handler acts on the keys and the menu never does.
        EXPECT_EQ(ShortcutLabel(action), seq.toString(QKeySequence::NativeText)) << action->objectName().toStdString();
        EXPECT_TRUE(action->shortcut().isEmpty());
    }
    // Default actions of the menu and of its Tools, Send To and More submenus.
    EXPECT_EQ(frm->PopupMenu1->defaultAction(), frm->mniBrowsePicture);
    EXPECT_EQ(frm->mniTools->defaultAction(), frm->mniRotate);
    EXPECT_EQ(frm->mniSendTo->defaultAction(), frm->mniDesktop);
    EXPECT_EQ(frm->mniMore->defaultAction(), frm->mniGetMoreProducts);

    // R released once in the view turns the picture once.
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    AddPic(Pic("r.png"));
    frm->SelectObjectByChild(0);
    frm->GLSceneViewer1->setFocus();
    QTest::keyClick(frm->GLSceneViewer1, Qt::Key_R);
    // One R click in the view turns the up vector from (0, 1) to (-1, 0), exactly one quarter
    // turn.
    EXPECT_FLOAT_EQ(Plane(0)->Up().X(), -1);
    EXPECT_FLOAT_EQ(Plane(0)->Up().Y(), 0);
    // Escape in the open menu closes the menu, not the window.
    frm->PopupMenu1->popup(frm->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(WaitFor([&] { return frm->PopupMenu1->isVisible(); }, 5000));
    QTest::keyClick(frm->PopupMenu1, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return !frm->PopupMenu1->isVisible(); }, 5000));
    // Escape went to the open menu and closed only the menu; the window is still shown.
    EXPECT_TRUE(frm->isVisible());
}

TEST_F(Commands, LinksOpenTheirPagesOfTheProductSite) {
    const std::vector<std::pair<QAction *, const char *>> links = {
        {frm->mniProgramHelp, kPathProgramHelp}, {frm->mniFAQ, kPathFaq},
        {frm->mniHomepage, kPathHomePage}, {frm->mniCheckforUpdate, kPathHomePage},
        {frm->mniGetMoreProducts, kPathMoreProducts}, {frm->mniRegisterToNewsletter, kPathNewsletter},
        {frm->mniSellTamsorelProducts, kPathAffiliate}};
    for (const auto &[action, path] : links) {
        opened.clear();
        action->trigger();
        ASSERT_EQ(opened.size(), 1) << action->objectName().toStdString();
        // Each link opens ProductSiteLink for its page path exactly once; the update check reuses
        // the home page.
        EXPECT_EQ(opened[0], ProductSiteLink(path));
    }
    opened.clear();
    frm->mniTellaFriendSendEmail->trigger();
    ASSERT_EQ(opened.size(), 1);
    // The tell-a-friend mail has no recipient, so the text starts "mailto:?subject=".
    EXPECT_EQ(opened[0], "mailto:?subject=Orvanta...&Body=" + ProductSiteLink(kPathHomePage));
    opened.clear();
    frm->FormKeyUp(Qt::Key_F1, {});
    EXPECT_EQ(opened, QStringList{ProductSiteLink(kPathProgramHelp)});
}

TEST_F(Commands, AboutAndCreditsOpenFromTheMenu) {
    frm->mniAbout->trigger();
    frm->mniCreditsTo->trigger();
    EXPECT_EQ(prompts.aboutShown, 1);
    EXPECT_EQ(prompts.creditsShown, 1);
}

// --- picture tools ---------------------------------------------------------------------------

TEST_F(Commands, TileTogglesWithTheCountOfItsTimeAndTouchesNoOtherPicture) {
    AddPic(Pic("a.png"));
    AddPic(Pic("b.png"));
    frm->SelectObjectByChild(0);
    EXPECT_EQ(frm->TileCaption(), QString::fromUtf8("Tile 5×5"));
    // The first tile uses the current count of 5 and wraps on both axes. The caption then offers
    // "Tile 1×1" to undo it.
    frm->TilePicture();
    EXPECT_FLOAT_EQ(MaterialOf(0)->TextureScale().X(), 5);
    EXPECT_FLOAT_EQ(MaterialOf(0)->TextureScale().Y(), 5);
    EXPECT_EQ(MaterialOf(0)->Material().Texture().TextureWrap(), twBoth);
    EXPECT_EQ(frm->TileCaption(), QString::fromUtf8("Tile 1×1"));
    // Changing the option while tiled does not retile the picture. It affects the next tiling, as
    // the caption "Tile 3×3" after untiling shows.
    gVars.spnPictureTile = 3;  // changed while tiled: the picture keeps 5 x 5
    EXPECT_FLOAT_EQ(MaterialOf(0)->TextureScale().X(), 5);
    frm->TilePicture();
    EXPECT_FLOAT_EQ(MaterialOf(0)->TextureScale().X(), 1);
    EXPECT_FLOAT_EQ(MaterialOf(0)->TextureScale().Y(), 1);
    EXPECT_EQ(MaterialOf(0)->Material().Texture().TextureWrap(), twNone);
    EXPECT_EQ(frm->TileCaption(), QString::fromUtf8("Tile 3×3"));
    frm->FormKeyUp(Qt::Key_T, {});
    // The T key tiles again, now with the new count of 3.
    EXPECT_FLOAT_EQ(MaterialOf(0)->TextureScale().X(), 3);
    // The other picture is untouched throughout.
    EXPECT_FLOAT_EQ(MaterialOf(1)->TextureScale().X(), 1);
    EXPECT_EQ(MaterialOf(1)->Material().Texture().TextureWrap(), twNone);
    // The second picture's texture matrix was never touched.
    EXPECT_TRUE(MaterialOf(1)->TextureMatrixIsIdentity());
}

TEST_F(Commands, RotateFourTimesAndMirrorTwiceReturnToTheStart) {
    AddPic(Pic("a.png"));
    AddPic(Pic("b.png"));
    frm->SelectObjectByChild(1);
    // Each quarter turn moves the up vector from (0, 1) to (-1, 0), then (0, -1), (1, 0), and back
    // to (0, 1).
    const float ups[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    for (const auto &up : ups) {
        frm->RotatePictue();
        EXPECT_FLOAT_EQ(Plane(1)->Up().X(), up[0]);
        EXPECT_FLOAT_EQ(Plane(1)->Up().Y(), up[1]);
    }
    frm->MirrorPicture();
    // Mirror flips the X scale to -1, and a second mirror flips it back to 1.
    EXPECT_FLOAT_EQ(Plane(1)->Scale().X(), -1);
    frm->MirrorPicture();
    EXPECT_FLOAT_EQ(Plane(1)->Scale().X(), 1);
    // The other picture keeps its upright, unmirrored state.
    EXPECT_FLOAT_EQ(Plane(0)->Up().Y(), 1);
    EXPECT_FLOAT_EQ(Plane(0)->Scale().X(), 1);
    EXPECT_FLOAT_EQ(MaterialOf(1)->TextureScale().X(), 1);  // the tools leave tiling alone
}

TEST_F(Commands, ToolsDoNothingOnTheCannotLoadPlaceholderOrWithoutSelection) {
    QFile bad(dirs.root() + "/bad.jpg");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("\xFF\xD8 broken");
    bad.close();
    AddPic(bad.fileName());
    // The broken file becomes the placeholder (Tag 1). Both with it selected and with nothing
    // selected, the three tools leave it unchanged.
    ASSERT_EQ(Holder(0)->Tag(), 1);
    for (int selected : {0, -1}) {
        if (selected < 0)
            frm->ResetSelection();
        else
            frm->SelectObjectByChild(selected);
        frm->RotatePictue();
        frm->MirrorPicture();
        frm->TilePicture();
        EXPECT_FLOAT_EQ(Plane(0)->Up().Y(), 1);
        EXPECT_FLOAT_EQ(Plane(0)->Scale().X(), 1);
        EXPECT_FLOAT_EQ(MaterialOf(0)->TextureScale().X(), 1);
        // The caption stays plain "Tile" because the placeholder is never tiled.
        EXPECT_EQ(frm->TileCaption(), "Tile");
    }
}

// What the camera sees after the tools: left half red, right half blue.
TEST_F(Commands, RotatedAndMirroredPicturesAreDrawnThatWay) {
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    AddPic(MakePicture(dirs.root() + "/halves.png", 200, 200, Qt::red, Qt::blue));
    frm->SelectObjectByChild(0);
    frm->Inquadra(Holder(0), true);
    frm->CalculateSceneScale();
    // The picture is framed and the scene stepped before the first grab.
    Step(0.05, 300);
    // The HUD logo is hidden so that it cannot cover the sampled pixels.
    frm->GLHUDTextLogo->SetVisible(false);
    auto shot = [&] {
        frm->GLSceneViewer1->Repaint();
        return frm->GLSceneViewer1->grabFramebuffer();
    };
    auto isRed = [](QColor c) { return c.red() > 200 && c.blue() < 60; };
    auto isBlue = [](QColor c) { return c.blue() > 200 && c.red() < 60; };
    QImage s = shot();
    // Samples are taken d, an eighth of the view's height, away from the centre, on each side.
    int cx = s.width() / 2, cy = s.height() / 2, d = s.height() / 8;
    EXPECT_TRUE(isRed(s.pixelColor(cx - d, cy)));
    // A quarter turn clockwise: the left half goes to the top.
    frm->RotatePictue();
    s = shot();
    EXPECT_TRUE(isRed(s.pixelColor(cx, cy - d))) << s.pixelColor(cx, cy - d).name().toStdString();
    EXPECT_TRUE(isBlue(s.pixelColor(cx, cy + d))) << s.pixelColor(cx, cy + d).name().toStdString();
    // Three more turns complete a full turn, so only the mirror takes effect: blue on the left,
    // red on the right.
    for (int i = 0; i < 3; ++i)
        frm->RotatePictue();
    frm->MirrorPicture();
    s = shot();
    EXPECT_TRUE(isBlue(s.pixelColor(cx - d, cy))) << s.pixelColor(cx - d, cy).name().toStdString();
    EXPECT_TRUE(isRed(s.pixelColor(cx + d, cy))) << s.pixelColor(cx + d, cy).name().toStdString();
    // Tiled 5 x 5: the colours alternate across the plane.
    frm->MirrorPicture();
    frm->TilePicture();
    s = shot();
    // The tiled frame is also written to a file under /tmp.
    s.save("/tmp/orvanta-tiled-test.png");
    int changes = 0;
    // Along the 6d-pixel row, the tiles' alternating red and blue halves give several changes of
    // colour; at least four are required.
    bool wasRed = isRed(s.pixelColor(cx - 3 * d, cy));
    for (int x = cx - 3 * d; x <= cx + 3 * d; ++x) {
        const bool red = isRed(s.pixelColor(x, cy));
        changes += red != wasRed;
        wasRed = red;
    }
    EXPECT_GE(changes, 4);
}

} // namespace
