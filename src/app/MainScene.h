#pragma once
// The scene the main window shows, node by node as its tree names them: the sky dome, the scene
// root tilted 10 degrees, the selection ring, the camera's target, the wall's column holder, the
// HUD texts, the seven screen buttons, the wall's extent and the camera.

#include "app/Overlay.h"

class TComponentOwner;
class TGLAnnulus;
class TGLCamera;
class TGLDummyCube;
class TGLHUDSprite;
class TGLHUDText;
class TGLMaterialLibrary;
class TGLScene;
class TGLSkyDome;
class TGLWindowsBitmapFont;

struct MainSceneNodes {
    TGLSkyDome *GLSkyDome1 = nullptr;
    TGLDummyCube *GLDummyScene1 = nullptr;
    TGLAnnulus *GLSelection = nullptr;
    TGLDummyCube *DCTarget = nullptr;
    TGLDummyCube *GLDummyText = nullptr;
    TGLDummyCube *GLDummyColumns = nullptr;
    TGLHUDText *GLHUDtextPath = nullptr;
    TGLHUDText *GLHUDTextExit = nullptr;
    TGLHUDText *GLHUDTextSize = nullptr;
    TGLHUDText *GLHUDTextLogo = nullptr;
    TGLHUDText *GLHUDTextLoading = nullptr;
    TGLHUDText *GLHUDTextFck = nullptr;
    TGLDummyCube *GLDummyKeys = nullptr;
    TGLHUDSprite *GLHUDSprite[kScreenButtons] = {};  // GLHUDSprite1 .. GLHUDSprite7
    TGLDummyCube *GLDummyExtens = nullptr;
    TGLCamera *GLCamera1 = nullptr;

    // The overlay's nodes among them.
    Overlay::Nodes OverlayNodes(TGLMaterialLibrary &buttonMaterials) const;
};

// Builds the tree into the scene's objects root; the nodes are named in owner. font1 is the
// HUD's small bold font, font2 the logo's large one; buttons holds one material per button.
void BuildMainScene(MainSceneNodes &nodes, TGLScene &scene, TComponentOwner &owner, TGLWindowsBitmapFont &font1,
                    TGLWindowsBitmapFont &font2, TGLMaterialLibrary &buttons);
