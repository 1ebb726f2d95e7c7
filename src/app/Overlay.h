#pragma once
// What is drawn over the scene and marks it: the six HUD texts (path, EXIT, size, logo, loading,
// the off-screen "X"), the seven screen buttons with their hover and pressed looks, and the
// selection ring that stands around the selected picture.

#include <QString>

struct TVars;
class TGLAnnulus;
class TGLBaseSceneObject;
class TGLHUDSprite;
class TGLHUDText;
class TGLMaterialLibrary;

// The screen buttons, by their place in GLHUDSprite1 .. GLHUDSprite7.
enum ScreenButton {
    btnNext = 0, btnPrevious = 1, btnBrowse = 2, btnZoomAll = 3, btnFullScreen = 4, btnZoomIn = 5, btnZoomOut = 6,
    kScreenButtons = 7
};

class Overlay {
public:
    struct Nodes {
        TGLHUDText *path = nullptr, *exit = nullptr, *size = nullptr, *logo = nullptr, *loading = nullptr;
        TGLHUDSprite *buttons[kScreenButtons] = {};
        TGLMaterialLibrary *buttonMaterials = nullptr;  // GLMatLib2, one material per button
        TGLAnnulus *ring = nullptr;                      // GLSelection
    };
    explicit Overlay(const Nodes &nodes);

    // Visibility and colours from the display options.
    void ApplyOptions(const TVars &options);
    // Positions for a view of W x H window pixels.
    void Layout(int W, int H);

    // Whether the point hits the button (a hidden button is never hit).
    bool ButtonHit(int index, int x, int y) const;
    // The first button hit at the point; -1 for none.
    int ButtonAt(int x, int y) const;
    // Full colour for the button under the pointer, grey for the others; true when the pointer
    // is over none.
    bool Hover(int x, int y);
    // The pressed look for every button at the point; true when there was one.
    bool Press(int x, int y);
    // The normal look again (after the keys-off pause).
    void ReleaseLooks();

    // Size and path texts of a selected picture; empty texts when none is selected.
    void ShowSelection(const QString &sizeText, const QString &path);
    void ClearSelection();
    // The ring around the holder (shown when the option says so); hidden for none.
    void PlaceRing(const TGLBaseSceneObject *holder, bool show);
    // Moves the ring to the holder as it is (shown or hidden).
    void MoveRing(const TGLBaseSceneObject *holder);
    void ShowRing(bool show);
    void HideRing() { ShowRing(false); }

    // The loading text; shown only when the option allows it.
    void ShowLoading(bool show, bool optionAllows);
    void SetLoadingText(const QString &text);
    QString LoadingText() const;
    void ShowLogo(const QString &text);
    void HideLogo();

    // Whether (x, y)'s pick hit the "EXIT" text.
    bool IsExit(const TGLBaseSceneObject *node) const;

    static QString Text(const TGLHUDText *node);
    static void SetText(TGLHUDText *node, const QString &text);

private:
    Nodes n_;
};
