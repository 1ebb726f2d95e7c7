/*
 * Builds the main window and drives it. The constructor creates the scene components and builds
 * the scene and menu into them. It then creates the rooms and runs FormCreate, which joins the
 * viewer to the window only when OpenGL works. On every frame the cadencer calls
 * GLCadencer1Progress, which glides the camera, turns a pending pick into a selection, polls held
 * keys and lets the clock rest when nothing moves. Keys, mouse, wheel and drops arrive directly or
 * through the viewer's event filter and become navigator, overlay and load calls. openGLOk_ and
 * formCreated_ gate the handlers that need a working view.
 */
#include "app/fmMain.h"

#include "app/BenchLog.h"
#include "app/DroppedItems.h"
#include "picture/ImageDLLLoader.h"
#include "picture/PictureFormats.h"
#include "platform/InstanceChannel.h"
#include "platform/KeyState.h"
#include "scene/ButtonArt.h"
#include "scene/GLCadencer.h"
#include "scene/GLCamera.h"
#include "scene/GLGeomObjects.h"
#include "scene/GLHUDObjects.h"
#include "scene/GLMaterial.h"
#include "scene/GLObjects.h"
#include "scene/GLScene.h"
#include "scene/GLSceneViewer.h"
#include "scene/GLSkydome.h"
#include "scene/GLWindowsFont.h"
#include "scene/MainSceneParts.h"
#include "loader/MapCache.h"
#include "loader/PictureMaterial.h"
#include "settings/gRegistry.h"
#include "settings/gVars.h"
#include "util/Links.h"
#include "util/WorkFolder.h"
#include "util/gUtils.h"
#include "app/ProgramEntry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

