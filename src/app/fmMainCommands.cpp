// The context menu and the commands it leads to: options, deleting, saving and sending the
// selected picture's file, the links of the product site, and the picture tools (rotate,
// mirror, tile).

#include "app/fmMain.h"

#include "loader/MapCache.h"

#include "dialogs/SaveSendDialogs.h"
#include "platform/Errors.h"
#include "platform/KeyState.h"
#include "scene/GLMaterial.h"
#include "scene/GLObjects.h"
#include "scene/GLScene.h"
#include "scene/GLSceneViewer.h"
#include "settings/Options.h"
#include "settings/gRegistry.h"
#include "settings/gVars.h"
#include "util/FileOps.h"
#include "util/Links.h"
#include "util/ShellOps.h"
#include "util/gUtils.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>


// --- the menu -------------------------------------------------------------------------------

void TfrmMain::ConnectMenu() {
    // Each menu action is paired with the handler it runs. The three wallpaper actions share one
    // handler.
    const std::pair<QAction *, std::function<void()>> handlers[] = {
        {mniBrowsePicture, [this] { BrowsePicture(); }},
        {mniBrowseFolder, [this] { BrowseFolder(); }},
        {mniNext, [this] { GoToDummy(NavigateNext); }},
        {mniPrevious, [this] { GoToDummy(NavigatePrevious); }},
        {mniStartSlideShow, [this] { StartSlideShow(); }},
        {mniZoomAll, [this] { ZoomAll(); }},
        {mniFullScreen, [this] { ToggleFullScreen(); }},
        {mniRotate, [this] { RotatePictue(); }},
        {mniMirror, [this] { MirrorPicture(); }},
        {mniTile, [this] { TilePicture(); }},
        {mniRemovePicture, [this] { mniRemovePictureClick(); }},
        {mniRemoveAllPictures, [this] { mniRemoveAllPicturesClick(); }},
        {mniCopyTo, [this] { mniCopyToClick(); }},
        {mniDesktop, [this] { mniDesktopClick(); }},
        {mniMyDocuments, [this] { mniMyDocumentsClick(); }},
        {mniMyPictures, [this] { mniMyPicturesClick(); }},
        {mniWebBrowser, [this] { mniWebBrowserClick(); }},
        {mniMailRecipient, [this] { mniMailRecipientClick(); }},
        {mniWallpaperWays[0], [this] { mniSetasWallpaperClick(); }},
        {mniWallpaperWays[1], [this] { mniSetasWallpaperClick(); }},
        {mniWallpaperWays[2], [this] { mniSetasWallpaperClick(); }},
        {mniDelete, [this] { mniDeleteClick(); }},
        {mniProgramHelp, [this] { mniProgramHelpClick(); }},
        {mniFAQ, [this] { mniFAQClick(); }},
        {mniHomepage, [this] { mniHomepageClick(); }},
        {mniCheckforUpdate, [this] { mniCheckforUpdateClick(); }},
        {mniAbout, [this] { mniAboutClick(); }},
        {mniCreditsTo, [this] { mniCreditsToClick(); }},
        {mniGetMoreProducts, [this] { mniGetMoreProductsClick(); }},
        {mniRegisterToNewsletter, [this] { mniRegisterToNewsletterClick(); }},
        {mniSellTamsorelProducts, [this] { mniSellTamsorelProductsClick(); }},
        {mniTellaFriendSendEmail, [this] { mniTellaFriendSendEmailClick(); }},
        {mniOptions, [this] { mniOptionsClick(); }},
        {mniExit, [this] { mniExitClick(); }},
    };
    // Passing `this` as the context ties each connection to the window's lifetime, so a handler
    // never runs after the window is gone.
    for (const auto &[action, handler] : handlers)
        connect(action, &QAction::triggered, this, handler);
    // The menu's states and captions are refreshed just before it opens, so they always match the
    // current selection.
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TfrmMain::PopupMenu1Popup);
}

// Gives the selected holder only when its picture is loaded, and null otherwise. The tools that
// change a plane or material therefore find nothing to act on while a picture is still empty.
TGLBaseSceneObject *TfrmMain::LoadedSelection() const {
    TGLCustomSceneObject *holder = wall_->Find(SelectedDummyName);
    return PictureWall::IsLoaded(holder) ? holder : nullptr;
}

QString TfrmMain::SelectedPicturePath() const { return PictureWall::PathOf(wall_->Find(SelectedDummyName)); }

