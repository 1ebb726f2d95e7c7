// Frame update, input, framing and stepping in the real main window.

#include "RealInput.h"
#include "WallTestSupport.h"

#include "platform/KeyState.h"
#include "scene/GLCamera.h"
#include "scene/GLSceneViewer.h"
#include "scene/GLSkydome.h"
#include "scene/GLTexture.h"

#include <QFile>
#include <QScreen>
#include <QTimer>
#include <QKeyEvent>
#include <QMenu>

using namespace wall_test;
using platform::KeyState;

namespace {

// Keys marked as held in one test would still move the goals in the next, so they are cleared
// before the base fixture tears down.
class Navigation : public WallTest {
protected:
    void TearDown() override {
        KeyState::Reset();
        WallTest::TearDown();
    }
};

// Camera and target start at x 10 with the X goal at 0 and the Y goal where the camera already is,
// so only X moves: in one step of 0.05 the camera closes 1.5 of the 10 units and the target 1.75.
TEST_F(Navigation, GlideClosesItsShareOfTheDistance) {
    frm->GLCamera1->Position().SetX(10);
    frm->DCTarget->Position().SetX(10);
    frm->Nav().GoalX = 0;
    frm->Nav().GoalY = frm->GLCamera1->Position().Y();
    Step(0.05);
    EXPECT_NEAR(frm->GLCamera1->Position().X(), 8.5f, 1e-5);
    EXPECT_NEAR(frm->DCTarget->Position().X(), 8.25f, 1e-5);
    // The target keeps 8 units of Z ahead of the camera while both glide.
    EXPECT_FLOAT_EQ(frm->DCTarget->Position().Z(), frm->GLCamera1->Position().Z() + 8);
}

TEST_F(Navigation, HeldKeysMoveTheGoals) {
    frm->show();
    frm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
    // Keypad plus never passes -1.
    frm->Nav().GoalZ = -1.1f;
    // The key is marked as held, and each of the three steps applies it; from -1.1 the goal lands
    // exactly on the -1 limit.
    KeyState::KeyPressed(Qt::Key_Plus, Qt::KeypadModifier, false);
    Step(0.05, 3);
    EXPECT_FLOAT_EQ(frm->Nav().GoalZ, -1);
    KeyState::Reset();
    // Keypad minus stops at -400.
    frm->Nav().GoalZ = -399.9f;
    KeyState::KeyPressed(Qt::Key_Minus, Qt::KeypadModifier, false);
    Step(0.05, 3);
    // From -399.9 one step of 50 * 0.05 * 0.1 = 0.25 reaches -400.15; the limit stops any further
    // step, so the goal overshoots by less than one step.
    EXPECT_LT(frm->Nav().GoalZ, -400);
    EXPECT_GE(frm->Nav().GoalZ, -400 - 50 * 0.05f * 0.1f);
    KeyState::Reset();
    // Shift + right at speed 50 and dt 0.02: +0.6.
    frm->Nav().GoalX = 0;
    {
        // Shift is held as a real key for this block only; the step happens while it is down.
        orvanta::test::HeldKey shift("Shift_L", Qt::ShiftModifier);
        KeyState::KeyPressed(Qt::Key_Right, Qt::ShiftModifier, false);
        Step(0.02);
        EXPECT_NEAR(frm->Nav().GoalX, 0.6f, 1e-5);
    }
    KeyState::Reset();
    // Inverted up/down: up raises GoalY.
    gVars.chkInvertUpDownKeys = true;
    frm->Nav().GoalY = 0;
    KeyState::KeyPressed(Qt::Key_W, {}, false);
    Step(0.02);
    // With the inversion on, W raises GoalY by 50 * 0.02 * 0.15 = 0.15 in one step.
    EXPECT_NEAR(frm->Nav().GoalY, 50 * 0.02f * 0.15f, 1e-5);
}

TEST_F(Navigation, DragAndWheelMoveTheGoals) {
    // At horizontal speed 90, a drag of 10 pixels to the left moves the goal by -0.72, that is
    // 0.072 per pixel.
    gVars.trkMouseMoveSpeedH = 90;
    frm->Nav().GoalX = 0;
    frm->GLSceneViewer1MouseDown(Qt::LeftButton, {}, 300, 200);
    frm->GLSceneViewer1MouseMove(Qt::LeftButton, {}, 290, 200);
    EXPECT_NEAR(frm->Nav().GoalX, -0.72f, 1e-5);
    // A resize ends the drag.
    frm->CalculateSceneScale();
    frm->GLSceneViewer1MouseMove(Qt::LeftButton, {}, 280, 200);
    EXPECT_NEAR(frm->Nav().GoalX, -0.72f, 1e-5);

    frm->Nav().GoalZ = -399.5f;
    // One notch out from -399.5 goes 1.8 further, to -401.3; a second notch does nothing because
    // the goal is already past -400.
    frm->FormMouseWheel({}, -120);
    EXPECT_NEAR(frm->Nav().GoalZ, -401.3f, 1e-3);
    frm->FormMouseWheel({}, -120);
    EXPECT_NEAR(frm->Nav().GoalZ, -401.3f, 1e-3);
    frm->Nav().GoalZ = -2;
    // One notch in from -2 would pass -1, so it stops at -1.
    frm->FormMouseWheel({}, 120);
    EXPECT_FLOAT_EQ(frm->Nav().GoalZ, -1);
}

TEST_F(Navigation, ZoomAllOfTenPictures) {
    for (int i = 0; i < 10; ++i)
        AddPic(Pic(QString("z%1.png").arg(i)));
    float size, px, py;
    // Ten pictures span 104 units, centred at x -42 and y -10.5.
    frm->Wall().Extent(size, px, py);
    EXPECT_FLOAT_EQ(size, 104);
    EXPECT_FLOAT_EQ(px, -42);
    EXPECT_FLOAT_EQ(py, -10.5f);
    // The extents cube gets a size of 100 for that span and moves to its centre, and the camera
    // goal backs off to -45.899 to show it all.
    frm->ZoomAll();
    EXPECT_FLOAT_EQ(frm->GLDummyExtens->CubeSize(), 100);
    EXPECT_FLOAT_EQ(frm->GLDummyExtens->Position().X(), -42);
    EXPECT_NEAR(frm->Nav().GoalZ, -45.899f, 1e-3);
    // With the wall emptied, ZoomAll frames the empty extent at the much closer -9.18.
    frm->ResetGLDummyColumns(true);
    frm->ZoomAll();
    EXPECT_NEAR(frm->Nav().GoalZ, -9.18f, 1e-2);
}

TEST_F(Navigation, NextAndPreviousWrapOnTheWall) {
    for (int i = 0; i < 3; ++i)
        AddPic(Pic(QString("w%1.png").arg(i)));
    // The selected holder is found by its stored name and turned into its index among the wall's
    // columns.
    auto selected = [&] { return frm->GLDummyColumns->ChildIndex(frm->GLScene1->FindObject(frm->SelectedDummyName)); };
    frm->GoToDummy(NavigateNext);
    // Loaded waits for the step's pictures to finish loading before the selection is read.
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(selected(), 0);  // nothing selected: the first
    frm->ResetSelection();
    frm->GoToDummy(NavigatePrevious);
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(selected(), 2);  // nothing selected: the last
    // Next from the last picture wraps to the first.
    frm->GoToDummy(NavigateNext);
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(selected(), 0);  // wraps
    frm->GoToDummy(NavigatePrevious);
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(selected(), 2);
    frm->GoToDummy(NavigateFirst);
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(selected(), 0);
    frm->GoToDummy(NavigateLast);
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(selected(), 2);
    EXPECT_FLOAT_EQ(frm->Nav().GoalX, -42);  // the camera slides there
}

TEST_F(Navigation, StepsThroughTheFolderOfASinglePicture) {
    const QString a = Pic("a1.png"), b = Pic("a2.png"), c = Pic("a10.png");
    AddPic(c);  // the last of the folder in natural order
    // The folder in natural order is a1, a2, a10, so Next from a10 wraps to a1.
    frm->GoToDummy(NavigateNext);
    ASSERT_TRUE(Loaded());
    ASSERT_EQ(frm->PictureCount(), 1);
    EXPECT_EQ(Holder(0)->Hint(), a);
    // Previous from a1 wraps to a10, and Previous again reaches a2, which natural order sorts
    // before a10.
    frm->GoToDummy(NavigatePrevious);
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(Holder(0)->Hint(), c);
    frm->GoToDummy(NavigatePrevious);
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(Holder(0)->Hint(), b);
    frm->GoToDummy(NavigateFirst);
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(Holder(0)->Hint(), a);
    frm->GoToDummy(NavigateLast);
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(Holder(0)->Hint(), c);
    // The selection follows the picture that replaced the shown one.
    EXPECT_EQ(frm->SelectedDummyName, Holder(0)->Name());
    // A picture not in the list (other letter case): next gives the first, previous the last.
    frm->ResetGLDummyColumns(true);
    // The shown picture is added under the name A1.PNG, and the file is then moved back to a1.png,
    // so the holder names a file that the folder listing no longer has.
    QFile::copy(a, dirs.root() + "/A1.PNG");
    QFile::remove(a);
    AddPic(dirs.root() + "/A1.PNG");
    QFile::copy(dirs.root() + "/A1.PNG", a);
    QFile::remove(dirs.root() + "/A1.PNG");
    // Such a picture has no place in the list, so Next falls back to the first, a1.png.
    frm->GoToDummy(NavigateNext);
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(Holder(0)->Hint(), a);
}

TEST_F(Navigation, EmptyWallStepsThroughTheLastUsedFolder) {
    const QString folder = dirs.root() + "/last/";
    QDir().mkpath(folder);
    MakePicture(folder + "one.png", 30, 30, Qt::blue);
    MakePicture(folder + "two.png", 30, 30, Qt::blue);
    // The "CP" value is the folder an empty wall steps through.
    RegWriteString(kRegKeyValues, "CP", folder);
    frm->GoToDummy(NavigateNext);
    ASSERT_TRUE(Loaded());
    ASSERT_EQ(frm->PictureCount(), 1);
    EXPECT_EQ(Holder(0)->Hint(), folder + "one.png");
    EXPECT_EQ(frm->SelectedDummyName, Holder(0)->Name());
    EXPECT_LT(frm->Nav().GoalZ, 0);  // framed with its distance
    // An empty folder frames the wall and selects nothing.
    frm->ResetGLDummyColumns(true);
    QDir().mkpath(dirs.root() + "/empty");
    // An empty folder is stored the same way, with its trailing slash.
    RegWriteString(kRegKeyValues, "CP", dirs.root() + "/empty/");
    frm->GoToDummy(NavigateNext);
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(frm->PictureCount(), 0);
    EXPECT_TRUE(frm->SelectedDummyName.isEmpty());
}

// Where the centre of a holder appears in the view, found by picking the window's pixels.
QPoint FindOnScreen(TfrmMain &frm, TGLBaseSceneObject *plane) {
    // The view is probed every 20 pixels from 10; a holder that covers no probe point is reported
    // as (-1, -1).
    const int w = frm.GLSceneViewer1->width(), h = frm.GLSceneViewer1->height();
    for (int y = 10; y < h; y += 20)
        for (int x = 10; x < w; x += 20)
            if (frm.GLSceneViewer1->PickAt(x, y) == plane)
                return {x, y};
    return {-1, -1};
}

TEST_F(Navigation, ClickSelectsDoubleClickFramesSelectedClickDoesNothing) {
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    AddPic(Pic("c0.png", 64, 64));
    AddPic(Pic("c1.png", 64, 64));
    frm->ZoomAll();
    frm->CalculateSceneScale();
    // Two hundred steps of 0.05 let the glide settle on its goals before pixels are picked.
    Step(0.05, 200);  // glide to the goals
    QCoreApplication::processEvents();
    const QPoint p1 = FindOnScreen(*frm, Plane(1));
    ASSERT_NE(p1.x(), -1) << "picture 1 not visible";
    // A click on a picture that is not selected selects and frames it.
    frm->GLSceneViewer1MouseDown(Qt::LeftButton, {}, p1.x(), p1.y());
    // The first step resolves the pending pick, which selects, frames and retitles.
    Step(0.02);
    EXPECT_EQ(frm->SelectedDummyName, Holder(1)->Name());
    EXPECT_EQ(frm->Nav().FramedNode, Holder(1));
    EXPECT_FLOAT_EQ(frm->Nav().GoalX, Holder(1)->Position().X());
    EXPECT_EQ(frm->windowTitle(), "c1.png - Orvanta");
    // The selection marker follows one step later.
    Step(0.02);
    EXPECT_TRUE(frm->GLSelection->Visible());
    EXPECT_FLOAT_EQ(frm->GLSelection->Position().X(), Holder(1)->Position().X());
    // A click on the selected picture changes nothing; a double click frames it again.
    frm->Nav().GoalX = 5;
    frm->GLSceneViewer1MouseDown(Qt::LeftButton, {}, p1.x(), p1.y());
    Step(0.0);
    EXPECT_FLOAT_EQ(frm->Nav().GoalX, 5);
    // A double click only arms ZoomOnPick; the next click on the selected picture frames it and
    // clears the flag.
    frm->GLSceneViewer1DblClick();
    EXPECT_TRUE(frm->Nav().ZoomOnPick);
    frm->GLSceneViewer1MouseDown(Qt::LeftButton, {}, p1.x(), p1.y());
    Step(0.0);
    EXPECT_FLOAT_EQ(frm->Nav().GoalX, Holder(1)->Position().X());
    EXPECT_FALSE(frm->Nav().ZoomOnPick);
    // Clicking empty sky picks nothing and changes nothing.
    frm->Nav().GoalX = 7;
    // The corner at (2, 2) shows sky, so the pick hits nothing and the selection stays.
    frm->GLSceneViewer1MouseDown(Qt::LeftButton, {}, 2, 2);
    Step(0.0);
    EXPECT_EQ(frm->SelectedDummyName, Holder(1)->Name());
}

TEST_F(Navigation, EscapeClosesOrLeavesFullScreen) {
    frm->show();
    frm->SetFullScreen();
    EXPECT_TRUE(frm->IsFullScreen());
    // Full screen is stored as "T" and cleared to an empty value when left.
    EXPECT_EQ(RegReadString(kRegKeyScreen, "FullScreen"), "T");
    // The first Escape only leaves full screen; a second one, in a window, hides the window.
    frm->FormKeyPress(QChar(0x1B));
    EXPECT_FALSE(frm->IsFullScreen());
    EXPECT_EQ(RegReadString(kRegKeyScreen, "FullScreen"), "");
    EXPECT_TRUE(frm->isVisible());
    frm->FormKeyPress(QChar(0x1B));
    EXPECT_FALSE(frm->isVisible());
}

} // namespace

