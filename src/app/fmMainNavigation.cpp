// Navigation: the per-frame update that glides the camera, keys, mouse and wheel, framing a
// node or the whole wall, and stepping through the wall or a picture's folder.

#include "app/fmMain.h"

#include "app/DroppedItems.h"
#include "app/PictureLoadQueue.h"
#include "platform/KeyState.h"
#include "scene/GLCadencer.h"
#include "scene/GLCamera.h"
#include "scene/GLGeomObjects.h"
#include "scene/GLHUDObjects.h"
#include "scene/GLMaterial.h"
#include "scene/GLObjects.h"
#include "scene/GLScene.h"
#include "scene/GLSceneViewer.h"
#include "settings/gRegistry.h"
#include "settings/gVars.h"
#include "util/FileOps.h"
#include "util/Links.h"
#include "util/ShellOps.h"
#include "util/gUtils.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <typeinfo>

namespace {

// v closes the fraction k of its distance to g (written through the setter only on a change).
template <class Get, class Set> void Glide(Get get, Set set, float g, float k) {
    // Each call moves v toward g by the fraction k of the gap. With v = 10, g = 0 and k = 0.1, the
    // first branch writes 9.
    float v = get();
    if (v > g) {
        v = v - std::fabs(v - g) * k;
        set(v);
    }
    // The value is read again before the second test, so the second branch sees what the first one
    // wrote and not the value from before.
    v = get();
    if (v < g) {
        v = v + std::fabs(v - g) * k;
        set(v);
    }
}

} // namespace

// True only for an object whose dynamic type is exactly TGLPlane, not a subclass, and whose
// grandparent is GLDummyColumns. That is the shape AttachPicture builds: the columns node, then a
// DUMMY_ holder, then its PLANE_. Null gives false.
bool TfrmMain::IsPicturePlane(const TGLBaseSceneObject *node) const {
    return node && typeid(*node) == typeid(TGLPlane) && node->Parent() && node->Parent()->Parent() == GLDummyColumns;
}