// The caption names what a click will do. A tiled picture offers "Tile 1×1" to go back to a single
// picture. An untiled one offers the tile count from the options: with spnPictureTile 3 the
// caption is "Tile 3×3". With no loaded selection it reads just "Tile".
QString TfrmMain::TileCaption() const {
    TGLLibMaterial *material = wall_->MaterialOf(LoadedSelection());
    if (!material)
        return QStringLiteral("Tile");
    // TilePicture always sets X and Y together, so X alone tells whether the picture is tiled.
    if (material->TextureScale().X() != 1.0f)
        return QStringLiteral("Tile 1\u00D71");
    const QString n = QString::number(gVars.spnPictureTile);
    return QStringLiteral("Tile ") + n + QChar(0x00D7) + n;
}

void TfrmMain::PopupMenu1Popup() {
    // The slide show stops so it cannot move the selection while the menu is open.
    StopSlideShow();
    // The menu takes the keyboard: keys released while it is open are never seen here.
    platform::KeyState::Reset();
    mniFullScreen->setChecked(IsFullScreen());
    // The file commands need only a selected picture's path. The tools below also need a loaded
    // picture, because they change its plane or material.
    const bool hasSelection = PictureCount() > 0 && !SelectedDummyName.isEmpty();
    const bool isLoaded = LoadedSelection() != nullptr;
    for (QAction *a : {mniRemovePicture, mniDelete, mniCopyTo, mniSendTo->menuAction()})
        a->setEnabled(hasSelection);
    for (QAction *a : {mniRotate, mniMirror, mniTile, mniSetasWallpaper->menuAction()})
        a->setEnabled(hasSelection && isLoaded);
    SetMenuCaption(mniTile, TileCaption());
    // With a single picture, "remove picture" already does the same thing, so "remove all" stays
    // off.
    mniRemoveAllPictures->setEnabled(PictureCount() > 1);
}

// --- options --------------------------------------------------------------------------------

void TfrmMain::OpenOptions() {
    // These values are taken before editing so the code can tell afterwards whether an option that
    // shapes the maps or materials changed.
    const std::vector<int> before = ReloadingOptionValues();
    const int columnsBefore = gVars.spnPicturesColumns;

    prompts_->EditOptions([this] {
        SetUpMostNonDynamicOptions();
        mapCache_->SetBudget(MapCacheBudget());
    });

    // An empty wall has nothing to reload or realign, so the column check is skipped too.
    if (PictureCount() == 0)
        return;
    // Options that shape the pictures' maps or materials need the pictures prepared again.
    if (ReloadingOptionValues() != before &&
        ShowMsg(115, QStringLiteral("You have change the picture quality settings. Do you want to reload picture(s) now?"),
                mbYes | mbNo, miQuestion, kRegKeyValues, QStringLiteral("MsgReloadPictures"), QStringLiteral("Orvanta"),
                [this](const MsgRequest &request) { return prompts_->AskMessage(request); }) == mrYes)
        ReloadImages();
    // A new column count moves the pictures into a new layout, and the wall is framed again to fit
    // it.
    if (gVars.spnPicturesColumns != columnsBefore) {
        RealignImages();
        ZoomAll();
    }
}

// --- delete ---------------------------------------------------------------------------------

void TfrmMain::DeletePicture() {
    const QString caption = QStringLiteral("Confirm File Delete");
    if (SelectedDummyName.isEmpty())
        return;
    const QString path = SelectedPicturePath();
    // The file is checked before asking and again after the dialog, since it may be moved or
    // deleted while the question is open.
    if (!QFileInfo(path).isFile()) {
        prompts_->ShowPlainMessage(kSourceFileNotFound);
        return;
    }
    // Shift is read from the window system now, as the command runs.
    const bool toTrash = gVars.chkDeleteToRecycleBin && !platform::KeyState::ShiftHeld();
    // Recycling and deleting use different registry value names, so each kind of warning is
    // recorded on its own.
    if (ShowDelMsg(toTrash, path, kRegKeyValues,
                   toTrash ? QStringLiteral("MsgRecycleWarning") : QStringLiteral("MsgDeleteWarning"), caption,
                   [this](const DelMsgRequest &request) { return prompts_->AskDelete(request); }) != mrYes)
        return;
    if (!QFileInfo(path).isFile()) {
        prompts_->ShowPlainMessage(kSourceFileNotFound);
        return;
    }
    // This must run before RemovePicture, because it reads the index and path of the selected
    // holder, which the removal takes away.
    RememberNeighbour();
    if (toTrash) {
        QString reason;
        if (!SendToRecycleBin(path, &reason)) {
            // The desktop shows no error of its own here, so the failure is told here; the file
            // stays where it is (never deleted instead) and the picture stays on the wall.
            prompts_->ShowErrorMessage(TrashFailureText(path, reason));
            return;
        }
    } else if (!QFile::remove(path)) {
        ShowFileInUseError(QStringLiteral("Cannot delete"), path, *prompts_);
        return;
    }
    // The selection moves only when the holder really left the wall. If removal fails, the error
    // has already been shown.
    if (RemovePicture())
        SelectAfterDelete();
}