namespace {

// The plug-in loader lives as long as the program: the decoders it registered stay usable.
TImageDLLLoader &PluginLoader() {
    // Constructed on first use, which here is FormCreate's plug-in search, and kept until the
    // program exits.
    static TImageDLLLoader loader;
    return loader;
}

TGLColor ColorFromOption(int32_t color) {
    // The option's low byte is red, the next byte green and the third blue; the top byte is
    // dropped and alpha is 1. Example: 0x00FF8000 gives red 0, green 128/255 ≈ 0.50 and blue 1.
    const uint32_t c = uint32_t(color);
    return {float(c & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float((c >> 16) & 0xFF) / 255.0f, 1};
}

} // namespace

// The order is fixed. Components come first, since BuildMainScene needs the scene, fonts and
// button materials. The scene comes next, because its camera is given to the viewer. The rooms
// follow, since they take scene nodes and timers, and FormCreate runs last.
TfrmMain::TfrmMain(UserPrompts *prompts, QWidget *parent) : QWidget(parent) {
    // Without injected prompts the window makes and owns its own DialogPrompts, parented to
    // itself; otherwise the caller keeps ownership.
    if (!prompts) {
        ownPrompts_ = std::make_unique<DialogPrompts>(this);
        prompts = ownPrompts_.get();
    }
    prompts_ = prompts;
    setObjectName(QStringLiteral("frmMain"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(798, 598);
    setMinimumSize(264 - 8, 198 - 27);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFocusPolicy(Qt::StrongFocus);
    // Only the 3D view takes drops; the rest of the window refuses them.
    setAcceptDrops(false);
    CreateComponents();
    BuildMainScene(*this, *GLScene1, components_, *GLWindowsBitmapFont1, *GLWindowsBitmapFont2, *GLMatLib2);
    GLSceneViewer1->SetCamera(GLCamera1);
    CreateRooms();
    FormCreate();
}

TfrmMain::~TfrmMain() {
    // FormDestroy disables the frame clock and waits up to a second for load workers before the
    // parts below are released.
    FormDestroy();
    // The viewer goes first: it refers to the scene, the camera and the materials. (Without
    // OpenGL it never joined the window, so it is deleted here in any case.)
    if (GLCadencer1)
        GLCadencer1->SetEnabled(false);
    delete GLSceneViewer1;
    GLSceneViewer1 = nullptr;
    // These navigator pointers refer to scene objects released just below, so they are cleared
    // first.
    navigator_->PickedObject = nullptr;
    navigator_->FramedNode = nullptr;
    GLCadencer1.reset();
    GLScene1.reset();
    GLWindowsBitmapFont1.reset();
    GLWindowsBitmapFont2.reset();
    GLMatLib1.reset();
    GLMatLib2.reset();
}

void TfrmMain::CreateComponents() {
    GLScene1 = std::make_unique<TGLScene>(&components_);
    GLMatLib1 = std::make_unique<TGLMaterialLibrary>();
    GLMatLib1->SetName(QStringLiteral("GLMatLib1"));
    GLMatLib2 = std::make_unique<TGLMaterialLibrary>();
    GLMatLib2->SetName(QStringLiteral("GLMatLib2"));
    LoadButtonMaterials(*GLMatLib2);
    TGLFontDescription font1;
    font1.Height = -13;
    font1.Bold = true;
    GLWindowsBitmapFont1 = std::make_unique<TGLWindowsBitmapFont>(font1);
    TGLFontDescription font2;
    font2.Height = -32;
    font2.Bold = true;
    GLWindowsBitmapFont2 = std::make_unique<TGLWindowsBitmapFont>(font2);
    GLWindowsBitmapFont2->SetMagFilter(maNearest);
    GLWindowsBitmapFont2->SetMinFilter(miNearest);

    // The viewer joins the window only once OpenGL is known to work (FormCreate): a window with
    // an OpenGL child composes through OpenGL, and without OpenGL the window system could not
    // even show it.
    GLSceneViewer1 = new TGLSceneViewer(nullptr);
    GLSceneViewer1->setObjectName(QStringLiteral("GLSceneViewer1"));
    GLSceneViewer1->setAcceptDrops(true);
    GLSceneViewer1->SetVSync(vsmSync);
    GLSceneViewer1->setFocusPolicy(Qt::StrongFocus);
    // The viewer, not the window, holds focus and takes drops, so its keys and drag events go
    // through eventFilter below.
    GLSceneViewer1->installEventFilter(this);
    TGLSceneBuffer &buffer = GLSceneViewer1->Buffer();
    buffer.SetBackgroundColor({1, 1, 1, 1});
    buffer.AmbientColor = {0, 0, 0, 1};
    buffer.FaceCulling = false;
    buffer.Lighting = false;
    buffer.ShadeModel = smSmooth;

    GLCadencer1 = std::make_unique<TGLCadencer>();
    GLCadencer1->SetScene(GLScene1.get());
    // Stays off until FormCreate has confirmed OpenGL, because the progress handler reads the
    // viewer's buffer.
    GLCadencer1->SetEnabled(false);
    GLCadencer1->MaxDeltaTime = 0.05;
    GLCadencer1->SetMode(cmApplicationIdle);
    GLCadencer1->OnProgress = [this](TGLCadencer *, double dt, double t) { GLCadencer1Progress(dt, t); };

    BuildMainMenu(*this, this, components_);
    GLSceneViewer1->SetPopupMenu(PopupMenu1);
    ConnectMenu();

    // Each timer is parented to the window and registered under its name with the component owner;
    // nothing starts it here.
    auto timer = [this](QTimer *&t, const char *name, int interval, bool singleShot) {
        t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setInterval(interval);
        t->setSingleShot(singleShot);
        components_.Reserve(QString::fromLatin1(name), t);
    };
    // timKeysOff (100 ms, once) releases pressed-button looks, timLogo (1 s, once) hides the logo,
    // and timSlideShow (3 s, repeating) steps the slide show.
    timer(timKeysOff, "timKeysOff", 100, true);
    timer(timLogo, "timLogo", 1000, true);
    timer(timSlideShow, "timSlideShow", 3000, false);
    connect(timKeysOff, &QTimer::timeout, this, [this] { timKeysOffTimer(); });
    connect(timSlideShow, &QTimer::timeout, this, [this] { timSlideShowTimer(); });
    connect(timLogo, &QTimer::timeout, this, [this] {
        timLogo->stop();
        overlay_->HideLogo();
    });

    connect(GLSceneViewer1, &TGLSceneViewer::mouseDown, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) { GLSceneViewer1MouseDown(b, m, x, y); });
    connect(GLSceneViewer1, &TGLSceneViewer::mouseMove, this,
            [this](Qt::MouseButtons b, Qt::KeyboardModifiers m, int x, int y) { GLSceneViewer1MouseMove(b, m, x, y); });
    connect(GLSceneViewer1, &TGLSceneViewer::doubleClick, this,
            [this](Qt::MouseButton, Qt::KeyboardModifiers, int, int) { GLSceneViewer1DblClick(); });
}

void TfrmMain::CreateRooms() {
    // Each room is made after what it takes: the navigator needs the wall, the screen modes need
    // prompts_, and the detail needs both the wall and the loader.
    wall_ = std::make_unique<PictureWall>(*GLScene1, *GLDummyColumns, *GLMatLib1);
    navigator_ = std::make_unique<Navigator>(Navigator::Nodes{GLCamera1, DCTarget, GLDummyExtens, GLDummyColumns}, *wall_);
    overlay_ = std::make_unique<Overlay>(OverlayNodes(*GLMatLib2));
    screenModes_ = std::make_unique<ScreenModes>(*this, *prompts_);
    // After each switch between window and full screen, the menu check mark is synced and the
    // scene is rescaled to the viewer's new size.
    screenModes_->Switched = [this] {
        mniFullScreen->setChecked(IsFullScreen());
        CalculateSceneScale();
    };
    // The slide show steps with GoToDummy(NavigateNext) and gets LoadRunning as its query for
    // whether a load is going on.
    slideShow_ = std::make_unique<SlideShow>(*timSlideShow, [this] { GoToDummy(NavigateNext); },
                                             [this] { return LoadRunning(); });
    loader_ = new Loader(*this, this);
    // A load of more pictures than a few screens' worth shows small maps first.
    constexpr int kBigLoad = 50;
    loader_->SetSmallMapsFirst(PictureDetail::kSmallSide, kBigLoad);
    // The cache is shared by the window and the loader, and its byte budget comes from the
    // options.
    mapCache_ = std::make_shared<MapCache>(MapCache::DefaultFolder(), MapCacheBudget());
    loader_->SetMapCache(mapCache_);
    detail_ = std::make_unique<PictureDetail>(*wall_, *loader_);
    // Wall changes reported by the detail room go through the same 30 ms timer as camera moves.
    detail_->Changed = [this] { ScheduleDetail(); };
    detailTimer_ = new QTimer(this);
    detailTimer_->setSingleShot(true);
    detailTimer_->setInterval(30);
    connect(detailTimer_, &QTimer::timeout, this, [this] { UpdateDetail(); });
}

qint64 TfrmMain::MapCacheBudget() {
    // Converts the option's megabytes to bytes, with negatives clamped to 0; for example, 256
    // gives 268435456. The product is computed in 64 bits, so large settings do not overflow.
    return qint64(std::max(0, gVars.spnMapCacheSize)) * 1024 * 1024;
}

void TfrmMain::ScheduleDetail() {
    // An active timer is not restarted. A burst of requests therefore gives one update 30 ms after
    // the first of them, and a steady glide still updates about every 30 ms.
    if (!detailTimer_->isActive())
        detailTimer_->start();
}

void TfrmMain::UpdateDetail() {
    // Without OpenGL the viewer has no drawn state to read.
    if (!openGLOk_)
        return;
    const TGLSceneBuffer &buffer = GLSceneViewer1->Buffer();
    if (buffer.FrameCount() == 0) {
        ScheduleDetail();  // the view is known once a frame was drawn
        return;
    }
    DetailView view;
    ExtractFrustumPlanes(buffer.ModelViewMatrix(), buffer.ProjectionMatrix(), view.planes);
    view.eye = buffer.CameraWorldPosition();
    // Screen pixels per world unit at distance 1: the projection's vertical scale times half the
    // viewport height. With m[1][1] = 1 (a 90° vertical field) and a 600-pixel viewport, this is
    // 300.
    view.pixelsPerUnit = buffer.ProjectionMatrix().m[1][1] * float(buffer.ViewportHeight()) / 2;
    detail_->Update(view, CurrentTextureMapSettings());
}

void TfrmMain::timKeysOffTimer() {
    timKeysOff->stop();
    overlay_->ReleaseLooks();
}

void TfrmMain::FormCreate() {
    DrawAppCaption(QString());
    FolderFileList.clear();
    // Without OpenGL, creation stops after the message. The viewer never joins the window, the
    // frame clock stays off, and openGLOk_ and formCreated_ stay false for the guarded handlers.
    if (!CheckOpenGL())
        return;
    openGLOk_ = true;
    GLSceneViewer1->setParent(this);
    screenModes_->SetView(GLSceneViewer1);
    screenModes_->PlaceView();
    GLSceneViewer1->show();
    // Plug-in decoders are searched in ProgramFolder, or beside the executable when ProgramFolder
    // is empty.
    PluginLoader().FindPluginDecoders(ProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : ProgramFolder);

    SetMenuShortcutLabels(*this);

    // The window is centred on the primary screen's free area only when chkMultiSessions is off.
    if (!gVars.chkMultiSessions) {
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect r = screen->availableGeometry();
            move(r.center() - QPoint(width() / 2, height() / 2));
        }
    }

    PictureExtensions = BuildPictureExtensions();
    overlay_->ShowLogo(QStringLiteral("Orvanta"));
    Inquadra(GLDummyColumns, true);

    // Any non-empty value stored under FullScreen starts the window in full screen.
    if (!RegReadString(kRegKeyScreen, QStringLiteral("FullScreen")).isEmpty())
        SetFullScreen();
    else
        SetWindowScreen();
    timLogo->start();
    GLCadencer1->SetEnabled(true);
    SetUpMostNonDynamicOptions();
    formCreated_ = true;

    // The command line is read once the window is up, so a long load already shows the wall
    // growing; the start-up folder follows when the command line brought nothing.
    QTimer::singleShot(0, this, [this] {
        LoadFromParams();
        LoadStartUpFolder();
    });
}

void TfrmMain::FormDestroy() {
    if (GLCadencer1)
        GLCadencer1->SetEnabled(false);
    // A worker may still use the work folder: it goes only when every one is done.
    const bool done = ShutDownLoads(1000);
    ClearFolderFileList();
    if (done)
        RemoveWorkFolder();
}

bool TfrmMain::ShutDownLoads(int timeoutMs) {
    // workersDone_ is sticky. Once a shutdown has timed out it stays false, Shutdown is not asked
    // again and every later call returns false, though Cancel is still sent each time. Without a
    // loader the call returns the current value, which is true at first.
    if (loader_) {
        loader_->Cancel();
        if (workersDone_)
            workersDone_ = loader_->Shutdown(timeoutMs);
    }
    return workersDone_;
}

bool TfrmMain::CheckOpenGL() {
    if (GLSceneViewer1->OpenGLAvailable())
        return true;
    prompts_->ShowInformation(QStringLiteral("Sorry, no OpenGL! You must have a graphic card that support OpenGL."));
    return false;
}

void TfrmMain::DrawAppCaption(const QString &name) {
    // An empty name gives the bare program name; otherwise the name is followed by " - " and the
    // program name.
    setWindowTitle(name.isEmpty() ? QStringLiteral("Orvanta") : name + QStringLiteral(" - Orvanta"));
}

void TfrmMain::SetUpMostNonDynamicOptions() {
    overlay_->ApplyOptions(gVars);
    GLSkyDome1->SetVisible(gVars.chkShowBackgroundSky);
    GLSceneViewer1->Buffer().SetBackgroundColor(ColorFromOption(gVars.shpBackgroundColor));
    slideShow_->SetInterval(gVars.spnSlideChangeTime);
    GLSceneViewer1->SetPointerVisible(gVars.chkShowMousePointer);
}

void TfrmMain::CalculateSceneScale() {
    if (!openGLOk_)
        return;
    const int W = GLSceneViewer1->width();
    const int H = GLSceneViewer1->height();
    navigator_->GoalSceneScale = ScreenModes::SceneScaleFor(W, H);
    overlay_->Layout(W, H);
    navigator_->ForgetPoint();
}

NavigationSpeeds TfrmMain::Speeds() const {
    NavigationSpeeds s;
    s.keyMove = gVars.trkKeyMoveSpeed;
    s.keyZoom = gVars.trkKeyZoomSpeed;
    s.wheelZoom = gVars.trkWheelZoomSpeed;
    s.mouseMoveH = gVars.trkMouseMoveSpeedH;
    s.mouseMoveV = gVars.trkMouseMoveSpeedV;
    s.distance = gVars.trkDistanceToObject;
    s.invertLeftRight = gVars.chkInvertLeftRightKeys;
    s.invertUpDown = gVars.chkInvertUpDownKeys;
    return s;
}

HeldKeys TfrmMain::HeldNow() const {
    using platform::KeyState;
    HeldKeys k;
    // Read from KeyState, which the key handlers below keep up to date. The arrow keys and W, A, S
    // and D count the same, and Shift sets fast.
    k.zoomIn = KeyState::KeyHeld(Qt::Key_Plus, true);
    k.zoomOut = KeyState::KeyHeld(Qt::Key_Minus, true);
    k.left = KeyState::KeyHeld(Qt::Key_Left) || KeyState::CharKeyHeld('A');
    k.right = KeyState::KeyHeld(Qt::Key_Right) || KeyState::CharKeyHeld('D');
    k.up = KeyState::KeyHeld(Qt::Key_Up) || KeyState::CharKeyHeld('W');
    k.down = KeyState::KeyHeld(Qt::Key_Down) || KeyState::CharKeyHeld('S');
    k.fast = KeyState::ShiftHeld();
    return k;
}

// --- the frame update ------------------------------------------------------------------------

void TfrmMain::GLCadencer1Progress(double deltaTime, double) {
    BenchEvent("frame");
    const float dt = float(deltaTime);
    Navigator &nav = *navigator_;
    // Every frame in which the camera moved asks for a detail update; ScheduleDetail merges them.
    const bool moved = nav.Glide(dt);
    if (moved)
        ScheduleDetail();

    // A left-click pick is resolved here, inside the frame, by asking the viewer what lies at
    // PickX/PickY.
    if (nav.PickPending) {
        TGLBaseSceneObject *picked = nav.Pick([this](int x, int y) { return GLSceneViewer1->PickAt(x, y); });
        if (wall_->IsPicturePlane(picked)) {
            TGLBaseSceneObject *holder = picked->Parent();
            const bool same = holder->Name() == SelectedDummyName;
            // Clicking the selected picture again does nothing, unless a double click asked for
            // zoom or the whole wall is framed (FramedNode is GLDummyExtens). Example: a single
            // click on another picture selects it, and frames it only when chkJustClickToInqudre
            // is on.
            if (!same || nav.ZoomOnPick || nav.FramedNode == GLDummyExtens) {
                if (nav.ZoomOnPick || (!same && gVars.chkJustClickToInqudre))
                    Inquadra(holder, true);
                SelectedDummyName = holder->Name();
                DrawAppCaption(ExtractFileName(PictureWall::PathOf(holder)));
                overlay_->ShowSelection(PictureWall::SizeOf(holder), PictureWall::PathOf(holder));
            }
        } else if (overlay_->IsExit(picked)) {
            // A click on the overlay's exit object closes the window.
            close();
        }
        // The double-click request serves this one pick only.
        nav.ZoomOnPick = false;
    }

    // ShownSelection trails SelectedDummyName, so the ring and texts are redone once per change
    // rather than every frame. An emptied name hides the ring and clears the selection texts.
    if (SelectedDummyName != ShownSelection) {
        ShownSelection = SelectedDummyName;
        if (!SelectedDummyName.isEmpty()) {
            overlay_->PlaceRing(wall_->Find(SelectedDummyName), gVars.chkShowPictureSelector);
        } else {
            overlay_->HideRing();
            overlay_->ClearSelection();
        }
    }

    bool steering = nav.ZoomInHeld || nav.ZoomOutHeld;
    // Held keys count only while the window is active and no modal dialog is open, so keys pressed
    // in a dialog never move the camera.
    if (isActiveWindow() && QApplication::activeModalWidget() == nullptr) {
        const HeldKeys held = HeldNow();
        nav.MoveByKeys(dt, held, Speeds());
        steering = steering || held.zoomIn || held.zoomOut || held.left || held.right || held.up || held.down;
    }
    // Nothing moves and nothing is about to: the frame clock waits for the next event, so a
    // still wall costs no processor time.
    // The first frames are drawn one after the other all the same: software OpenGL prepares its
    // work for the scene's states on them, at the start rather than in the middle of a later load.
    if (warmUpFrames_ > 0 && GLSceneViewer1->Buffer().FrameCount() > 0) {
        // Once the first frame is drawn, the next four calls (warmUpFrames_ starts at 4) skip the
        // rest check. While FrameCount is still 0, the counter does not fall.
        --warmUpFrames_;
        return;
    }
    if (!moved && !steering && !nav.PickPending)
        GLCadencer1->RestUntilEvent();
}

void TfrmMain::Inquadra(TGLBaseSceneObject *node, bool withDistance) {
    navigator_->Inquadra(node, withDistance, Speeds());
}

void TfrmMain::ZoomAll() { navigator_->ZoomAll(Speeds()); }

void TfrmMain::ResetSelection() {
    SelectedDummyName.clear();
    DrawAppCaption(QString());
}

// --- keys, mouse, wheel ----------------------------------------------------------------------

bool TfrmMain::focusNextPrevChild(bool) { return false; }  // Tab is a navigation key here

void TfrmMain::keyPressEvent(QKeyEvent *event) {
    // Every press updates KeyState, which HeldNow polls each frame, before any character handling.
    platform::KeyState::KeyPressed(event->key(), event->modifiers(), event->isAutoRepeat());
    if (!event->text().isEmpty() || event->key() == Qt::Key_Escape)
        FormKeyPress(event->key() == Qt::Key_Escape ? QChar(0x1B) : event->text().at(0));
    event->accept();
}

void TfrmMain::keyReleaseEvent(QKeyEvent *event) {
    platform::KeyState::KeyReleased(event->key(), event->modifiers(), event->isAutoRepeat());
    // Auto-repeat releases are skipped, so a held key's command runs once, at the real release.
    if (!event->isAutoRepeat())
        FormKeyUp(event->key(), event->modifiers());
    event->accept();
}

void TfrmMain::FormKeyPress(QChar c) {
    // Any typed character stops the slide show. Only Escape goes further, taking the first case
    // that fits: stop the load, leave full screen, or close.
    StopSlideShow();
    if (c != QChar(0x1B))
        return;
    if (LoadingPictures())
        loader_->Stop();
    else if (IsFullScreen())
        ToggleFullScreen();
    else
        close();
}

void TfrmMain::FormKeyUp(int key, Qt::KeyboardModifiers shift) {
    // The running state is read before StopSlideShow, so F11 toggles: a running show stays
    // stopped, and a stopped one is started.
    const bool wasRunning = SlideShowRunning();
    StopSlideShow();
    const bool alt = shift & Qt::AltModifier, ctrl = shift & Qt::ControlModifier, sh = shift & Qt::ShiftModifier;
    switch (key) {
    case Qt::Key_Space: GoToDummy(NavigateNext); break;
    case Qt::Key_Backspace: GoToDummy(NavigatePrevious); break;
    case Qt::Key_Home: GoToDummy(NavigateFirst); break;
    case Qt::Key_End: GoToDummy(NavigateLast); break;
    // Tab reaches this point because focusNextPrevChild refuses to move focus. Alt+Tab is ignored,
    // and Shift+Tab or Backtab steps back.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (!alt)
            GoToDummy((sh || key == Qt::Key_Backtab) ? NavigatePrevious : NavigateNext);
        break;
    case Qt::Key_Insert:
    case Qt::Key_F3:
        // With Shift the folder browser opens; without it, the picture browser.
        if (sh) BrowseFolder(); else BrowsePicture();
        break;
    case Qt::Key_Delete:
        if (!alt && !ctrl)
            DeletePicture();
        break;
    case Qt::Key_F4: OpenOptions(); break;
    case Qt::Key_R: RotatePictue(); break;
    case Qt::Key_M: MirrorPicture(); break;
    case Qt::Key_T: TilePicture(); break;
    case Qt::Key_F5: ReloadImages(); break;
    case Qt::Key_F11:
        if (!wasRunning)
            StartSlideShow();
        break;
    case Qt::Key_F1: mniProgramHelpClick(); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter frames the selected picture, and with Alt it also toggles full screen. Alt+Enter
        // with no selection only toggles.
        if (!SelectedDummyName.isEmpty()) {
            Inquadra(wall_->Find(SelectedDummyName), true);
            if (alt)
                ToggleFullScreen();
        } else if (alt) {
            ToggleFullScreen();
        }
        break;
    case Qt::Key_Asterisk:
        // Only the keypad's asterisk zooms out to the whole wall.
        if (shift & Qt::KeypadModifier)
            ZoomAll();
        break;
    default: break;
    }
}

void TfrmMain::wheelEvent(QWheelEvent *event) {
    FormMouseWheel(event->modifiers(), event->angleDelta().y());
    event->accept();
}

// Modifiers are ignored; the raw angle delta (120 per notch on most mice) goes to the navigator.
void TfrmMain::FormMouseWheel(Qt::KeyboardModifiers, int wheelDelta) { navigator_->Wheel(wheelDelta, Speeds()); }

void TfrmMain::GLSceneViewer1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
    // Any button stops the slide show; only the left button picks or presses HUD buttons.
    StopSlideShow();
    if (button != Qt::LeftButton)
        return;
    Navigator &nav = *navigator_;
    nav.PickX = x;
    nav.PickY = y;
    nav.PickPending = true;
    // A pressed HUD button shows its pressed look, and timKeysOff releases it 100 ms later.
    if (overlay_->Press(x, y)) {
        timKeysOff->start();
        RepaintViewer();
    }
    // The first button hit acts; the click is then no pick.
    const int button0 = overlay_->ButtonAt(x, y);
    if (button0 < 0)
        return;
    // A hit on an overlay button cancels the pick just requested, so the click does not also
    // select a picture behind the button.
    nav.PickPending = false;
    switch (button0) {
    case btnNext: GoToDummy(NavigateNext); break;
    case btnPrevious: GoToDummy(NavigatePrevious); break;
    case btnBrowse: BrowsePicture(); break;
    case btnZoomAll: ZoomAll(); break;
    case btnFullScreen: ToggleFullScreen(); break;
    // The zoom buttons set held flags that GLCadencer1Progress counts as steering until a mouse
    // move clears them.
    case btnZoomIn: nav.ZoomInHeld = true; break;
    case btnZoomOut: nav.ZoomOutHeld = true; break;
    }
}