namespace {

class Buttons : public WallTest {};

TEST_F(Buttons, HitsFollowThePositionsAndVisibility) {
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    frm->resize(800, 600);
    // The resize reaches the viewer later, so the test waits for the viewer's width to change.
    ASSERT_TRUE(WaitFor([&] { return frm->GLSceneViewer1->width() == 800; }, 5000));
    frm->CalculateSceneScale();
    // GLHUDSprite3 in an 800 x 600 view: x 2..42, y 558..598, edges included.
    const int W = frm->GLSceneViewer1->width(), H = frm->GLSceneViewer1->height();
    ASSERT_EQ(W, 800);
    ASSERT_EQ(H, 600);
    // The scene scale is the smaller side over 500: 600 / 500 = 1.2.
    EXPECT_FLOAT_EQ(frm->Nav().GoalSceneScale, 1.2f);
    // Both corners of the hit box count; one pixel outside on any side misses.
    EXPECT_TRUE(frm->ButtonHit(2, 2, 558));
    EXPECT_TRUE(frm->ButtonHit(2, 42, 598));
    EXPECT_FALSE(frm->ButtonHit(2, 1, 558));
    EXPECT_FALSE(frm->ButtonHit(2, 43, 570));
    EXPECT_FALSE(frm->ButtonHit(2, 20, 557));
    // Hidden zoom buttons are not hit: the click picks the scene instead.
    gVars.chkShowZoomButtons = false;
    // The option takes effect only once it is applied; the hidden button at the bottom right is
    // then skipped and the click is left as a scene pick.
    frm->SetUpMostNonDynamicOptions();
    EXPECT_FALSE(frm->ButtonHit(3, W - 22, H - 22));
    frm->GLSceneViewer1MouseDown(Qt::LeftButton, {}, W - 22, H - 22);
    EXPECT_TRUE(frm->Nav().PickPending);
    gVars.chkShowZoomButtons = true;
    frm->SetUpMostNonDynamicOptions();
    // The zoom-in button: held zoom, no pick, the pressed look for 100 ms.
    frm->Nav().PickPending = false;
    frm->GLSceneViewer1MouseDown(Qt::LeftButton, {}, W - 22, H - 64);
    EXPECT_FALSE(frm->Nav().PickPending);
    EXPECT_TRUE(frm->Nav().ZoomInHeld);
    // Material 5 is lit to 1.5 while pressed and returns to 1.1 on its own.
    EXPECT_FLOAT_EQ(frm->GLMatLib2->Materials().Items(5)->Material().Texture().ImageBrightness(), 1.5f);
    EXPECT_TRUE(WaitFor([&] {
        return frm->GLMatLib2->Materials().Items(5)->Material().Texture().ImageBrightness() == 1.1f;
    }, 2000));
    // Moving off without a button clears the held zoom and greys the buttons.
    frm->GLSceneViewer1MouseMove(Qt::NoButton, {}, 400, 300);
    EXPECT_FALSE(frm->Nav().ZoomInHeld);
    // Hovering over the button again gives its colour format back.
    EXPECT_EQ(frm->GLMatLib2->Materials().Items(5)->Material().Texture().TextureFormat(), tfIntensity);
    frm->GLSceneViewer1MouseMove(Qt::NoButton, {}, W - 22, H - 64);
    EXPECT_EQ(frm->GLMatLib2->Materials().Items(5)->Material().Texture().TextureFormat(), tfRGB16);
}

TEST_F(Buttons, SizeTextAndLogo) {
    AddPic(Pic("s.png", 1024, 768));
    frm->SelectObjectByChild(0);
    // The size text gives the picture's pixel size once it is selected.
    EXPECT_EQ(Overlay::Text(frm->GLHUDTextSize), "Size: 1024 x 768");
    EXPECT_EQ(Overlay::Text(frm->GLHUDTextLogo), "Orvanta");
    EXPECT_TRUE(frm->GLHUDTextLogo->Visible());
    // The logo shows at start and hides by itself within three seconds.
    EXPECT_TRUE(WaitFor([&] { return !frm->GLHUDTextLogo->Visible(); }, 3000));
    EXPECT_EQ(frm->GLHUDTextExit->Rotation(), -45);
    EXPECT_EQ(frm->GLSkyDome1->BandCount(), 4);
}

} // namespace