// Runs on each cadencer tick. First the camera glides toward the goals set by keys, wheel, mouse
// and Inquadra. Then a pick queued by the mouse is resolved and the selection marker follows the
// selected name. Last, held keys move the goals for the next tick. Input never moves the camera
// directly; it only changes GoalX, GoalY, GoalZ or GoalSceneScale.
void TfrmMain::GLCadencer1Progress(double deltaTime, double) {
    const float dt = float(deltaTime);
    // The rates scale with the frame time, so a slower frame takes a larger step. At dt = 0.02 s
    // the camera closes 6% of its X/Y gap per tick, the target 7% and the depth 2.4%.
    const float kDepth = 1.2f * dt, kPosition = 3.0f * dt, kTarget = 3.5f * dt;
    TGLCamera *cam = GLCamera1;
    Glide([&] { return cam->SceneScale(); }, [&](float v) { cam->SetSceneScale(v); }, GoalSceneScale, kDepth);
    Glide([&] { return cam->Position().Z(); }, [&](float v) { cam->Position().SetZ(v); }, GoalZ, kDepth);
    Glide([&] { return cam->Position().X(); }, [&](float v) { cam->Position().SetX(v); }, GoalX, kPosition);
    Glide([&] { return cam->Position().Y(); }, [&](float v) { cam->Position().SetY(v); }, GoalY, kPosition);
    // The look-at target glides to the same X/Y goals as the camera, a little faster, so once both
    // settle it sits straight ahead of the camera.
    Glide([&] { return DCTarget->Position().X(); }, [&](float v) { DCTarget->Position().SetX(v); }, GoalX, kTarget);
    Glide([&] { return DCTarget->Position().Y(); }, [&](float v) { DCTarget->Position().SetY(v); }, GoalY, kTarget);
    // The target is pinned every tick at the camera's Z plus 8, whatever the depth glide did.
    DCTarget->Position().SetZ(cam->Position().Z() + 8);
    cam->MarkTransformChanged();

    // PickPending is cleared before picking, so each press is resolved only once.
    if (PickPending) {
        PickPending = false;
        PickedObject = GLSceneViewer1->PickAt(PickX, PickY);
        // If the exact point hits nothing, up to six points about 5 pixels away are tried,
        // stopping at the first hit. For i = 1 the offset is (round(5 sin 1), round(5 cos 1)) =
        // (4, 3).
        for (int i = 0; !PickedObject && i < 6; ++i)
            PickedObject = GLSceneViewer1->PickAt(PickX + int(std::nearbyint(5 * std::sin(double(i)))),
                                                  PickY + int(std::nearbyint(5 * std::cos(double(i)))));
        if (IsPicturePlane(PickedObject)) {
            auto *plane = static_cast<TGLPlane *>(PickedObject);
            auto *holder = static_cast<TGLCustomSceneObject *>(plane->Parent());
            const bool same = holder->Name() == SelectedDummyName;
            // Selection and HUD are updated only in three cases: the click picks another picture,
            // a double-click asked for a zoom, or the whole wall (GLDummyExtens) is framed. A
            // plain click on the already selected picture otherwise changes nothing.
            if (!same || ZoomOnPick || FramedNode == GLDummyExtens) {
                // The picture is framed on a double-click request, or for a newly picked picture
                // when chkJustClickToInqudre is set.
                if (ZoomOnPick || (!same && gVars.chkJustClickToInqudre))
                    Inquadra(holder, true);
                SelectedDummyName = holder->Name();
                // The holder's Hint holds the picture path (set in AttachPicture) and the plane's
                // Hint its pixel-size text. These feed the caption and the two HUD lines.
                DrawAppCaption(ExtractFileName(holder->Hint()));
                SetHudText(GLHUDTextSize, FormatSizeText(plane->Hint()));
                SetHudText(GLHUDtextPath, holder->Hint());
            }
        } else if (PickedObject && PickedObject == GLHUDTextExit && HudText(GLHUDTextExit) == QStringLiteral("EXIT")) {
            // Clicking the HUD exit text closes the window only while that text reads EXIT.
            close();
        }
        // A double-click request lasts for one pick only, whether or not a picture was hit.
        ZoomOnPick = false;
    }

    // ShownSelection remembers what the marker and HUD last showed, so this block runs once per
    // selection change instead of every tick. An empty name hides the marker and clears both HUD
    // lines.
    if (SelectedDummyName != ShownSelection) {
        ShownSelection = SelectedDummyName;
        if (!SelectedDummyName.isEmpty()) {
            GLSelection->SetVisible(gVars.chkShowPictureSelector);
            // The marker copies the holder's position. If no object has that name, the marker
            // stays where it was.
            if (TGLBaseSceneObject *holder = GLScene1->FindObject(SelectedDummyName))
                GLSelection->Position().SetPoint(holder->Position().X(), holder->Position().Y(),
                                                 holder->Position().Z());
        } else {
            GLSelection->SetVisible(false);
            SetHudText(GLHUDTextSize, QString());
            SetHudText(GLHUDtextPath, QString());
        }
    }

    // Held keys steer only while this window is active and no modal dialog is open, so typing in a
    // dialog does not move the camera.
    if (isActiveWindow() && QApplication::activeModalWidget() == nullptr) {
        using platform::KeyState;
        const float boost = KeyState::ShiftHeld() ? 4 : 1;
        // Zooming out stops once GoalZ is at or below -400. The last step can pass that bound by
        // up to one step.
        if ((KeyState::KeyHeld(Qt::Key_Minus, true) || ZoomOutHeld) && GoalZ > -400)
            GoalZ = GoalZ - float(gVars.trkKeyZoomSpeed) * dt * 0.1f;
        if (KeyState::KeyHeld(Qt::Key_Plus, true) || ZoomInHeld) {
            const float t = GoalZ + float(gVars.trkKeyZoomSpeed) * dt * 0.1f;
            // Zooming in is clamped at -1. With GoalZ = -1.5 and a step of 1, t = -0.5, so GoalZ
            // becomes -1.
            GoalZ = t >= -1 ? -1 : t;
        }
        // Pan step per tick for arrows and WASD. With trkKeyMoveSpeed 100, dt 0.02 and Shift held,
        // m = 100 * 0.02 * 4 * 0.15 = 1.2 units.
        const float m = float(gVars.trkKeyMoveSpeed) * dt * boost * 0.15f;
        const bool left = KeyState::KeyHeld(Qt::Key_Left) || KeyState::CharKeyHeld('A');
        const bool right = KeyState::KeyHeld(Qt::Key_Right) || KeyState::CharKeyHeld('D');
        // The invert option flips the sign, so Left then adds to GoalX. Holding Left and Right
        // together cancels out.
        const float sx = gVars.chkInvertLeftRightKeys ? -1.0f : 1.0f;
        if (left) GoalX -= sx * m;
        if (right) GoalX += sx * m;
        const bool up = KeyState::KeyHeld(Qt::Key_Up) || KeyState::CharKeyHeld('W');
        const bool down = KeyState::KeyHeld(Qt::Key_Down) || KeyState::CharKeyHeld('S');
        const float sy = gVars.chkInvertUpDownKeys ? -1.0f : 1.0f;
        // Up lowers GoalY, the same sign as dragging the mouse upward in GLSceneViewer1MouseMove.
        if (up) GoalY -= sy * m;
        if (down) GoalY += sy * m;
    }
}