void TfrmMain::GLSceneViewer1MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers, int x, int y) {
    Navigator &nav = *navigator_;
    // With no button held, moving the pointer clears both held-zoom flags whenever Hover returns
    // true.
    if (!(buttons & (Qt::LeftButton | Qt::RightButton)) && overlay_->Hover(x, y))
        nav.ZoomInHeld = nav.ZoomOutHeld = false;
    // A left drag moves the view only when a press has recorded a pick point (-9999 marks none)
    // and the pointer is not over an overlay button.
    if ((buttons & Qt::LeftButton) && nav.PickX != -9999 && nav.PickY != -9999 && overlay_->ButtonAt(x, y) < 0)
        nav.Drag(x, y, Speeds());
}

// A double click asks for zoom only on a picture plane; the next pick in GLCadencer1Progress uses
// the request and then clears it.
void TfrmMain::GLSceneViewer1DblClick() { navigator_->ZoomOnPick = wall_->IsPicturePlane(navigator_->PickedObject); }

bool TfrmMain::eventFilter(QObject *watched, QEvent *event) {
    // Key events from the viewer go to the window's own handlers and are consumed; all other
    // viewer events fall through to the base filter.
    if (watched == GLSceneViewer1) {
        switch (event->type()) {
        case QEvent::KeyPress:
            keyPressEvent(static_cast<QKeyEvent *>(event));
            return true;
        case QEvent::KeyRelease:
            keyReleaseEvent(static_cast<QKeyEvent *>(event));
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Files and folders, and web addresses (refused with a message at the drop), with
            // the copy effect only.
            auto *e = static_cast<QDragMoveEvent *>(event);
            if (!ReadDroppedItems(e->mimeData()).IsEmpty() && (e->possibleActions() & Qt::CopyAction)) {
                e->setDropAction(Qt::CopyAction);
                e->accept();
            } else {
                e->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto *e = static_cast<QDropEvent *>(event);
            const DroppedItems dropped = ReadDroppedItems(e->mimeData());
            if (dropped.IsEmpty() || !(e->possibleActions() & Qt::CopyAction)) {
                e->ignore();
                return true;
            }
            e->setDropAction(Qt::CopyAction);
            e->accept();
            // The drag source waits for the answer: the pictures load after it has it.
            QMetaObject::invokeMethod(this, [this, dropped] { DropPaths(dropped); }, Qt::QueuedConnection);
            return true;
        }
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- window events ---------------------------------------------------------------------------

void TfrmMain::WMLoadParams(const QByteArray &activationToken) {
    // The token is handed to the platform before raise and activateWindow, so the window system
    // can let this window take focus.
    platform::UseActivationToken(activationToken);
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    LoadFromParams();
}

void TfrmMain::closeEvent(QCloseEvent *event) {
    // Loads end here: nothing more goes on the wall, and the workers are told to give up.
    loader_->Cancel();
    StopSlideShow();
    // The clock stops at close; waiting for workers comes later, in FormDestroy.
    GLCadencer1->SetEnabled(false);
    event->accept();
}

void TfrmMain::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (!openGLOk_)
        return;
    screenModes_->PlaceView();
    // Scene scale waits for formCreated_, since the overlay and screen mode are first set up in
    // FormCreate.
    if (formCreated_)
        CalculateSceneScale();
}

void TfrmMain::changeEvent(QEvent *event) {
    // Losing activation resets KeyState, so a key released in another window does not stay held
    // for HeldNow.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        platform::KeyState::Reset();
    QWidget::changeEvent(event);
}

void TfrmMain::RepaintViewer() {
    // Without OpenGL the viewer is never shown, and so it is never repainted.
    if (GLSceneViewer1 && GLSceneViewer1->isVisible())
        GLSceneViewer1->Repaint();
}

// The interval is read from the options at every start.
void TfrmMain::StartSlideShow() { slideShow_->Start(gVars.spnSlideChangeTime); }
