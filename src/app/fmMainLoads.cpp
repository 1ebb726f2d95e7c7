// Where pictures come from: the command line (also handed over by a later start), the open
// dialog, folders, drops, a reload, a step through a folder. Each source turns its input into a
// load plan for the loader; the plan is made when the load starts, so a load that waits for
// another one reads its hand-off key, or lists its folder, when its turn comes. Commands that
// would start a second load from the window's own state (browse, reload, folder steps) are let
// go while one runs.

#include "app/fmMain.h"

#include "app/BenchLog.h"
#include "app/DroppedItems.h"
#include "loader/LoadPlans.h"
#include "loader/PictureMaterial.h"
#include "picture/PictureFormats.h"
#include "platform/Errors.h"
#include "picture/PictureMimeTypes.h"
#include "platform/KeyState.h"
#include "platform/RecentFiles.h"
#include "scene/GLCadencer.h"
#include "scene/GLObjects.h"
#include "scene/GLScene.h"
#include "settings/Options.h"
#include "settings/gRegistry.h"
#include "settings/gVars.h"
#include "util/ShellOps.h"
#include "util/gUtils.h"

#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>

namespace {

// While pictures load, the view draws at most 20 frames a second: smooth enough to follow (no
// gap near 100 ms), and on a software renderer it leaves the processor to the workers.
constexpr double kLoadFrameInterval = 0.05;

const QString kLoadFromParamsError = QStringLiteral("Cannot load from parameters!\r\n\r\nError: ");

} // namespace

LoadPlan TfrmMain::NewPlan() const {
    LoadPlan plan;
    plan.Settings = CurrentTextureMapSettings();
    plan.Limit = gVars.spnMaxPicturesAtOnce;
    return plan;
}

LoadPlan TfrmMain::EndingInTheLastPicture(QList<LoadItem> items, bool evenWhenEmpty) {
    LoadPlan plan = NewPlan();
    if (items.isEmpty() && !evenWhenEmpty)
        return plan;
    plan.Items = std::move(items);
    plan.Finish = [this](LoadEnd) { SelectLastAndFrame(); };
    return plan;
}

void TfrmMain::SelectLastAndFrame() {
    SelectObjectByChild(PictureCount() - 1);
    ZoomAll();
}

// --- what the loader asks of the window --------------------------------------------------------

void TfrmMain::AttachPicture(const PreparedPicture &picture) {
    wall_->Attach(picture, gVars.spnPicturesColumns, CurrentPictureMaterialSettings());
    BenchEvent("attached", wall_->Count());
    if (picture.Level > 0)
        ScheduleDetail();
}

void TfrmMain::ShowLimitMessage(int limit) {
    ZoomAll();
    GLCadencer1->Advance();  // the framed wall is drawn before the message
    ShowMsg(141,
            QStringLiteral("Maximum pictures allowed at time: %1\r\n\r\nYou can change this limit from options.").arg(limit),
            mbOK, miInformation, kRegKeyValues, QStringLiteral("MsgMaxPicturesAtTime"), QStringLiteral("Orvanta"),
            [this](const MsgRequest &request) { return prompts_->AskMessage(request); });
}

void TfrmMain::LoadRunningChanged(bool running) {
    BenchEvent(running ? "load-start" : "load-end", wall_->Count());
    if (running) {
        frameIntervalBeforeLoad_ = GLCadencer1->MinDeltaTime;
        GLCadencer1->MinDeltaTime = std::max(frameIntervalBeforeLoad_, kLoadFrameInterval);
    } else {
        GLCadencer1->MinDeltaTime = frameIntervalBeforeLoad_;
    }
    overlay_->ShowLoading(running, gVars.chkShowLoadingText);
    RepaintViewer();
}

void TfrmMain::ShowLoadProgress(const QString &text) {
    overlay_->SetLoadingText(text);
    if (ProgressObserver)
        ProgressObserver(text);
}

void TfrmMain::ShowLoadError(const QString &text) { prompts_->ShowErrorMessage(text); }

// --- the wall's own steps ----------------------------------------------------------------------

void TfrmMain::AddPic(const QString &path) {
    if (!IsPictureFile(path))
        return;
    loader_->Enqueue([this, path] {
        LoadPlan plan = NewPlan();
        plan.Items.append(LoadItem{path});
        return plan;
    });
}

void TfrmMain::SubProc0001(const QString &path) {
    try {
        RegWriteString(kRegKeyValues, QStringLiteral("CP"), ExtractFilePath(path));
    } catch (const OrvantaError &) {
        // The folder is only remembered; a refused write does not stop the load.
    }
    if (!platform::KeyState::CtrlHeld())
        ResetGLDummyColumns(false);
}

