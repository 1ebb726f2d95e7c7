/*
 * Switches the window between full screen and a normal window, repainting its background (black or
 * white), placing the 3D view, calling Switched and setting or deleting the registry mark. The
 * windowed rectangle is saved only when leaving the window mode, so a second SetFullScreen keeps
 * the first rectangle.
 */
#include "app/ScreenModes.h"

#include "app/UserPrompts.h"
#include "platform/Errors.h"
#include "settings/gRegistry.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

ScreenModes::ScreenModes(QWidget &window, UserPrompts &prompts) : window_(window), prompts_(prompts) {}

// Example: 1000 x 600 pixels gives 600 / 500 = 1.2.
float ScreenModes::SceneScaleFor(int W, int H) { return float(std::min(W, H)) / 500.0f; }

void ScreenModes::Toggle() {
    if (IsFullScreen())
        SetWindowScreen();
    else
        SetFullScreen();
}

void ScreenModes::SetFullScreen() {
    // Read before any change: a hidden window only gets the full-screen state flag, so it is not
    // shown here.
    const bool wasVisible = window_.isVisible();
    QPalette pal = window_.palette();
    pal.setColor(QPalette::Window, Qt::black);
    window_.setPalette(pal);
    // The window's own rectangle is saved, never the full screen's.
    if (!fullScreen_) {
        const QRect g = window_.geometry();
        WindowedLeft = g.left();
        WindowedTop = g.top();
        WindowedWidth = g.width();
        WindowedHeight = g.height();
    }
    fullScreen_ = true;
    if (wasVisible)
        window_.showFullScreen();
    else
        window_.setWindowState(window_.windowState() | Qt::WindowFullScreen);
    if (QScreen *s = window_.screen())
        window_.setGeometry(s->geometry());
    PlaceView();
    if (Switched)
        Switched();
    // A refused write is reported, but the window stays in full screen.
    try {
        RegWriteString(kRegKeyScreen, QStringLiteral("FullScreen"), QStringLiteral("T"));
    } catch (const OrvantaError &e) {
        prompts_.ShowErrorMessage(e.Message());
    }
}

void ScreenModes::SetWindowScreen() {
    QPalette pal = window_.palette();
    pal.setColor(QPalette::Window, Qt::white);
    window_.setPalette(pal);
    const bool wasFull = fullScreen_;
    fullScreen_ = false;
    if (wasFull) {
        window_.setWindowState(window_.windowState() & ~Qt::WindowFullScreen);
        if (window_.isVisible())
            window_.showNormal();
        QRect g = window_.geometry();
        // Only positive saved values are used, so a zero field, whether never saved or a left edge
        // at 0, keeps the current value.
        if (WindowedLeft > 0) g.moveLeft(WindowedLeft);
        if (WindowedTop > 0) g.moveTop(WindowedTop);
        if (WindowedWidth > 0) g.setWidth(WindowedWidth);
        if (WindowedHeight > 0) g.setHeight(WindowedHeight);
        window_.setGeometry(g);
    }
    PlaceView();
    if (Switched)
        Switched();
    RegDeleteValue(kRegKeyScreen, QStringLiteral("FullScreen"));
}

void ScreenModes::PlaceView() {
    if (!view_)
        return;
    if (fullScreen_)
        view_->setGeometry(1, 1, std::max(1, window_.width() - 2), std::max(1, window_.height() - 2));
    else
        view_->setGeometry(0, 0, window_.width(), window_.height());
}
