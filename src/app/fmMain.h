#pragma once
// TfrmMain: the main window. It owns the scene and its viewer, the frame clock, the timers, the
// context menu and the rooms that do the work, and wires the user's input to them:
//   PictureWall  the pictures as scene nodes          Navigator    camera goals, framing, picking
//   Overlay      HUD texts, buttons, selection ring   ScreenModes  window / full screen
//   SlideShow    the timed stepping                   Loader       pictures onto the wall
//   UserPrompts  everything that asks the user
// The handlers keep their names and mostly hand the work to a room in a line. Its files:
//   fmMain.cpp          creation, display options, events, frame update, closing
//   fmMainLoads.cpp     where pictures come from (command line, dialog, folders, drops,
//                       reload, folder steps) and what the loader asks of the window
//   fmMainCommands.cpp  context menu, options, delete, save and send, links, picture tools

#include "app/MainMenu.h"
#include "app/MainScene.h"
#include "app/Navigator.h"
#include "app/Overlay.h"
#include "app/PictureDetail.h"
#include "app/PictureWall.h"
#include "app/ScreenModes.h"
#include "app/SlideShow.h"
#include "app/UserPrompts.h"
#include "loader/FolderList.h"
#include "loader/Loader.h"
#include "scene/GLComponents.h"

#include <QByteArray>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QTimer;
class TGLBaseSceneObject;
class TGLCadencer;
class TGLCamera;
class TGLDummyCube;
class TGLMaterialLibrary;
class TGLScene;
class TGLSceneViewer;
class TGLSkyDome;
class TGLAnnulus;
class TGLHUDText;
class TGLHUDSprite;
class TGLWindowsBitmapFont;
struct DroppedItems;

class TfrmMain : public QWidget, public MainSceneNodes, public MainMenuEntries, private LoaderHost {
    Q_OBJECT
public:
    // prompts: who asks the user (the real dialogs when none is given); it must outlive the window.
    explicit TfrmMain(UserPrompts *prompts = nullptr, QWidget *parent = nullptr);
    ~TfrmMain() override;

    // --- components ----------------------------------------------------------------------
    TGLSceneViewer *GLSceneViewer1 = nullptr;
    std::unique_ptr<TGLScene> GLScene1;
    std::unique_ptr<TGLCadencer> GLCadencer1;
    std::unique_ptr<TGLMaterialLibrary> GLMatLib1;
    std::unique_ptr<TGLMaterialLibrary> GLMatLib2;
    std::unique_ptr<TGLWindowsBitmapFont> GLWindowsBitmapFont1;
    std::unique_ptr<TGLWindowsBitmapFont> GLWindowsBitmapFont2;
    QTimer *timKeysOff = nullptr;
    QTimer *timLogo = nullptr;
    QTimer *timSlideShow = nullptr;

    // The scene nodes (MainSceneNodes) and the context menu's entries (MainMenuEntries) are
    // members of the window by their names.

    // --- the rooms ------------------------------------------------------------------------
    PictureWall &Wall() { return *wall_; }
    Navigator &Nav() { return *navigator_; }
    Overlay &HUD() { return *overlay_; }
    ScreenModes &Screen() { return *screenModes_; }
    SlideShow &Slides() { return *slideShow_; }
    PictureDetail &Detail() { return *detail_; }
    Loader &Loads() { return *loader_; }
    UserPrompts &Prompts() { return *prompts_; }

    // --- wall and load state ----------------------------------------------------------------
    QString SelectedDummyName;  // the selected holder; empty: none
    QString ShownSelection;     // the selection the ring and texts show
    TFolderFileList FolderFileList;
    bool LoadingPictures() const { return loader_->Running(); }
    bool MaxPicturesMessageShown() const { return loader_->MaxPicturesMessageShown(); }

    // --- creation and display -------------------------------------------------------------
    bool CheckOpenGL();
    void DrawAppCaption(const QString &name);
    void SetUpMostNonDynamicOptions();
    void ToggleFullScreen() { screenModes_->Toggle(); }
    void SetFullScreen() { screenModes_->SetFullScreen(); }
    void SetWindowScreen() { screenModes_->SetWindowScreen(); }
    bool IsFullScreen() const { return screenModes_->IsFullScreen(); }
    void CalculateSceneScale();

    // --- the wall -------------------------------------------------------------------------
    int PictureCount() const override { return wall_->Count(); }
    // Adds one picture at the end of the wall (through the loader, like every load).
    void AddPic(const QString &path);
    void ResetGLDummyColumns(bool redrawCaption);
    void SelectObjectByChild(int i);
    void SubProc0001(const QString &path);
    void ReloadImages();
    void RealignImages();
    bool RemovePicture();
    void mniRemovePictureClick();
    void mniRemoveAllPicturesClick();

    // --- sources (fmMainLoads.cpp) ----------------------------------------------------------
    void LoadFromParams();
    void BrowsePicture();
    void BrowseFolder();
    // Adds the pictures of the paths (files and folders, in order) as one load.
    void DropFileTargetSceneDrop(const QStringList &paths);
    // A drop on the 3D view: its files and folders load, its web addresses are refused.
    void DropPaths(const DroppedItems &items);
    void ClearFolderFileList() { FolderFileList.clear(); }
    void AddFolderFile(const QString &folder, const QString &baseName, const QString &ext, int32_t size,
                       int32_t time, int32_t attr);
    // The start-up folder of chkLoadPicturesOnRun / edtRunAtStartUpFolder.
    void LoadStartUpFolder();
    // The picture files among the paths go into the desktop's list of recent files.
    void RememberOpened(const QStringList &paths);