// Sets only the goals; the cadencer then glides the camera there. Null is ignored. Without
// withDistance the depth goal is kept and only X/Y change.
void TfrmMain::Inquadra(TGLBaseSceneObject *node, bool withDistance) {
    if (!node)
        return;
    if (withDistance)
        GoalZ = node->Position().Z() - node->BoundingRadius() * float(gVars.trkDistanceToObject) * 0.0106f;
    // FramedNode records what was framed last. The pick code treats GLDummyExtens here as meaning
    // the whole wall is shown.
    FramedNode = node;
    GoalX = node->Position().X();
    GoalY = node->Position().Y();
}

// Computes the square that covers all children of node in X/Y: size is the larger side and the
// pivot is the box centre. TGLDummyCube children count with half their CubeSize, other children
// with 0.5. Two cubes of size 20 at (0,0) and (30,0) give x from -10 to 40 and y from -10 to 10,
// so size 50 and pivot (15, 0).
void TfrmMain::GetCubeExtensXYAndPivot(TGLBaseSceneObject *node, float &size, float &pivotX, float &pivotY) {
    // With no children, a default 20-unit square at the origin is returned.
    if (node->ChildCount() == 0) {
        size = 20;
        pivotX = pivotY = 0;
        return;
    }
    double minX = 3.4e38, minY = 3.4e38, maxX = -3.4e38, maxY = -3.4e38;
    for (int i = 0; i < node->ChildCount(); ++i) {
        auto *c = dynamic_cast<TGLDummyCube *>(node->GetChild(i));
        const double h = c ? c->CubeSize() / 2.0 : 0.5;
        const double x = node->GetChild(i)->Position().X(), y = node->GetChild(i)->Position().Y();
        minX = std::min(minX, x - h);
        maxX = std::max(maxX, x + h);
        minY = std::min(minY, y - h);
        maxY = std::max(maxY, y + h);
    }
    size = float(std::max(maxX - minX, maxY - minY));
    pivotX = float((minX + maxX) / 2);
    pivotY = float((minY + maxY) / 2);
}

void TfrmMain::ZoomAll() {
    float size, pivotX, pivotY;
    GetCubeExtensXYAndPivot(GLDummyColumns, size, pivotX, pivotY);
    if (size > 0) {
        // The box side is capped at 100 units before it sizes GLDummyExtens.
        size = std::min(size, 100.0f);
        // GLDummyExtens is sized and centred on the children's box, then framed with distance, so
        // the depth follows its bounding radius.
        GLDummyExtens->SetCubeSize(size);
        GLDummyExtens->Position().SetPoint(pivotX, pivotY, 0);
        Inquadra(GLDummyExtens, true);
    } else {
        Inquadra(GLDummyColumns, true);
    }
}

// Clears the selected name and the caption. The marker and HUD lines follow on the next tick
// through the ShownSelection check.
void TfrmMain::ResetSelection() {
    SelectedDummyName.clear();
    DrawAppCaption(QString());
}

