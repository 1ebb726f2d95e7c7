/*
 * Builds the main window's scene tree and records each node in MainSceneNodes; OverlayNodes then
 * hands the HUD texts, buttons and ring to the overlay. Every node is created with the owner,
 * appended under its parent and named. The sky dome hangs from the objects root and everything
 * else from the tilted GLDummyScene1, with the screen buttons grouped under GLDummyKeys.
 * OverlayNodes only copies pointers, so it gives nulls unless BuildMainScene has run first.
 */
#include "app/MainScene.h"

#include "scene/GLCamera.h"
#include "scene/GLGeomObjects.h"
#include "scene/GLHUDObjects.h"
#include "scene/GLMaterial.h"
#include "scene/GLObjects.h"
#include "scene/GLScene.h"
#include "scene/GLSkydome.h"
#include "scene/GLWindowsFont.h"
#include "scene/MainSceneParts.h"

namespace {

// Creates the node with owner, appends it as the last child of parent and then names it, so
// siblings end up in the order of the calls below.
template <class T> T *MakeNode(TComponentOwner &owner, TGLBaseSceneObject *parent, const QString &name) {
    T *node = new T(&owner);
    parent->AppendChild(node);
    node->SetName(name);
    return node;
}

} // namespace

// Copies pointers only: the overlay works on these same scene nodes, and it keeps a pointer to
// buttonMaterials, which must therefore outlive it.
Overlay::Nodes MainSceneNodes::OverlayNodes(TGLMaterialLibrary &buttonMaterials) const {
    Overlay::Nodes hud;
    hud.path = GLHUDtextPath;
    hud.exit = GLHUDTextExit;
    hud.size = GLHUDTextSize;
    hud.logo = GLHUDTextLogo;
    hud.loading = GLHUDTextLoading;
    for (int i = 0; i < kScreenButtons; ++i)
        hud.buttons[i] = GLHUDSprite[i];
    hud.buttonMaterials = &buttonMaterials;
    hud.ring = GLSelection;
    return hud;
}