// With two or more pictures, the saved index is all that is needed. With fewer, the folder is
// listed so a file can be shown after the last picture goes.
void TfrmMain::RememberNeighbour() {
    neighbourIndex_ = wall_->IndexOf(wall_->Find(SelectedDummyName));
    nextFile_.clear();
    if (PictureCount() >= 2)
        return;
    ClearFolderFileList();
    ListFolderPictures(FolderFileList, ExtractFilePath(SelectedPicturePath()));
    const int count = int(FolderFileList.size());
    // With one picture, holder 0 is the picture being deleted.
    const QString first = PictureWall::PathOf(wall_->Holder(0));
    int k = 0;
    for (int j = 0; j < count; ++j)
        if (FolderFileList[size_t(j)].Path() == first) {
            // The file after it is picked, or the one before when it is last. With 5 files, a
            // match at 4 gives 3 and a match at 1 gives 2. A lone file gives -1, which the range
            // check below turns into no next file. With no match, k stays 0, the folder's first
            // file.
            k = j == count - 1 ? j - 1 : j + 1;
            break;
        }
    if (k >= 0 && k < count)
        nextFile_ = FolderFileList[size_t(k)].Path();
}

void TfrmMain::SelectAfterDelete() {
    if (PictureCount() > 0) {
        // If the deleted picture was last, the index is clamped. Example: 4 pictures and index 3
        // deleted leaves a count of 3, so index 2 is selected.
        if (neighbourIndex_ > PictureCount() - 1)
            neighbourIndex_ = PictureCount() - 1;
        // A negative index falls through to ResetSelection below.
        if (neighbourIndex_ >= 0) {
            Inquadra(wall_->Holder(neighbourIndex_), false);
            SelectObjectByChild(neighbourIndex_);
            return;
        }
    } else if (!nextFile_.isEmpty() && QFileInfo(nextFile_).isFile() && !LoadRunning()) {
        ShowSingleFile(nextFile_, [this] {
            // The load may have added nothing, so the selection is reset in that case.
            if (PictureCount() > 0) {
                Inquadra(wall_->Holder(0), false);
                SelectObjectByChild(0);
            } else {
                ResetSelection();
            }
        });
        return;
    }
    ResetSelection();
}

// --- save and send --------------------------------------------------------------------------

void TfrmMain::mniCopyToClick() {
    // The last folder used is kept in the registry value "SP". A refused write is shown as an
    // error instead of leaving the callback.
    if (!SelectedDummyName.isEmpty())
        SavePictureAs(
            SelectedPicturePath(),
            SaveFolderMemory{[] { return RegReadString(kRegKeyValues, QStringLiteral("SP")); },
                             [this](const QString &folder) {
                                 try {
                                     RegWriteString(kRegKeyValues, QStringLiteral("SP"), folder);
                                 } catch (const OrvantaError &e) {
                                     prompts_->ShowErrorMessage(e.Message());
                                 }
                             }},
            [this](const SaveDialogSetup &setup) { return prompts_->ChooseSaveFile(setup); }, *prompts_);
}

void TfrmMain::mniDesktopClick() {
    if (!SelectedDummyName.isEmpty())
        SendToFolder(SelectedPicturePath(), SendTarget::Desktop, *prompts_);
}

void TfrmMain::mniMyDocumentsClick() {
    if (!SelectedDummyName.isEmpty())
        SendToFolder(SelectedPicturePath(), SendTarget::MyDocuments, *prompts_);
}

void TfrmMain::mniMyPicturesClick() {
    if (!SelectedDummyName.isEmpty())
        SendToFolder(SelectedPicturePath(), SendTarget::MyPictures, *prompts_);
}

