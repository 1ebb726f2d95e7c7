/*
 * Drives the HUD texts, screen buttons and selection ring that Overlay::Nodes points to.
 * ApplyOptions sets their visibility and colours from the options, and Layout places them for the
 * window size and has to run again after a resize. The hit tests read each button's current
 * position and visibility, so they match the last layout and options. Hover, Press and
 * ReleaseLooks change a button's look through the texture of the library material with the same
 * index.
 */
#include "app/Overlay.h"

#include "scene/GLGeomObjects.h"
#include "scene/GLHUDObjects.h"
#include "scene/GLMaterial.h"
#include "settings/gVars.h"
#include "util/FileOps.h"

#include <cmath>

namespace {

// The low byte is red, the next green, the next blue, and the top byte is ignored: 0x0000FF gives
// (1, 0, 0); the unsigned cast keeps the shifts defined for negative values.
TGLColor ColorFromOption(int32_t color, float alpha = 1) {
    const uint32_t c = uint32_t(color);
    return {float(c & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float((c >> 16) & 0xFF) / 255.0f, alpha};
}

} // namespace

Overlay::Overlay(const Nodes &nodes) : n_(nodes) {}

void Overlay::ApplyOptions(const TVars &v) {
    n_.size->SetVisible(v.chkShowPictureSize);
    n_.path->SetVisible(v.chkShowPictureFullPath);
    const TGLColor text = ColorFromOption(v.shpTextColor);
    for (TGLHUDText *t : {n_.size, n_.path, n_.exit, n_.loading})
        t->SetModulateColor(text);
    // The logo takes the text colour at half opacity.
    n_.logo->SetModulateColor(ColorFromOption(v.shpTextColor, 0.5f));
    n_.buttons[btnNext]->SetVisible(v.chkShowPreviousNext);
    n_.buttons[btnPrevious]->SetVisible(v.chkShowPreviousNext);
    n_.buttons[btnBrowse]->SetVisible(v.chkShowBrowsePictures);
    n_.buttons[btnZoomAll]->SetVisible(v.chkShowZoomButtons);
    n_.buttons[btnZoomIn]->SetVisible(v.chkShowZoomButtons);
    n_.buttons[btnZoomOut]->SetVisible(v.chkShowZoomButtons);
    n_.buttons[btnFullScreen]->SetVisible(v.chkShowFullScreen);
    n_.exit->SetVisible(v.chkShowExit);
    // A hidden ring stays hidden when the option is on: the next selection shows it.
    if (!v.chkShowPictureSelector)
        n_.ring->SetVisible(false);
    // With the option on, the loading text stays as ShowLoading last left it.
    if (!v.chkShowLoadingText)
        n_.loading->SetVisible(false);
}

void Overlay::Layout(int W, int H) {
    // Half of the 40-pixel sprites, keeping each button edge 2 pixels inside the window: at 800 x
    // 600, Next sits at (104, 578), Browse at (22, 578), Zoom All at (778, 578), Full Screen at
    // (22, 536), Zoom In at (778, 536) and Zoom Out at (737, 578).
    const float a = 40.0f / 2.0f;
    auto round = [](float v) { return float(std::nearbyint(v)); };
    n_.exit->Position().SetX(float(W) - 5);
    n_.size->Position().SetX(float(W) / 2);
    n_.size->Position().SetY(float(H));
    const float right = float(W) - a - 2, bottom = float(H) - a - 2;
    const float pos[kScreenButtons][2] = {{round(a + 2 + 41 + 41), round(bottom)}, {round(a + 2 + 41), round(bottom)},
                                          {round(a + 2), round(bottom)},           {round(right), round(bottom)},
                                          {round(a + 2), round(bottom - 42)},      {round(right), round(bottom - 42)},
                                          {round(right - 41), round(bottom)}};
    for (int i = 0; i < kScreenButtons; ++i) {
        n_.buttons[i]->Position().SetX(pos[i][0]);
        n_.buttons[i]->Position().SetY(pos[i][1]);
    }
    n_.logo->Position().SetX(float(W) / 2);
    n_.logo->Position().SetY(float(H) / 2);
    n_.path->Position().SetX(float(W) / 2);
}

bool Overlay::ButtonHit(int index, int x, int y) const {
    const TGLHUDSprite *b = n_.buttons[index];
    if (!b->Visible())
        return false;
    const float px = b->Position().X(), py = b->Position().Y();
    // The box is measured from the centre, edges included: a 40-wide button at x 104 covers x 84
    // to 124.
    return px - b->Width() / 2 <= float(x) && float(x) <= px + b->Width() / 2 && py - b->Height() / 2 <= float(y) &&
           float(y) <= py + b->Height() / 2;
}

int Overlay::ButtonAt(int x, int y) const {
    for (int i = 0; i < kScreenButtons; ++i)
        if (ButtonHit(i, x, y))
            return i;
    return -1;
}

bool Overlay::Hover(int x, int y) {
    bool none = true;
    for (int i = 0; i < kScreenButtons; ++i) {
        // Every button's texture is set on each call, so only the one under the pointer keeps full
        // colour.
        TGLTexture &t = n_.buttonMaterials->Materials().Items(i)->Material().Texture();
        if (ButtonHit(i, x, y)) {
            t.SetTextureFormat(tfRGB16);
            none = false;
        } else {
            t.SetTextureFormat(tfIntensity);
        }
    }
    return none;
}

bool Overlay::Press(int x, int y) {
    bool pressed = false;
    for (int i = 0; i < kScreenButtons; ++i)
        if (ButtonHit(i, x, y)) {
            // Every hit button gets the pressed brightness of 1.5, not just the first;
            // ReleaseLooks sets 1.1 again.
            n_.buttonMaterials->Materials().Items(i)->Material().Texture().SetImageBrightness(1.5f);
            pressed = true;
        }
    return pressed;
}

void Overlay::ReleaseLooks() {
    // Bounded by both the library's count and the button count.
    for (int i = 0; i < n_.buttonMaterials->Materials().Count() && i < kScreenButtons; ++i)
        n_.buttonMaterials->Materials().Items(i)->Material().Texture().SetImageBrightness(1.1f);
}

void Overlay::ShowSelection(const QString &sizeText, const QString &path) {
    SetText(n_.size, FormatSizeText(sizeText));
    SetText(n_.path, path);
}

void Overlay::ClearSelection() {
    SetText(n_.size, QString());
    SetText(n_.path, QString());
}

void Overlay::PlaceRing(const TGLBaseSceneObject *holder, bool show) {
    // Visibility follows show even for a null holder, which only keeps the ring where it was.
    n_.ring->SetVisible(show);
    MoveRing(holder);
}

void Overlay::MoveRing(const TGLBaseSceneObject *holder) {
    if (holder)
        n_.ring->Position().SetPoint(holder->Position().X(), holder->Position().Y(), holder->Position().Z());
}

void Overlay::ShowRing(bool show) { n_.ring->SetVisible(show); }

void Overlay::ShowLoading(bool show, bool optionAllows) { n_.loading->SetVisible(show && optionAllows); }

void Overlay::SetLoadingText(const QString &text) { SetText(n_.loading, text); }

QString Overlay::LoadingText() const { return Text(n_.loading); }

void Overlay::ShowLogo(const QString &text) {
    SetText(n_.logo, text);
    n_.logo->SetVisible(true);
}

void Overlay::HideLogo() { n_.logo->SetVisible(false); }

bool Overlay::IsExit(const TGLBaseSceneObject *node) const {
    // The node counts as the exit only while its text is still exactly "EXIT".
    return node && node == n_.exit && Text(n_.exit) == QStringLiteral("EXIT");
}

// A null node reads as an empty text, and SetText ignores a null node.
QString Overlay::Text(const TGLHUDText *node) { return node ? node->Text() : QString(); }

void Overlay::SetText(TGLHUDText *node, const QString &text) {
    if (node)
        node->SetText(text);
}