namespace {

class SlideShow : public WallTest {};

TEST_F(SlideShow, CyclesTheWallAndStopsOnInput) {
    for (int i = 0; i < 3; ++i)
        AddPic(Pic(QString("s%1.png").arg(i)));
    auto selected = [&] { return frm->GLDummyColumns->ChildIndex(frm->GLScene1->FindObject(frm->SelectedDummyName)); };
    // Starting the show steps at once, so the first picture is selected before any tick.
    frm->StartSlideShow();
    ASSERT_TRUE(Loaded());
    EXPECT_TRUE(frm->SlideShowRunning());
    EXPECT_EQ(frm->timSlideShow->interval(), 3000);
    EXPECT_EQ(selected(), 0);  // the first step comes at once
    // Three pictures: each tick moves one on, wrapping from 2 to 0.
    const int expected[] = {1, 2, 0, 1};
    for (int e : expected) {
        frm->timSlideShowTimer();  // the timer, driven by hand
        ASSERT_TRUE(Loaded());
        EXPECT_EQ(selected(), e);
    }
    // F11 released stops a running show; released again it starts with an immediate step.
    frm->FormKeyUp(Qt::Key_F11, {});
    EXPECT_FALSE(frm->SlideShowRunning());
    EXPECT_EQ(selected(), 1);
    frm->FormKeyUp(Qt::Key_F11, {});
    EXPECT_TRUE(frm->SlideShowRunning());
    EXPECT_EQ(selected(), 2);
    // The wheel does not stop it; a key release, a click and a typed key do.
    frm->FormMouseWheel({}, 120);
    EXPECT_TRUE(frm->SlideShowRunning());
    // Any key release stops the show, even one of Shift alone.
    frm->FormKeyUp(Qt::Key_Shift, {});
    EXPECT_FALSE(frm->SlideShowRunning());
    frm->StartSlideShow();
    ASSERT_TRUE(Loaded());
    // A click with any button, here the right, stops it too.
    frm->GLSceneViewer1MouseDown(Qt::RightButton, {}, 10, 10);
    EXPECT_FALSE(frm->SlideShowRunning());
    frm->StartSlideShow();
    ASSERT_TRUE(Loaded());
    frm->FormKeyPress(QChar('a'));
    EXPECT_FALSE(frm->SlideShowRunning());
}

TEST_F(SlideShow, OnePictureWalksItsFolder) {
    const QString a = Pic("f1.png"), b = Pic("f2.png");
    AddPic(b);
    frm->StartSlideShow();
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(Holder(0)->Hint(), a);  // from the folder's last file to its first
    // From f1 the next tick walks on to f2, the folder's other file.
    frm->timSlideShowTimer();
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(Holder(0)->Hint(), b);
    // Stopping the show keeps its timer from stepping after the test ends.
    frm->StopSlideShow();
}

} // namespace