void BuildMainScene(MainSceneNodes &n, TGLScene &scene, TComponentOwner &owner, TGLWindowsBitmapFont &font1,
                    TGLWindowsBitmapFont &font2, TGLMaterialLibrary &buttons) {
    TGLBaseSceneObject *root = scene.Objects();
    n.GLSkyDome1 = MakeNode<TGLSkyDome>(owner, root, QStringLiteral("GLSkyDome1"));
    BuildMainSkyDome(*n.GLSkyDome1);

    n.GLDummyScene1 = MakeNode<TGLDummyCube>(owner, root, QStringLiteral("GLDummyScene1"));
    n.GLDummyScene1->SetCubeSize(5);
    // Direction (0, sin 10°, cos 10°) and Up (0, cos 10°, -sin 10°) describe the same 10-degree
    // tilt about X as the pitch angle set after them.
    n.GLDummyScene1->Direction().SetVector(0, 0.17364818f, 0.98480773f);
    n.GLDummyScene1->Up().SetVector(0, 0.98480773f, -0.17364818f);
    n.GLDummyScene1->SetPitchAngle(10);
    TGLDummyCube *sceneRoot = n.GLDummyScene1;

    n.GLSelection = MakeNode<TGLAnnulus>(owner, sceneRoot, QStringLiteral("GLSelection"));
    // The ring starts hidden; the overlay shows and moves it when a picture is selected.
    n.GLSelection->SetVisible(false);
    BuildSelectionRing(*n.GLSelection);

    // Never drawn; it exists as the camera's target, set below, which the navigator moves.
    n.DCTarget = MakeNode<TGLDummyCube>(owner, sceneRoot, QStringLiteral("DCTarget"));
    n.DCTarget->SetVisible(false);
    n.DCTarget->SetCubeSize(5);
    n.GLDummyText = MakeNode<TGLDummyCube>(owner, sceneRoot, QStringLiteral("GLDummyText"));
    n.GLDummyText->SetCubeSize(1);
    n.GLDummyColumns = MakeNode<TGLDummyCube>(owner, sceneRoot, QStringLiteral("GLDummyColumns"));
    n.GLDummyColumns->SetCubeSize(20);

    auto hud = [&](const char *name, float x, float y, const QString &text, TGLWindowsBitmapFont &font,
                   TAlignment alignment, TTextLayout layout) {
        auto *node = MakeNode<TGLHUDText>(owner, sceneRoot, QString::fromLatin1(name));
        node->Position().SetPoint(x, y, 0);
        node->SetBitmapFont(&font);
        node->SetAlignment(alignment);
        node->SetLayout(layout);
        node->SetText(text);
        return node;
    };
    // The path text starts empty and centred at the top; a scale of 0.6 in X narrows its glyphs.
    n.GLHUDtextPath = hud("GLHUDtextPath", 0, 10, QString(), font1, taCenter, tlTop);
    n.GLHUDtextPath->Scale().SetVector(0.6f, 1, 1);
    // The x of 798 holds only until Overlay::Layout sets it to the window width minus 5.
    n.GLHUDTextExit = hud("GLHUDTextExit", 798, 32, QStringLiteral("EXIT"), font1, taRightJustify, tlTop);
    n.GLHUDTextExit->SetRotation(-45);
    n.GLHUDTextSize = hud("GLHUDTextSize", 165, 450, QString(), font1, taCenter, tlBottom);
    n.GLHUDTextSize->Scale().SetVector(1, 2, 1);
    n.GLHUDTextLogo = hud("GLHUDTextLogo", 400, 300, QString(), font2, taCenter, tlCenter);
    n.GLHUDTextLogo->SetModulateColor({1, 1, 1, 0.5f});
    n.GLHUDTextLoading = hud("GLHUDTextLoading", 5, 10, QStringLiteral("Loading..."), font1, taLeftJustify, tlTop);
    n.GLHUDTextLoading->SetVisible(false);
    n.GLHUDTextLoading->Scale().SetVector(0.6f, 1, 1);
    // At (-20, -20) the "X" lies beyond the window's top-left corner, outside the drawn area.
    n.GLHUDTextFck = hud("GLHUDTextFck", -20, -20, QStringLiteral("X"), font1, taLeftJustify, tlTop);

    n.GLDummyKeys = MakeNode<TGLDummyCube>(owner, sceneRoot, QStringLiteral("GLDummyKeys"));
    n.GLDummyKeys->SetCubeSize(1);
    // Starting positions in ScreenButton order; Overlay::Layout replaces them once it knows the
    // window size.
    const float spritePos[kScreenButtons][2] = {{100, 256}, {60, 256}, {20, 256}, {20, 215},
                                                {20, 174},  {60, 215}, {100, 215}};
    for (int i = 0; i < kScreenButtons; ++i) {
        // Names run GLHUDSprite1 to GLHUDSprite7, and button i takes material i of the library, so
        // the library needs at least kScreenButtons materials in enum order.
        TGLHUDSprite *b = MakeNode<TGLHUDSprite>(owner, n.GLDummyKeys, QStringLiteral("GLHUDSprite%1").arg(i + 1));
        b->Position().SetPoint(spritePos[i][0], spritePos[i][1], 0);
        b->SetWidth(40);
        b->SetHeight(40);
        b->Material().SetMaterialLibrary(&buttons);
        b->Material().SetLibMaterialName(buttons.Materials().Items(i)->Name());
        n.GLHUDSprite[i] = b;
    }

    // Hidden; ZoomAll resizes and moves it so that it stands for the wall's extent.
    n.GLDummyExtens = MakeNode<TGLDummyCube>(owner, sceneRoot, QStringLiteral("GLDummyExtens"));
    n.GLDummyExtens->SetVisible(false);
    n.GLDummyExtens->SetCubeSize(1);

    // As a child of the tilted scene root the camera shares its tilt; it starts 20 units back at z
    // -20, looking along +Z at DCTarget.
    n.GLCamera1 = MakeNode<TGLCamera>(owner, sceneRoot, QStringLiteral("GLCamera1"));
    n.GLCamera1->SetDepthOfView(2048);
    n.GLCamera1->SetFocalLength(25);
    n.GLCamera1->SetTargetObject(n.DCTarget);
    n.GLCamera1->Position().SetPoint(0, 0, -20);
    n.GLCamera1->Direction().SetVector(0, 0, 1);
    n.GLCamera1->Up().SetVector(0, 1, 0);
}