void TfrmMain::ResetGLDummyColumns(bool redrawCaption) {
    detail_->Reset();
    SelectedDummyName.clear();
    navigator_->ForgetNodesUnder(GLDummyColumns);
    wall_->Clear();
    if (redrawCaption)
        DrawAppCaption(QString());
}

void TfrmMain::SelectObjectByChild(int i) {
    TGLCustomSceneObject *holder = wall_->Holder(i);
    if (!holder)
        return;
    SelectedDummyName = holder->Name();
    overlay_->ShowSelection(PictureWall::SizeOf(holder), PictureWall::PathOf(holder));
    DrawAppCaption(ExtractFileName(PictureWall::PathOf(holder)));
}

void TfrmMain::RealignImages() {
    wall_->Realign(gVars.spnPicturesColumns);
    if (TGLCustomSceneObject *selected = wall_->Find(SelectedDummyName))
        overlay_->MoveRing(selected);
}

bool TfrmMain::RemovePicture() {
    if (SelectedDummyName.isEmpty())
        return false;
    try {
        TGLCustomSceneObject *holder = wall_->Find(SelectedDummyName);
        if (!holder)
            throw OrvantaError(QStringLiteral("Picture %1 not found").arg(SelectedDummyName));
        navigator_->ForgetNodesUnder(holder);
        wall_->Remove(holder);
        return true;
    } catch (const std::exception &e) {
        prompts_->ShowErrorMessage(QStringLiteral("Cannot remove picture!\r\n\r\nError: ") + MessageOf(e));
        return false;
    }
}

void TfrmMain::mniRemovePictureClick() {
    if (RemovePicture())
        ResetSelection();
}

void TfrmMain::mniRemoveAllPicturesClick() {
    ResetGLDummyColumns(true);
    ClearFolderFileList();
}

void TfrmMain::ReloadImages() {
    if (PictureCount() == 0 || LoadRunning())
        return;
    const QString remembered = SelectedPicturePath();
    const QStringList paths = wall_->Paths();
    loader_->Enqueue([this, paths, remembered] {
        LoadPlan plan = NewPlan();
        plan.Begin = [this] {
            ResetSelection();
            overlay_->HideRing();
            ResetGLDummyColumns(true);
        };
        plan.Items = ReloadItems(paths);
        plan.Finish = [this, remembered](LoadEnd) {
            const int kept = wall_->Paths().indexOf(remembered);
            SelectObjectByChild(kept >= 0 ? kept : 0);
            overlay_->ShowRing(gVars.chkShowPictureSelector);
        };
        return plan;
    });
}

// --- sources -----------------------------------------------------------------------------------

void TfrmMain::LoadFromParams() {
    ++loadFromParamsCalls_;
    loader_->Enqueue(
        [this] {
            LoadPlan plan = NewPlan();
            // The whole key at once: a later start may replace it at any moment.
            const QMap<QString, QString> handOff = RegReadKey(kRegKeyParams);
            plan.Items = HandOffItems(handOff, RecursiveBrowseOption());
            QStringList named;
            for (auto it = handOff.begin(); it != handOff.end(); ++it)
                if (it.key() != QStringLiteral("count"))
                    named.append(it.value());
            RememberOpened(named);
            for (const LoadItem &item : plan.Items)
                paramsPaths_.append(item.Path);
            plan.Finish = [this](LoadEnd end) {
                if (end != LoadEnd::Failed)
                    SelectLastAndFrame();
            };
            return plan;
        },
        kLoadFromParamsError);
}

void TfrmMain::BrowsePicture() {
    if (LoadRunning())
        return;
    QString folder = RegReadString(kRegKeyValues, QStringLiteral("CP"));
    if (folder.trimmed().isEmpty() || !QFileInfo(folder).isDir())
        folder = GetMyPicturesFolder();
    OpenPicturesRequest request;
    request.folder = folder;
    request.selectedName = ExtractFileName(SelectedPicturePath());
    request.filter = ToQtDialogFilter(BuildOpenDialogFilter(PictureExtensions));
    const QStringList files = prompts_->ChoosePictures(request);
    if (files.isEmpty() || LoadRunning())
        return;
    RememberOpened(files);
    // The wall is emptied only when the first chosen file is a picture file.
    loader_->Enqueue([this, files] { return EndingInTheLastPicture(ChosenFileItems(files), true); });
}

void TfrmMain::BrowseFolder() {
    if (LoadRunning())
        return;
    QString start = RegReadString(kRegKeyValues, QStringLiteral("CP"));
    if (start.trimmed().isEmpty() || !QFileInfo(start).isDir())
        start = GetMyPicturesFolder();
    const QString folder = prompts_->ChooseFolder(start);
    if (!folder.isEmpty())
        DropFileTargetSceneDrop({folder});
}