namespace {

// The fixture builds its own main window so that each test starts from default options and a known
// windowed rectangle, with the cadencer off so frames advance only when the test asks.
class ScreenModes : public orvanta::test::UserStateTest {
protected:
    // A main window with default options, shown as a 700 x 500 window at (40, 50).
    TfrmMain *ShowWindowed() {
        gVars = TVars();
        window = std::make_unique<TfrmMain>();
        window->GLCadencer1->SetEnabled(false);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->setGeometry(40, 50, 700, 500);
        EXPECT_TRUE(WaitFor([&] { return window->geometry() == QRect(40, 50, 700, 500); }, 5000));
        return window.get();
    }
    // The fixture owns the window, so it is destroyed when the test ends.
    std::unique_ptr<TfrmMain> window;
};

TEST_F(ScreenModes, StoredFullScreenStartsFullScreenWithTheOnePixelInset) {
    gVars = TVars();
    // A stored value of "yes" still starts full screen, and is written back as "T".
    RegWriteString(kRegKeyScreen, "FullScreen", "yes");
    TfrmMain frm;
    frm.GLCadencer1->SetEnabled(false);
    frm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frm));
    EXPECT_TRUE(frm.IsFullScreen());
    EXPECT_EQ(RegReadString(kRegKeyScreen, "FullScreen"), "T");
    const QSize screen = frm.screen()->geometry().size();
    // Full screen leaves a one-pixel inset on each side, so the viewer is two pixels narrower and
    // shorter than the screen.
    ASSERT_TRUE(WaitFor([&] { return frm.GLSceneViewer1->width() == screen.width() - 2; }, 5000));
    EXPECT_EQ(frm.GLSceneViewer1->geometry(), QRect(1, 1, screen.width() - 2, screen.height() - 2));
    frm.CalculateSceneScale();
    const int W = screen.width() - 2, H = screen.height() - 2;
    // The scale is the smaller side over 500: on 1024 x 768 the viewer is 1022 x 766 and 766 / 500
    // = 1.532.
    EXPECT_FLOAT_EQ(frm.Nav().GoalSceneScale, float(std::min(W, H)) / 500.0f);
    // The zoom-all sprite sits 22 pixels in from the bottom right corner: 1022 - 22 = 1000 and 766
    // - 22 = 744.
    EXPECT_FLOAT_EQ(frm.GLHUDSprite[3]->Position().X(), float(W - 22));  // zoom all, bottom right
    EXPECT_FLOAT_EQ(frm.GLHUDSprite[3]->Position().Y(), float(H - 22));
    if (screen == QSize(1024, 768)) {  // the run under a 1024 x 768 display (see CMakeLists.txt)
        EXPECT_EQ(frm.GLSceneViewer1->geometry(), QRect(1, 1, 1022, 766));
        EXPECT_NEAR(frm.Nav().GoalSceneScale, 1.532f, 1e-6);
        EXPECT_FLOAT_EQ(frm.GLHUDSprite[3]->Position().X(), 1000);
        EXPECT_FLOAT_EQ(frm.GLHUDSprite[3]->Position().Y(), 744);
    }
    frm.ToggleFullScreen();
    EXPECT_FALSE(frm.IsFullScreen());
    EXPECT_EQ(RegReadString(kRegKeyScreen, "FullScreen"), "");
}