    // --- navigation -----------------------------------------------------------------------
    void GLCadencer1Progress(double deltaTime, double newTime);
    void Inquadra(TGLBaseSceneObject *node, bool withDistance);
    void ZoomAll();
    void GoToDummy(TNavigate direction);
    void ResetSelection();
    void FormKeyUp(int key, Qt::KeyboardModifiers shift);
    void FormKeyPress(QChar c);
    void FormMouseWheel(Qt::KeyboardModifiers shift, int wheelDelta);
    void GLSceneViewer1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void GLSceneViewer1MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y);
    void GLSceneViewer1DblClick();
    void StartSlideShow();
    void timSlideShowTimer() { slideShow_->Tick(); }
    void StopSlideShow() { slideShow_->Stop(); }
    bool SlideShowRunning() const { return slideShow_->Running(); }
    bool ButtonHit(int index, int x, int y) const { return overlay_->ButtonHit(index, x, y); }
    void timKeysOffTimer();

    // --- context menu, options, file operations, picture tools (fmMainCommands.cpp) ---------
    void PopupMenu1Popup();
    // "Tile N×N", "Tile 1×1" or "Tile" for the selected picture.
    QString TileCaption() const;
    void OpenOptions();
    void DeletePicture();
    void RememberNeighbour();
    void SelectAfterDelete();
    void RotatePictue();
    void MirrorPicture();
    void TilePicture();
    // The file path of the selected picture; empty when none is selected.
    QString SelectedPicturePath() const;
    void mniCopyToClick();
    void mniDesktopClick();
    void mniMyDocumentsClick();
    void mniMyPicturesClick();
    void mniWebBrowserClick();
    void mniMailRecipientClick();
    void mniSetasWallpaperClick() {}
    void mniDeleteClick() { DeletePicture(); }
    void mniProgramHelpClick();
    void mniFAQClick();
    void mniHomepageClick();
    void mniCheckforUpdateClick();
    void mniAboutClick() { prompts_->ShowAbout(); }
    void mniCreditsToClick() { prompts_->ShowCredits(); }
    void mniGetMoreProductsClick();
    void mniRegisterToNewsletterClick();
    void mniSellTamsorelProductsClick();
    void mniTellaFriendSendEmailClick();
    void mniOptionsClick() { OpenOptions(); }
    void mniExitClick() { close(); }

    // What LoadFromParams loaded over the window's life: every picture path it added.
    const QStringList &ParamsPaths() const { return paramsPaths_; }
    int LoadFromParamsCalls() const { return loadFromParamsCalls_; }
    // Whether a load runs or waits.
    bool LoadRunning() const { return loader_->Running(); }
    // Ends the loads for the window's closing and waits a bounded time for the workers; false
    // when one is stuck (the work folder then stays, as a worker may still use it).
    bool ShutDownLoads(int timeoutMs);

    // Told every progress text of a load ("Loading picture k/n"), for tests and tools.
    std::function<void(const QString &text)> ProgressObserver;

public Q_SLOTS:
    // The hand-off message of a later start: restore or raise the window, then LoadFromParams.
    void WMLoadParams(const QByteArray &activationToken);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void changeEvent(QEvent *event) override;

private:
    // LoaderHost
    void StartOfLoad(const QString &path) override { SubProc0001(path); }
    void AttachPicture(const PreparedPicture &picture) override;
    void ShowLimitMessage(int limit) override;
    void LoadRunningChanged(bool running) override;
    void ShowLoadProgress(const QString &text) override;
    void ShowLoadError(const QString &text) override;

    void FormCreate();
    void FormDestroy();
    void CreateComponents();
    void CreateRooms();
    // Each menu entry to its handler.
    void ConnectMenu();
    // The selected holder when its picture was decoded (Tag 0); null otherwise.
    TGLBaseSceneObject *LoadedSelection() const;
    void RepaintViewer();
    NavigationSpeeds Speeds() const;
    HeldKeys HeldNow() const;
    // A load plan with the current picture-quality settings and limit.
    LoadPlan NewPlan() const;
    // A plan of these items that selects the last picture and frames the wall when it ends (an
    // empty list does nothing unless evenWhenEmpty).
    LoadPlan EndingInTheLastPicture(QList<LoadItem> items, bool evenWhenEmpty);
    // The sharpness of the pictures follows the view: soon after the camera moved or the wall
    // changed, the pictures seen large get their full maps and far ones give theirs back.
    void ScheduleDetail();
    static qint64 MapCacheBudget();
    void UpdateDetail();
    // The end of a load from a source: the last picture selected and the wall framed.
    void SelectLastAndFrame();
    // Replaces the wall with one picture file (a folder step, the file after a deletion), then
    // runs `then`.
    void ShowSingleFile(const QString &path, std::function<void()> then);

    std::unique_ptr<UserPrompts> ownPrompts_;
    UserPrompts *prompts_ = nullptr;
    TComponentOwner components_;
    std::unique_ptr<PictureWall> wall_;
    std::unique_ptr<Navigator> navigator_;
    std::unique_ptr<Overlay> overlay_;
    std::unique_ptr<ScreenModes> screenModes_;
    std::unique_ptr<SlideShow> slideShow_;
    Loader *loader_ = nullptr;
    std::unique_ptr<PictureDetail> detail_;
    std::shared_ptr<MapCache> mapCache_;
    int warmUpFrames_ = 4;
    QTimer *detailTimer_ = nullptr;
    QStringList paramsPaths_;
    int loadFromParamsCalls_ = 0;
    bool formCreated_ = false;
    bool openGLOk_ = false;
    bool workersDone_ = true;
    double frameIntervalBeforeLoad_ = 0;
    // Working values of one deletion (RememberNeighbour, SelectAfterDelete).
    int neighbourIndex_ = -1;
    QString nextFile_;
};