// With two or more pictures, steps the selection through the wall with wrap-around. With fewer, it
// loads another file from a folder: the single picture's folder, or the remembered folder when the
// wall is empty. The wall is then replaced by that one picture.
void TfrmMain::GoToDummy(TNavigate direction) {
    if (PictureCount() >= 2) {
        TGLBaseSceneObject *selected = GLScene1->FindObject(SelectedDummyName);
        // p is -1 when nothing is selected or the name is stale. Next then starts at 0, and
        // Previous wraps from p - 1 = -2 to the last picture.
        const int p = selected ? GLDummyColumns->ChildIndex(selected) : -1;
        const int last = PictureCount() - 1;
        int i = 0;
        switch (direction) {
        case NavigateNext: i = p < 0 ? 0 : p + 1; if (i > last) i = 0; break;
        case NavigatePrevious: i = p - 1; if (i < 0) i = last; break;
        case NavigateFirst: i = 0; break;
        case NavigateLast: i = last; break;
        }
        // Only X/Y are moved, so the zoom depth is kept while stepping.
        Inquadra(GLDummyColumns->GetChild(i), false);
        SelectObjectByChild(i);
        return;
    }
    // Folder stepping starts a load, so it is ignored while one runs.
    if (LoadRunning())
        return;
    // Zero or one picture: step through the files of the folder.
    ClearFolderFileList();
    QString folder;
    if (PictureCount() == 0) {
        // CP is the folder written by SubProc0001. A blank or missing folder falls back to the
        // pictures folder.
        folder = RegReadString(kRegKeyValues, QStringLiteral("CP"));
        if (folder.trimmed().isEmpty() || !QFileInfo(folder).isDir())
            folder = GetMyPicturesFolder();
    } else {
        folder = ExtractFilePath(static_cast<TGLCustomSceneObject *>(GLDummyColumns->GetChild(0))->Hint());
    }
    ListFolderPictures(FolderFileList, folder);
    // No pictures in the folder: the wall as it is gets framed and the selection is reset.
    if (FolderFileList.empty()) {
        Inquadra(GLDummyColumns, true);
        ResetSelection();
        SelectObjectByChild(0);
        return;
    }
    const int last = int(FolderFileList.size()) - 1;
    int k = -1;
    // Finds the shown picture in the list by full path. k stays -1 when it is absent or the wall
    // is empty, so Next gives 0 and Previous gives last.
    if (PictureCount() == 1) {
        const QString hint = static_cast<TGLCustomSceneObject *>(GLDummyColumns->GetChild(0))->Hint();
        for (int j = 0; j <= last; ++j)
            if (FolderFileList[size_t(j)].Path() == hint) {
                k = j;
                break;
            }
    }
    switch (direction) {
    // With 5 files, Next from k = 4 wraps to 0, and Previous from k = 0 wraps to 4.
    case NavigateNext: k = k == last ? 0 : k + 1; break;
    case NavigatePrevious: k = k < 1 ? last : k - 1; break;
    case NavigateFirst: k = 0; break;
    case NavigateLast: k = last; break;
    }
    // Read before the wall is emptied. Only a load into an empty wall frames the new picture with
    // distance; stepping from a shown picture keeps the current depth.
    const bool wasEmpty = PictureCount() == 0;
    if (gVars.chkShowLoadingText)
        GLHUDTextLoading->SetVisible(true);
    // Repaints so the loading text is visible before the load below runs.
    RepaintViewer();
    ++loadDepth_;
    // The wall is emptied here directly, not through SubProc0001, so Ctrl does not keep the old
    // picture and CP is not rewritten.
    ResetGLDummyColumns(false);
    AddPic(FolderFileList[size_t(k)].Path());
    --loadDepth_;
    GLHUDTextLoading->SetVisible(false);
    RepaintViewer();
    if (wasEmpty && PictureCount() > 0)
        Inquadra(GLDummyColumns->GetChild(0), true);
    SelectObjectByChild(0);
    // Starts any hand-off, drop or close that waited while this load ran.
    RunDeferredWork();
}

// --- keys ----------------------------------------------------------------------------------

bool TfrmMain::focusNextPrevChild(bool) { return false; }  // Tab is a navigation key here

