// Where pictures come from: the command line, drops, folders; Esc during a load; the rendered
// wall itself.

#include "RealInput.h"
#include "WallTestSupport.h"

#include "platform/KeyState.h"
#include "scene/GLCamera.h"
#include "scene/GLHUDObjects.h"
#include "scene/GLSceneViewer.h"

#include <QDir>
#include <QFile>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QWindow>

using namespace wall_test;
using platform::KeyState;

namespace {

class Sources : public WallTest {
protected:
    void TearDown() override {
        KeyState::Reset();
        WallTest::TearDown();
    }
};

TEST_F(Sources, CommandLineFilesWithoutCtrlKeepTheLastWithCtrlAddAll) {
    const QString a = Pic("a.png"), b = Pic("b.png");
    StoreParams({a, b});
    frm->LoadFromParams();
    ASSERT_TRUE(Loaded());
    ASSERT_EQ(frm->PictureCount(), 1);
    EXPECT_EQ(Holder(0)->Hint(), b);
    EXPECT_EQ(frm->SelectedDummyName, Holder(0)->Name());
    EXPECT_EQ(RegReadString(kRegKeyValues, "CP"), dirs.root() + "/");
    {
        orvanta::test::HeldKey ctrl("Control_L", Qt::ControlModifier);
        frm->LoadFromParams();
        ASSERT_TRUE(Loaded());
    }
    EXPECT_EQ(frm->PictureCount(), 3);
    EXPECT_EQ(frm->SelectedDummyName, Holder(2)->Name());
}

// Drags reach the view the way Qt delivers a drag from another program: to the window, which
// hands it to the child under the pointer that takes drops.
class Drops : public WallTest {
protected:
    void SetUp() override {
        WallTest::SetUp();
        frm->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    }
    // Drags the URLs over the window point and drops them there; whether the enter, the move
    // and the drop were accepted.
    struct Answers { bool enter, move, drop; };
    Answers Drag(const QList<QUrl> &urls, QPoint at, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction) {
        QMimeData data;
        data.setUrls(urls);
        QWindow *window = frm->windowHandle();
        QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window, &enter);
        QDragMoveEvent move(at, actions, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window, &move);
        QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window, &drop);
        EXPECT_TRUE(!drop.isAccepted() || drop.dropAction() == Qt::CopyAction);
        return {enter.isAccepted(), move.isAccepted(), drop.isAccepted()};
    }
    QPoint ViewCentre() const { return frm->GLSceneViewer1->geometry().center(); }
};

TEST_F(Drops, FilesAndFoldersDraggedOntoTheViewLandOnTheWall) {
    const QString a = Pic("a.png");
    QDir().mkpath(dirs.root() + "/more");
    MakePicture(dirs.root() + "/more/b.png", 8, 8, Qt::blue);
    MakePicture(dirs.root() + "/more/c.png", 8, 8, Qt::green);
    const Answers answers = Drag({QUrl::fromLocalFile(a), QUrl::fromLocalFile(dirs.root() + "/more")}, ViewCentre());
    EXPECT_TRUE(answers.enter);
    EXPECT_TRUE(answers.move);
    EXPECT_TRUE(answers.drop);
    ASSERT_TRUE(WaitFor([&] { return frm->PictureCount() == 3 && !frm->LoadRunning(); }));
    EXPECT_EQ(Holder(0)->Hint(), a);
    EXPECT_EQ(Holder(2)->Hint(), dirs.root() + "/more/c.png");
    EXPECT_EQ(frm->SelectedDummyName, Holder(2)->Name());
}

