#pragma once
// Window or full screen. Full screen covers the screen with a black frame one pixel wide around
// the 3D view; leaving it brings back the window's saved rectangle. The mode is kept under
// "FullScreen" in the registry's "S" key so the next start comes back in it.

#include <functional>

class QWidget;
class UserPrompts;

class ScreenModes {
public:
    ScreenModes(QWidget &window, UserPrompts &prompts);

    // The 3D view (placed inside the window); none without OpenGL.
    void SetView(QWidget *view) { view_ = view; }
    bool IsFullScreen() const { return fullScreen_; }
    void SetFullScreen();
    void SetWindowScreen();
    void Toggle();
    // Places the view for the window's size and mode.
    void PlaceView();
    // The scene scale for a view of W x H pixels: the smaller side over 500.
    static float SceneScaleFor(int W, int H);

    // Told after every switch (the window updates its menu mark and the layout).
    std::function<void()> Switched;

    // The window rectangle saved when full screen was entered (0: nothing saved).
    int WindowedLeft = 0, WindowedTop = 0, WindowedWidth = 0, WindowedHeight = 0;

private:
    QWidget &window_;
    UserPrompts &prompts_;
    QWidget *view_ = nullptr;
    bool fullScreen_ = false;
};