void TfrmMain::mniWebBrowserClick() {
    if (SelectedDummyName.isEmpty())
        return;
    // An empty URL means the path could not be turned into one, so nothing is opened.
    const QString url = PictureFileUrl(SelectedPicturePath(), *prompts_);
    if (!url.isEmpty())
        prompts_->OpenInWebBrowser(url);
}

void TfrmMain::mniMailRecipientClick() {
    if (SelectedDummyName.isEmpty())
        return;
    // A mailto link carries no attachment: the file's name as subject, its URL as body.
    const QString path = SelectedPicturePath();
    const QString url = PictureFileUrl(path, *prompts_);
    if (!url.isEmpty())
        prompts_->OpenExternally(ComposeMailText(QString(), ExtractFileName(path), url));
}

// --- links ------------------------------------------------------------------------------------

void TfrmMain::mniProgramHelpClick() { prompts_->OpenExternally(ProductSiteLink(kPathProgramHelp)); }
void TfrmMain::mniFAQClick() { prompts_->OpenExternally(ProductSiteLink(kPathFaq)); }
void TfrmMain::mniHomepageClick() { prompts_->OpenExternally(ProductSiteLink(kPathHomePage)); }
// Checking for updates opens the same home page link as the home page item.
void TfrmMain::mniCheckforUpdateClick() { prompts_->OpenExternally(ProductSiteLink(kPathHomePage)); }
void TfrmMain::mniGetMoreProductsClick() { prompts_->OpenExternally(ProductSiteLink(kPathMoreProducts)); }
void TfrmMain::mniRegisterToNewsletterClick() { prompts_->OpenExternally(ProductSiteLink(kPathNewsletter)); }
void TfrmMain::mniSellTamsorelProductsClick() { prompts_->OpenExternally(ProductSiteLink(kPathAffiliate)); }
void TfrmMain::mniTellaFriendSendEmailClick() {
    // The mail has no recipient: a fixed subject, with the home page link as its body.
    prompts_->OpenExternally(ComposeMailText(QString(), QStringLiteral("Orvanta..."), ProductSiteLink(kPathHomePage)));
}

// --- picture tools --------------------------------------------------------------------------

void TfrmMain::RotatePictue() {
    TGLPlane *plane = PictureWall::PlaneOf(LoadedSelection());
    if (!plane)
        return;
    // A quarter turn clockwise as the camera sees the wall (it looks along +Z): the plane's up
    // axis turns from (x, y) to (-y, x). Exact quarter steps, so four turns give the start.
    TGLCoordinates &up = plane->Up();
    // Tracing from up (0,1): the turns give (-1,0), then (0,-1), then (1,0), then (0,1) again. Z
    // is always reset to 0.
    const float x = up.X(), y = up.Y();
    up.SetVector(-y, x, 0);
    RepaintViewer();
}

void TfrmMain::MirrorPicture() {
    TGLPlane *plane = PictureWall::PlaneOf(LoadedSelection());
    if (!plane)
        return;
    // Left and right change places on the plane alone; its material and texture stay as they
    // are (so tiling and other pictures sharing nothing with it are not touched).
    TGLCoordinates &scale = plane->Scale();
    // Only the sign changes, so the width stays the same and a second click restores the original.
    scale.SetX(-scale.X());
    RepaintViewer();
}

void TfrmMain::TilePicture() {
    TGLLibMaterial *material = wall_->MaterialOf(LoadedSelection());
    if (!material)
        return;
    // An exact comparison works because the only values written here are 1 and the tile count.
    // With a tile count of 1 the scale stays 1, so the next click takes this branch again.
    if (material->TextureScale().X() == 1.0f) {
        const float n = float(gVars.spnPictureTile);
        material->TextureScale().SetX(n);
        material->TextureScale().SetY(n);
        // The texture repeats n times each way. For example, 3 gives a 3×3 grid of the picture on
        // one plane. Wrapping on both axes is what makes the copies repeat, not stretch.
        material->Material().Texture().SetTextureWrap(twBoth);
    } else {
        material->TextureScale().SetX(1.0f);
        material->TextureScale().SetY(1.0f);
        // Turning wrapping off along with the scale returns the plane to a single copy of the
        // picture.
        material->Material().Texture().SetTextureWrap(twNone);
    }
    // The view does not redraw on its own after a material change, so it is repainted here to show
    // the new scale.
    RepaintViewer();
}