TEST_F(ScreenModes, LeavingFullScreenRestoresTheSavedWindow) {
    TfrmMain &frm = *ShowWindowed();
    // Entering full screen first records the windowed rectangle, at 40 and 700 wide.
    frm.SetFullScreen();
    EXPECT_EQ(frm.Screen().WindowedLeft, 40);
    EXPECT_EQ(frm.Screen().WindowedWidth, 700);
    frm.SetWindowScreen();
    ASSERT_TRUE(WaitFor([&] { return frm.geometry().size() == QSize(700, 500); }, 5000));
    // In a window the viewer fills the whole client area, with no inset.
    EXPECT_EQ(frm.GLSceneViewer1->geometry(), QRect(0, 0, 700, 500));
}

// The menu's "Full Screen" goes the way of Alt+Enter and the screen button, both ways, and
// never saves the full screen as the window's rectangle.
TEST_F(ScreenModes, TheMenuEntryTogglesLikeTheKeyAndKeepsTheWindowRectangle) {
    TfrmMain &frm = *ShowWindowed();
    const QSize screen = frm.screen()->geometry().size();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Opening the popup first brings the menu entry's check mark up to date, as a real opening
        // would.
        frm.PopupMenu1Popup();
        frm.mniFullScreen->trigger();
        EXPECT_TRUE(frm.IsFullScreen());
        EXPECT_TRUE(frm.mniFullScreen->isChecked());
        EXPECT_EQ(RegReadString(kRegKeyScreen, "FullScreen"), "T");
        ASSERT_TRUE(WaitFor([&] { return frm.geometry().size() == screen; }, 5000));
        frm.PopupMenu1Popup();
        frm.mniFullScreen->trigger();
        EXPECT_FALSE(frm.IsFullScreen());
        EXPECT_FALSE(frm.mniFullScreen->isChecked());
        EXPECT_EQ(RegReadString(kRegKeyScreen, "FullScreen"), "");
        // The windowed rectangle is still 700 x 500 after the full-screen pass; the second round
        // would fail if the full-screen size had been saved over it.
        EXPECT_EQ(frm.Screen().WindowedWidth, 700);
        EXPECT_EQ(frm.Screen().WindowedHeight, 500);
        ASSERT_TRUE(WaitFor([&] { return frm.geometry().size() == QSize(700, 500); }, 5000));
    }
}

} // namespace