// Pictures the user names (dropped, chosen, on the command line) go into the desktop's list of
// recent files; the pictures inside a dropped folder do not.
TEST_F(Drops, NamedPicturesAreRememberedAsRecentFiles) {
    const QString dropped = Pic("dropped.png"), chosen = Pic("chosen.png"), given = Pic("given.png");
    QDir().mkpath(dirs.root() + "/folder");
    MakePicture(dirs.root() + "/folder/inside.png", 8, 8, Qt::blue);
    Drag({QUrl::fromLocalFile(dropped), QUrl::fromLocalFile(dirs.root() + "/folder")}, ViewCentre());
    ASSERT_TRUE(WaitFor([&] { return frm->PictureCount() == 2 && !frm->LoadRunning(); }));
    prompts.chosenPictures = {chosen};
    frm->BrowsePicture();
    ASSERT_TRUE(Loaded());
    StoreParams({given});
    frm->LoadFromParams();
    ASSERT_TRUE(Loaded());
    const QString list = dirs.data() + "/recently-used.xbel";
    auto text = [&] {
        QFile f(list);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    ASSERT_TRUE(WaitFor([&] {
        const QString t = text();
        return t.contains("given.png") && t.contains("chosen.png") && t.contains("dropped.png");
    }, 10000)) << text().toStdString();
    EXPECT_FALSE(text().contains("inside.png"));
    EXPECT_TRUE(text().contains(QUrl::fromLocalFile(dropped).toString(QUrl::FullyEncoded)));
    EXPECT_TRUE(text().contains("name=\"Orvanta\""));
}

TEST_F(Drops, WebAddressesAndMovesAreRefused) {
    AddPic(Pic("kept.png"));
    // A picture dragged out of a web browser: refused with a message, nothing fetched.
    const Answers web = Drag({QUrl("https://example.com/pictures/cat.jpg")}, ViewCentre());
    EXPECT_TRUE(web.drop);
    ASSERT_TRUE(WaitFor([&] { return !prompts.information.isEmpty(); }, 5000));
    const QString told = prompts.information[0];
    EXPECT_TRUE(told.contains("https://example.com/pictures/cat.jpg")) << told.toStdString();
    EXPECT_TRUE(told.contains("does not download")) << told.toStdString();
    // A source that only offers to move its files: the copy effect is the only one taken.
    const Answers moveOnly = Drag({QUrl::fromLocalFile(Pic("m.png"))}, ViewCentre(), Qt::MoveAction);
    EXPECT_FALSE(moveOnly.enter);
    EXPECT_FALSE(moveOnly.drop);
    QTest::qWait(100);
    ASSERT_EQ(frm->PictureCount(), 1);
    EXPECT_EQ(Holder(0)->Hint(), dirs.root() + "/kept.png");
}

// Several files chosen in the open dialog: the wall is replaced only when the first one is a
// picture file.
TEST_F(Sources, OpenDialogKeepsTheWallWhenTheFirstChosenFileIsNoPicture) {
    AddPic(Pic("kept.png"));
    frm->SelectObjectByChild(0);
    const QString b = Pic("b.png"), c = Pic("c.png");
    QFile text(dirs.root() + "/readme.txt");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.close();
    RegWriteString(kRegKeyValues, "CP", dirs.root() + "/");
    struct Case { QStringList chosen; QStringList wall; };
    const Case cases[] = {
        {{text.fileName(), b, c}, {"kept.png", "b.png", "c.png"}},
        {{b, text.fileName(), c}, {"b.png", "c.png"}},
    };
    for (const Case &k : cases) {
        prompts.chosenPictures = k.chosen;
        frm->BrowsePicture();
        ASSERT_TRUE(Loaded());
        QStringList names;
        for (int i = 0; i < frm->PictureCount(); ++i)
            names.append(QFileInfo(Holder(i)->Hint()).fileName());
        EXPECT_EQ(names, k.wall);
        EXPECT_EQ(frm->SelectedDummyName, Holder(frm->PictureCount() - 1)->Name());
    }
    // The dialog opened in the remembered folder with the selected picture's name proposed.
    ASSERT_EQ(prompts.openRequests.size(), 2);
    EXPECT_EQ(prompts.openRequests[0].folder, dirs.root() + "/");
    EXPECT_EQ(prompts.openRequests[0].selectedName, "kept.png");
    EXPECT_TRUE(prompts.openRequests[0].filter.startsWith("All formats ("));
}

TEST_F(Sources, CommandLineWithATextFileAddsNothing) {
    AddPic(Pic("kept.png"));
    QFile f(dirs.root() + "/readme.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    StoreParams({dirs.root() + "/readme.txt", dirs.root() + "/missing.png"});
    frm->LoadFromParams();
    ASSERT_TRUE(Loaded());
    ASSERT_EQ(frm->PictureCount(), 1);
    EXPECT_EQ(Holder(0)->Hint(), dirs.root() + "/kept.png");
}

TEST_F(Sources, CountThatIsNotANumberShowsTheLoadError) {
    RegWriteString(kRegKeyParams, "Count", "x");
    frm->LoadFromParams();
    ASSERT_TRUE(Loaded());
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_EQ(prompts.errors[0], "Cannot load from parameters!\r\n\r\nError: 'x' is not a valid integer value");
    EXPECT_FALSE(frm->LoadingPictures());
    EXPECT_FALSE(frm->GLHUDTextLoading->Visible());
}

TEST_F(Sources, FolderOnTheCommandLineAndDroppedFoldersLoadInNaturalOrder) {
    const QString folder = dirs.root() + "/pics/";
    QDir().mkpath(folder + "sub");
    for (const char *n : {"img10.png", "img2.png", "Img1.png"})
        MakePicture(folder + n, 20, 20, Qt::yellow);
    MakePicture(folder + "sub/inner.png", 20, 20, Qt::yellow);
    QFile(folder + "notes.txt").open(QIODevice::WriteOnly);
    StoreParams({folder});
    frm->LoadFromParams();
    ASSERT_TRUE(Loaded());
    ASSERT_EQ(frm->PictureCount(), 3);
    EXPECT_EQ(Holder(0)->Hint(), folder + "Img1.png");
    EXPECT_EQ(Holder(1)->Hint(), folder + "img2.png");
    EXPECT_EQ(Holder(2)->Hint(), folder + "img10.png");
    // With sub-folders included, a dropped folder brings the sub-folder's pictures after its own.
    SettingsList = {"chkRecursiveBrowse=true"};
    frm->DropFileTargetSceneDrop({folder});
    ASSERT_TRUE(Loaded());
    ASSERT_EQ(frm->PictureCount(), 4);
    EXPECT_EQ(Holder(3)->Hint(), folder + "sub/inner.png");
    EXPECT_EQ(frm->SelectedDummyName, Holder(3)->Name());
}

TEST_F(Sources, EscapeDuringALoadStopsItAndSelectsTheLastAdded) {
    QStringList files;
    for (int i = 1; i <= 5; ++i)
        files.append(Pic(QString("e%1.png").arg(i)));
    frm->show();
    frm->ProgressObserver = [&](const QString &text) {
        if (text == "Loading picture 3/5") {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
            QCoreApplication::sendEvent(frm.get(), &press);
        }
    };
    frm->DropFileTargetSceneDrop(files);
    ASSERT_TRUE(Loaded());
    EXPECT_GE(frm->PictureCount(), 2);
    EXPECT_LE(frm->PictureCount(), 3);
    EXPECT_EQ(frm->SelectedDummyName, Holder(frm->PictureCount() - 1)->Name());
    EXPECT_TRUE(frm->isVisible());  // Esc ended the load, not the window
}

TEST_F(Sources, HandOffDuringALoadWaitsForIt) {
    QStringList files;
    for (int i = 1; i <= 3; ++i)
        files.append(Pic(QString("h%1.png").arg(i)));
    const QString later = Pic("later.png");
    bool asked = false;
    QStringList progress;
    int wallWhenTheHandOffStarted = -1;
    frm->ProgressObserver = [&](const QString &text) {
        progress << text;
        if (text == "Loading picture 1/1")
            wallWhenTheHandOffStarted = frm->PictureCount();
        if (text == "Loading picture 2/3" && !asked) {
            asked = true;
            StoreParams({later});
            frm->WMLoadParams({});
        }
    };
    frm->DropFileTargetSceneDrop(files);
    ASSERT_TRUE(Loaded());
    frm->ProgressObserver = nullptr;
    // The drop's load ran to its end, then the hand-off's.
    EXPECT_EQ(progress, QStringList({"Loading picture 1/3", "Loading picture 2/3", "Loading picture 3/3",
                                     "Loading picture 1/1"}));
    EXPECT_EQ(wallWhenTheHandOffStarted, 0);  // its start-of-load step emptied the wall of three
    ASSERT_EQ(frm->PictureCount(), 1);
    EXPECT_EQ(Holder(0)->Hint(), later);
}

TEST_F(Sources, TheWallIsDrawnWhereTheCameraLooksAndReadsTheRightWay) {
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    // Left half red, right half blue: on the screen red must stay on the left.
    const QString path = MakePicture(dirs.root() + "/halves.png", 200, 200, Qt::red, Qt::blue);
    AddPic(path);
    frm->SelectObjectByChild(0);
    frm->Inquadra(Holder(0), true);
    frm->CalculateSceneScale();
    Step(0.05, 300);
    frm->GLHUDTextLogo->SetVisible(false);  // the start-up logo stands over the centre for a second
    frm->GLSceneViewer1->Repaint();
    const QImage shot = frm->GLSceneViewer1->grabFramebuffer();
    ASSERT_FALSE(shot.isNull());
    shot.save("/tmp/orvanta-wall-test.png");
    const int cx = shot.width() / 2, cy = shot.height() / 2;
    const QColor left = shot.pixelColor(cx - shot.height() / 8, cy);
    const QColor right = shot.pixelColor(cx + shot.height() / 8, cy);
    EXPECT_GT(left.red(), 200) << left.name().toStdString();
    EXPECT_LT(left.blue(), 60) << left.name().toStdString();
    EXPECT_GT(right.blue(), 200) << right.name().toStdString();
    EXPECT_LT(right.red(), 60) << right.name().toStdString();
    // Far outside the picture: the background.
    EXPECT_NE(shot.pixelColor(3, 3), QColor(Qt::red));
}

} // namespace