void TfrmMain::DropFileTargetSceneDrop(const QStringList &paths) {
    StopSlideShow();
    loader_->Enqueue([this, paths] { return EndingInTheLastPicture(PathItems(paths, RecursiveBrowseOption()), false); });
}

void TfrmMain::DropPaths(const DroppedItems &items) {
    if (!items.WebAddresses.isEmpty())
        prompts_->ShowInformation(WebAddressRefusal(items.WebAddresses));
    if (!items.Paths.isEmpty()) {
        RememberOpened(items.Paths);
        DropFileTargetSceneDrop(items.Paths);
    }
}

void TfrmMain::RememberOpened(const QStringList &paths) {
    // Picture files named by the user (not the contents of folders), a bounded number, in the
    // desktop's list of recent files. The list belongs to every program and is written under a
    // lock, so it is written apart from the user-interface thread.
    constexpr int kMostRemembered = 20;
    QStringList files;
    for (const QString &p : paths)
        if (files.size() < kMostRemembered && IsPictureFile(p) && QFileInfo(p).isFile())
            files.append(QFileInfo(p).absoluteFilePath());
    if (files.isEmpty())
        return;
    QThreadPool::globalInstance()->start([files] {
        for (const QString &f : files)
            platform::RecordRecentFile(f, PictureMimeTypeOfFile(f));
    });
}

void TfrmMain::AddFolderFile(const QString &folder, const QString &baseName, const QString &ext, int32_t size,
                             int32_t time, int32_t attr) {
    try {
        FolderFileList.push_back(AList{folder, baseName, ext, size, time, attr});
    } catch (const std::exception &e) {
        prompts_->ShowErrorMessage(MessageOf(e));
    }
}

void TfrmMain::LoadStartUpFolder() {
    // Runs after the command line's load: only a wall that is still empty gets the folder.
    loader_->Enqueue([this] {
        const QString folder = StartUpFolderOption();
        if (PictureCount() > 0 || folder.isEmpty())
            return NewPlan();
        return EndingInTheLastPicture(PathItems({folder}, RecursiveBrowseOption()), false);
    });
}

// --- stepping ----------------------------------------------------------------------------------

void TfrmMain::GoToDummy(TNavigate direction) {
    if (PictureCount() >= 2) {
        const int i = Navigator::StepTarget(direction, wall_->IndexOf(wall_->Find(SelectedDummyName)), PictureCount());
        Inquadra(wall_->Holder(i), false);
        SelectObjectByChild(i);
        return;
    }
    if (LoadRunning())
        return;
    // Zero or one picture: step through the files of the folder.
    ClearFolderFileList();
    QString folder;
    if (PictureCount() == 0) {
        folder = RegReadString(kRegKeyValues, QStringLiteral("CP"));
        if (folder.trimmed().isEmpty() || !QFileInfo(folder).isDir())
            folder = GetMyPicturesFolder();
    } else {
        folder = ExtractFilePath(PictureWall::PathOf(wall_->Holder(0)));
    }
    ListFolderPictures(FolderFileList, folder);
    if (FolderFileList.empty()) {
        Inquadra(GLDummyColumns, true);
        ResetSelection();
        SelectObjectByChild(0);
        return;
    }
    const int last = int(FolderFileList.size()) - 1;
    int k = -1;
    if (PictureCount() == 1) {
        const QString shown = PictureWall::PathOf(wall_->Holder(0));
        for (int j = 0; j <= last; ++j)
            if (FolderFileList[size_t(j)].Path() == shown) {
                k = j;
                break;
            }
    }
    switch (direction) {
    case NavigateNext: k = k == last ? 0 : k + 1; break;
    case NavigatePrevious: k = k < 1 ? last : k - 1; break;
    case NavigateFirst: k = 0; break;
    case NavigateLast: k = last; break;
    }
    const bool wasEmpty = PictureCount() == 0;
    ShowSingleFile(FolderFileList[size_t(k)].Path(), [this, wasEmpty] {
        if (wasEmpty && PictureCount() > 0)
            Inquadra(wall_->Holder(0), true);
        SelectObjectByChild(0);
    });
}

void TfrmMain::ShowSingleFile(const QString &path, std::function<void()> then) {
    loader_->Enqueue([this, path, then] {
        LoadPlan plan = NewPlan();
        plan.Begin = [this] { ResetGLDummyColumns(false); };
        plan.Items.append(LoadItem{path});
        plan.Finish = [then](LoadEnd) { then(); };
        return plan;
    });
}