namespace {

class Overlay : public WallTest {};

TEST_F(Overlay, ClickOnExitClosesTheWindowEvenOverAPicture) {
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    frm->CalculateSceneScale();
    // A picture right behind the EXIT text.
    AddPic(Pic("behind.png", 64, 64));
    // Framing the picture puts it behind the EXIT text, so the click must prefer the text.
    frm->Inquadra(Holder(0), true);
    Step(0.05, 200);
    QCoreApplication::processEvents();
    const int W = frm->GLSceneViewer1->width();
    // Find a pixel of the turned text near the top right corner.
    QPoint hit(-1, -1);
    // The break leaves only the inner loop; the outer condition then ends the search once a pixel
    // has been found.
    for (int y = 5; y < 60 && hit.x() < 0; ++y)
        for (int x = W - 60; x < W; ++x)
            if (frm->GLSceneViewer1->PickAt(x, y) == frm->GLHUDTextExit) {
                hit = {x, y};
                break;
            }
    ASSERT_NE(hit.x(), -1) << "EXIT not found by picking";
    frm->GLSceneViewer1MouseDown(Qt::LeftButton, {}, hit.x(), hit.y());
    Step(0.02);
    // A click on EXIT hides the window even with a picture under the text.
    EXPECT_FALSE(frm->isVisible());
}

TEST_F(Overlay, SceneScaleFollowsTheSmallerSide) {
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    // In both orientations the smaller side is 600, so the scale is 1.2 each time.
    for (QSize size : {QSize(800, 600), QSize(600, 800)}) {
        frm->resize(size);
        ASSERT_TRUE(WaitFor([&] { return frm->GLSceneViewer1->size() == size; }, 5000));
        frm->CalculateSceneScale();
        EXPECT_FLOAT_EQ(frm->Nav().GoalSceneScale, 1.2f) << size.width();
        // The EXIT text sits 5 pixels in from the right edge, and the size text sits on the bottom
        // edge.
        EXPECT_FLOAT_EQ(frm->GLHUDTextExit->Position().X(), float(size.width() - 5));
        EXPECT_FLOAT_EQ(frm->GLHUDTextSize->Position().Y(), float(size.height()));
    }
}

TEST_F(Overlay, OpeningTheMenuStopsTheSlideShow) {
    AddPic(Pic("m0.png"));
    AddPic(Pic("m1.png"));
    frm->StartSlideShow();
    ASSERT_TRUE(Loaded());
    ASSERT_TRUE(frm->SlideShowRunning());
    frm->show();
    // Opening the menu stops the slide show at once, before anything is chosen.
    frm->PopupMenu1->popup(frm->mapToGlobal(QPoint(10, 10)));
    EXPECT_FALSE(frm->SlideShowRunning());
    frm->PopupMenu1->hide();  // dismissed without choosing: the slide show stays stopped
    QCoreApplication::processEvents();
    EXPECT_FALSE(frm->SlideShowRunning());
}

} // namespace
