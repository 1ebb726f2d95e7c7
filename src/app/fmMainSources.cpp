// Where pictures come from: the command line (also handed over by a later start), the open
// dialog, folders and files dropped on the view.
//
// A load lets pending window messages run between pictures (and while a picture is prepared),
// so a hand-off or a drop can arrive while a load runs. Those wait and run, in order, when the
// load ends; commands that would start another load (browse, reload, stepping) are ignored
// while one runs.

#include "app/fmMain.h"

#include "app/DroppedItems.h"
#include "app/PictureLoadQueue.h"
#include "picture/PictureFormats.h"
#include "platform/Errors.h"
#include "platform/KeyState.h"
#include "scene/GLHUDObjects.h"
#include "scene/GLObjects.h"
#include "scene/GLScene.h"
#include "scene/GLSceneViewer.h"
#include "settings/Options.h"
#include "settings/gRegistry.h"
#include "settings/gVars.h"
#include "util/ShellOps.h"
#include "util/gUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

#include <exception>

namespace {

// The option is on only when its stored value is exactly "true".
bool RecursiveBrowse() { return FindOptionValue(QStringLiteral("chkRecursiveBrowse")) == QStringLiteral("true"); }

// An OrvantaError supplies its own message. Any other std::exception gives what() decoded as local
// 8-bit text.
QString MessageOf(const std::exception &e) {
    if (auto *o = dynamic_cast<const OrvantaError *>(&e))
        return o->Message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

// Loads the paths a start left in kRegKeyParams: a count, then f1..fN, each a picture file or a
// folder. While another load runs it only sets loadFromParamsPending_, which RunDeferredWork turns
// into a later call.
void TfrmMain::LoadFromParams() {
    if (LoadRunning()) {
        loadFromParamsPending_ = true;
        return;
    }
    ++loadFromParamsCalls_;
    MaxPicturesMessageShown = false;
    ++loadDepth_;
    try {
        // The whole key at once: a later start may replace it at any moment.
        const QMap<QString, QString> handOff = RegReadKey(kRegKeyParams);
        // A missing count means nothing was handed over. A non-numeric count ends in the catch
        // below with an error box.
        const QString count = handOff.value(QStringLiteral("count"));
        if (!count.isEmpty()) {
            int n = 0;
            if (!ParseDecimalInt(count, n))
                throw OrvantaError(QStringLiteral("'%1' is not a valid integer value").arg(count));
            if (n > 0) {
                QStringList entries;
                for (int k = 1; k <= n; ++k)
                    entries.append(handOff.value(QStringLiteral("f%1").arg(k)));
                StopLoading = false;
                LoadingPictures = true;
                if (gVars.chkShowLoadingText)
                    GLHUDTextLoading->SetVisible(true);
                RepaintViewer();
                const TextureMapSettings settings = CurrentMapSettings();
                for (int k = 1; k <= n; ++k) {
                    const QString path = entries[k - 1];
                    if (!path.isEmpty()) {
                        const int kind = GetPathKind(path);
                        if (kind == 1 && IsPictureFile(path)) {
                            // SubProc0001 remembers the folder and, unless Ctrl is held, empties
                            // the wall. So without Ctrl each picture entry replaces the one
                            // before, and only the last one stays.
                            SubProc0001(path);
                            SetLoadingProgress(k, n);
                            QCoreApplication::processEvents();
                            // Only the picture files that follow can still be on the wall
                            // after this one when Ctrl is held; decode the next one meanwhile.
                            if (k < n && GetPathKind(entries[k]) == 1 && IsPictureFile(entries[k]))
                                loadQueue_->Prefetch(entries.mid(k, 1), settings);
                            AddPic(path);
                            paramsPaths_.append(path);
                        } else if (kind == 2) {
                            const QStringList files = CollectFolderPictures(path, RecursiveBrowse());
                            // A folder entry expands to its pictures, recursively if the option is
                            // set. The wall is emptied before its first picture, unless Ctrl is
                            // held.
                            AddPictureFiles(files, StartOfLoad::BeforeFirstPicture);
                            paramsPaths_ += files;
                        }
                    }
                    // An Escape handled among these events sets StopLoading, which ends the loop
                    // after the current entry.
                    QCoreApplication::processEvents();
                    if (StopLoading)
                        break;
                }
                // Selects the last picture and frames the whole wall.
                EndLoad(true);
            }
        }
    } catch (const std::exception &e) {
        // On an error the load still ends, without selecting or framing, and loadDepth_ is
        // restored below.
        EndLoad(false);
        ShowErrorBox(this, QStringLiteral("Cannot load from parameters!\r\n\r\nError: ") + MessageOf(e));
    }
    --loadDepth_;
    RunDeferredWork();
}

// Adds each picture file in order and skips other files. StartOfLoad decides when SubProc0001
// runs: BeforeFirstPicture runs it for the first picture found, IfFirstIsPicture only when
// files[0] itself is a picture. With [notes.txt, a.jpg], IfFirstIsPicture appends a.jpg to the
// current wall, while BeforeFirstPicture replaces the wall with it.
void TfrmMain::AddPictureFiles(const QStringList &files, StartOfLoad startOfLoad) {
    const TextureMapSettings settings = CurrentMapSettings();
    bool started = false;
    for (int k = 0; k < files.size() && !StopLoading; ++k) {
        if (!IsPictureFile(files[k]))
            continue;
        if ((startOfLoad == StartOfLoad::BeforeFirstPicture && !started) ||
            (startOfLoad == StartOfLoad::IfFirstIsPicture && k == 0))
            SubProc0001(files[k]);
        started = true;
        // Progress counts every entry, pictures or not.
        SetLoadingProgress(k + 1, int(files.size()));
        QCoreApplication::processEvents();
        // Decode the next pictures while this one is attached.
        loadQueue_->Prefetch(files.mid(k + 1, loadQueue_->MaxThreads()), settings);
        AddPic(files[k]);
        // Processing events after each picture lets it appear, and lets a StopLoading set here end
        // the loop at the next test.
        QCoreApplication::processEvents();
    }
}

// Drops whatever is still prefetched and hides the loading text. On request it also selects the
// last picture (ignored when the wall is empty) and frames the wall.
void TfrmMain::EndLoad(bool selectLastAndFrame) {
    loadQueue_->Clear();
    LoadingPictures = false;
    GLHUDTextLoading->SetVisible(false);
    RepaintViewer();
    if (selectLastAndFrame) {
        SelectObjectByChild(PictureCount() - 1);
        ZoomAll();
    }
}

// Runs AddPictureFiles as one load. The load flags are set first; an error is shown, but EndLoad
// still runs, and deferred work starts after loadDepth_ is restored.
void TfrmMain::LoadPictureList(const QStringList &files, StartOfLoad startOfLoad) {
    MaxPicturesMessageShown = false;
    ++loadDepth_;
    if (gVars.chkShowLoadingText)
        GLHUDTextLoading->SetVisible(true);
    RepaintViewer();
    StopLoading = false;
    LoadingPictures = true;
    try {
        AddPictureFiles(files, startOfLoad);
    } catch (const std::exception &e) {
        ShowErrorBox(this, MessageOf(e));
    }
    EndLoad(true);
    --loadDepth_;
    RunDeferredWork();
}

// Opens a multi-select file dialog in the remembered folder, with the selected picture's name
// preselected. One chosen file loads directly; several go through LoadPictureList.
void TfrmMain::BrowsePicture() {
    if (LoadRunning())
        return;
    MaxPicturesMessageShown = false;
    QString folder = RegReadString(kRegKeyValues, QStringLiteral("CP"));
    if (folder.trimmed().isEmpty() || !QFileInfo(folder).isDir())
        folder = GetMyPicturesFolder();
    QString selectedName;
    if (auto *holder = dynamic_cast<TGLCustomSceneObject *>(GLScene1->FindObject(SelectedDummyName)))
        selectedName = ExtractFileName(holder->Hint());

    QFileDialog dialog(this, QStringLiteral("Open"), folder, ToQtDialogFilter(BuildOpenDialogFilter(PictureExtensions)));
    dialog.setObjectName(QStringLiteral("dlgOpenPicture"));
    // The Qt dialog is used instead of the native one, so its layout can take the preview label
    // added below.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDefaultSuffix(QStringLiteral("jpg"));
    dialog.setSizeGripEnabled(true);
    if (!selectedName.isEmpty())
        dialog.selectFile(selectedName);
    // Preview pane: the picture under the cursor, scaled to fit.
    auto *preview = new QLabel(&dialog);
    preview->setObjectName(QStringLiteral("previewPane"));
    preview->setFixedSize(200, 200);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameShape(QFrame::StyledPanel);
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
        grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
    auto showPreview = [preview](const QString &path) {
        QPixmap pixmap;
        // Files of 64 MiB or more are not previewed. A failed load or a path that is not a file
        // shows the text instead.
        if (QFileInfo(path).isFile() && QFileInfo(path).size() < (64 << 20) && pixmap.load(path))
            preview->setPixmap(pixmap.scaled(preview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        else
            preview->setText(QStringLiteral("No preview"));
    };
    // The label is the receiver, and the dialog owns the label, so the connection ends with the
    // dialog.
    connect(&dialog, &QFileDialog::currentChanged, preview, showPreview);
    // The file selected when the dialog opens is shown too (the dialog reports changes only).
    showPreview(selectedName.isEmpty() ? QString() : AddTrailingBackslash(folder) + selectedName);

    QCoreApplication::processEvents();
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList files = dialog.selectedFiles();
    QCoreApplication::processEvents();
    // A single file is loaded here. The wall is emptied (unless Ctrl is held) only if the file is
    // a picture, so choosing a non-picture leaves the pictures in place. EndLoad still runs and
    // reframes.
    if (files.size() == 1) {
        ++loadDepth_;
        if (gVars.chkShowLoadingText)
            GLHUDTextLoading->SetVisible(true);
        RepaintViewer();
        try {
            if (IsPictureFile(files[0])) {
                SubProc0001(files[0]);
                SetLoadingProgress(1, 1);
                QCoreApplication::processEvents();
                AddPic(files[0]);
            }
        } catch (const std::exception &e) {
            ShowErrorBox(this, MessageOf(e));
        }
        EndLoad(true);
        --loadDepth_;
        RunDeferredWork();
    } else if (!files.isEmpty()) {
        // The wall is emptied only when the first chosen file is a picture.
        LoadPictureList(files, StartOfLoad::IfFirstIsPicture);
    }
}

// Chooses a folder and loads it exactly as if it had been dropped. Cancelling returns an empty
// string and does nothing.
void TfrmMain::BrowseFolder() {
    if (LoadRunning())
        return;
    QString start = RegReadString(kRegKeyValues, QStringLiteral("CP"));
    if (start.trimmed().isEmpty() || !QFileInfo(start).isDir())
        start = GetMyPicturesFolder();
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Browse Folder"), start);
    if (folder.isEmpty())
        return;
    DropFileTargetSceneDrop({folder});
}

// Loads dropped paths: folders expand to their pictures, and files count only if they are
// pictures. During a load the list is queued whole in pendingDrops_ for RunDeferredWork. When
// nothing usable remains, the wall is left untouched.
void TfrmMain::DropFileTargetSceneDrop(const QStringList &paths) {
    if (LoadRunning()) {
        pendingDrops_.append(paths);
        return;
    }
    StopSlideShow();
    QStringList files;
    const bool recursive = RecursiveBrowse();
    for (const QString &p : paths) {
        const int kind = GetPathKind(p);
        if (kind == 2)
            files += CollectFolderPictures(p, recursive);
        else if (kind == 1 && IsPictureFile(p))
            files.append(p);
    }
    if (files.isEmpty())
        return;
    LoadPictureList(files, StartOfLoad::BeforeFirstPicture);
}

void TfrmMain::DropPaths(const DroppedItems &items) {
    // Web addresses cannot be loaded, so the user is told. Any file paths in the same drop are
    // still loaded.
    if (!items.WebAddresses.isEmpty())
        ShowInfoBox(this, WebAddressRefusal(items.WebAddresses));
    if (!items.Paths.isEmpty())
        DropFileTargetSceneDrop(items.Paths);
}

// Appends one folder entry. An exception from building or storing it is shown instead of being
// passed on.
void TfrmMain::AddFolderFile(const QString &folder, const QString &baseName, const QString &ext, int32_t size,
                             int32_t time, int32_t attr) {
    try {
        AList entry{folder, baseName, ext, size, time, attr};
        FolderFileList.push_back(entry);
    } catch (const std::exception &e) {
        ShowErrorBox(this, MessageOf(e));
    }
}

// Loads the start-up folder from the options only when chkLoadPicturesOnRun is "true" and the
// folder is set, is not "E", and exists.
void TfrmMain::LoadStartUpFolder() {
    if (FindOptionValue(QStringLiteral("chkLoadPicturesOnRun")) != QStringLiteral("true"))
        return;
    const QString folder = FindOptionValue(QStringLiteral("edtRunAtStartUpFolder"));
    if (folder == QStringLiteral("E") || folder.trimmed().isEmpty() || !QFileInfo(folder).isDir())
        return;
    DropFileTargetSceneDrop({folder});
}

// Starts at most one piece of waiting work, in this order: close, command-line hand-off, then the
// oldest queued drop. Each is posted with a zero timer, so it runs from the event loop after the
// current load has unwound. LoadFromParams and LoadPictureList call this again when they finish,
// so queued work runs one item per load.
void TfrmMain::RunDeferredWork() {
    if (LoadRunning())
        return;
    if (closeAfterLoad_) {
        closeAfterLoad_ = false;
        // A close asked for during a load comes first, and nothing else is started.
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    if (loadFromParamsPending_) {
        loadFromParamsPending_ = false;
        QTimer::singleShot(0, this, [this] { LoadFromParams(); });
        return;
    }
    if (!pendingDrops_.isEmpty()) {
        const QStringList next = pendingDrops_.takeFirst();
        QTimer::singleShot(0, this, [this, next] { DropFileTargetSceneDrop(next); });
    }
}