// Key events from the viewer go to this form's handlers and stop there, so the viewer never
// handles them itself. Drags are answered only with the copy action.
bool TfrmMain::eventFilter(QObject *watched, QEvent *event) {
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
            // A drag is accepted only when ReadDroppedItems recognises at least one item and the
            // source offers copying. Otherwise the drag is refused.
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
            // The mime data is read once here. The lambda below captures the result by value, so
            // the data is still there when the queued call runs.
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

// Every press is recorded in KeyState, which the cadencer polls for held keys. Only presses that
// produce text, or Escape, reach FormKeyPress, with Escape passed as the ESC character.
void TfrmMain::keyPressEvent(QKeyEvent *event) {
    platform::KeyState::KeyPressed(event->key(), event->modifiers(), event->isAutoRepeat());
    if (!event->text().isEmpty() || event->key() == Qt::Key_Escape)
        FormKeyPress(event->key() == Qt::Key_Escape ? QChar(0x1B) : event->text().at(0));
    event->accept();
}

void TfrmMain::keyReleaseEvent(QKeyEvent *event) {
    // Auto-repeat releases still update KeyState, but the check below lets only a real release
    // reach FormKeyUp, so a held key fires its command once.
    platform::KeyState::KeyReleased(event->key(), event->modifiers(), event->isAutoRepeat());
    if (!event->isAutoRepeat())
        FormKeyUp(event->key(), event->modifiers());
    event->accept();
}

// Any character key stops a running slide show. Escape then does the first of these that applies:
// ask a running load to stop, leave full screen, or close the window.
void TfrmMain::FormKeyPress(QChar c) {
    StopSlideShow();
    if (c != QChar(0x1B))
        return;
    // StopLoading is read by the load loops after they process events.
    if (LoadingPictures)
        StopLoading = true;
    else if (IsFullScreen())
        ToggleFullScreen();
    else
        close();
}

// Commands run on key release. The slide show is stopped first for every key, which is why F11
// checks the state it had before.
void TfrmMain::FormKeyUp(int key, Qt::KeyboardModifiers shift) {
    const bool wasRunning = SlideShowRunning();
    StopSlideShow();
    const bool alt = shift & Qt::AltModifier, ctrl = shift & Qt::ControlModifier, sh = shift & Qt::ShiftModifier;
    const bool keypad = shift & Qt::KeypadModifier;
    switch (key) {
    case Qt::Key_Space: GoToDummy(NavigateNext); break;
    case Qt::Key_Backspace: GoToDummy(NavigatePrevious); break;
    case Qt::Key_Home: GoToDummy(NavigateFirst); break;
    case Qt::Key_End: GoToDummy(NavigateLast); break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Alt+Tab is left alone. Shift+Tab and Backtab go back.
        if (!alt)
            GoToDummy((sh || key == Qt::Key_Backtab) ? NavigatePrevious : NavigateNext);
        break;
    case Qt::Key_Insert:
    case Qt::Key_F3:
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
        // F11 works as a toggle: a running show was just stopped above and is not restarted.
        if (!wasRunning)
            StartSlideShow();
        break;
    case Qt::Key_F1: ShellOpen(ProductSiteLink(kPathProgramHelp)); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter frames the selected picture with distance. Alt+Enter also toggles full screen,
        // with or without a selection.
        if (!SelectedDummyName.isEmpty()) {
            Inquadra(GLScene1->FindObject(SelectedDummyName), true);
            if (alt)
                ToggleFullScreen();
        } else if (alt) {
            ToggleFullScreen();
        }
        break;
    case Qt::Key_Asterisk:
        // Only the keypad asterisk frames the whole wall.
        if (keypad) ZoomAll();
        break;
    default: break;
    }
}

// angleDelta().y() is usually 120 per notch. Positive means rolled away from the user, which zooms
// in.
void TfrmMain::wheelEvent(QWheelEvent *event) {
    FormMouseWheel(event->modifiers(), event->angleDelta().y());
    event->accept();
}

// f scales wheel units to depth. With trkWheelZoomSpeed 100, f = 0.03, so one notch of 120 moves
// GoalZ by 3.6. Zooming in clamps at -1, and zooming out stops once GoalZ is at or below -400, as
// for the keys.
void TfrmMain::FormMouseWheel(Qt::KeyboardModifiers, int wheelDelta) {
    const float f = float(gVars.trkWheelZoomSpeed) * 0.0003f;
    if (wheelDelta > 0) {
        const float t = GoalZ + float(wheelDelta) * f;
        GoalZ = t >= -1 ? -1 : t;
    } else if (wheelDelta < 0 && GoalZ > -400) {
        GoalZ = GoalZ + float(wheelDelta) * f;
    }
}

// --- mouse ---------------------------------------------------------------------------------

void TfrmMain::GLSceneViewer1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
    // Any mouse button stops the slide show. Only the left one picks or presses HUD buttons.
    StopSlideShow();
    if (button != Qt::LeftButton)
        return;
    // The pick itself happens on the next cadencer tick. The same point is also the anchor for
    // drag panning.
    PickX = x;
    PickY = y;
    PickPending = true;
    // Pressed look of every button under the point.
    bool pressed = false;
    // Buttons 0 to 6 each use the GLMatLib2 material at the same index. Every button hit is
    // brightened, and then timKeysOff is started.
    for (int i = 0; i < 7; ++i)
        if (ButtonHit(i, x, y)) {
            GLMatLib2->Materials().Items(i)->Material().Texture().SetImageBrightness(1.5f);
            pressed = true;
        }
    if (pressed) {
        timKeysOff->start();
        RepaintViewer();
    }
    // The first button hit acts; the click is then no pick.
    for (int i = 0; i < 7; ++i) {
        if (!ButtonHit(i, x, y))
            continue;
        // A button press is not a pick, so the queued pick is dropped.
        PickPending = false;
        switch (i) {
        case 0: GoToDummy(NavigateNext); break;
        case 1: GoToDummy(NavigatePrevious); break;
        case 2: BrowsePicture(); break;
        case 3: ZoomAll(); break;
        case 4: ToggleFullScreen(); break;
        // Buttons 5 and 6 only set flags, which the cadencer reads while they stay set. Dragging
        // or hovering off the buttons clears them.
        case 5: ZoomInHeld = true; break;
        case 6: ZoomOutHeld = true; break;
        }
        break;
    }
}

// With no button held, moving the pointer only changes the button looks. With the left button held
// it pans.
void TfrmMain::GLSceneViewer1MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers, int x, int y) {
    if (!(buttons & (Qt::LeftButton | Qt::RightButton))) {
        // Hover look: full colour under the pointer, grey elsewhere.
        for (int i = 0; i < 7; ++i) {
            TGLTexture &t = GLMatLib2->Materials().Items(i)->Material().Texture();
            if (ButtonHit(i, x, y)) {
                t.SetTextureFormat(tfRGB16);
            } else {
                t.SetTextureFormat(tfIntensity);
                ZoomInHeld = ZoomOutHeld = false;
            }
        }
    }
    // Drag panning moves the goals by the distance since the last event. With trkMouseMoveSpeedH
    // 100, moving 50 pixels left lowers GoalX by 50 * 100 * 0.0008 = 4 units.
    if ((buttons & Qt::LeftButton) && PickX != -9999 && PickY != -9999) {
        // Dragging across a HUD button pauses panning and keeps the old anchor.
        for (int i = 0; i < 7; ++i)
            if (ButtonHit(i, x, y))
                return;
        if (x < PickX)
            GoalX -= float((PickX - x) * gVars.trkMouseMoveSpeedH) * 0.0008f;
        else if (x > PickX)
            GoalX += float((x - PickX) * gVars.trkMouseMoveSpeedH) * 0.0008f;
        if (y < PickY)
            GoalY -= float((PickY - y) * gVars.trkMouseMoveSpeedV) * 0.0008f;
        else if (y > PickY)
            GoalY += float((y - PickY) * gVars.trkMouseMoveSpeedV) * 0.0008f;
        // The anchor moves with the pointer, so each event adds only its own increment.
        PickX = x;
        PickY = y;
        ZoomInHeld = ZoomOutHeld = false;
    }
}

// A double-click arms ZoomOnPick only when the object picked by the first click is a picture. The
// next pick handled in the cadencer then frames the picked picture.
void TfrmMain::GLSceneViewer1DblClick() { ZoomOnPick = IsPicturePlane(PickedObject); }
