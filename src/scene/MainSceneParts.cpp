/*
 * Sets up a sky dome and an annulus passed in by reference. Each function sets the orientation
 * vectors and angles first, then the geometry, then the colours or material. Neither function
 * returns anything or keeps state of its own.
 */
#include "scene/MainSceneParts.h"

#include "scene/GLGeomObjects.h"
#include "scene/GLMaterial.h"
#include "scene/GLSkydome.h"

void BuildMainSkyDome(TGLSkyDome &sky) {
    // Direction and Up are unit vectors at right angles to each other (0.96592581*0.25881907 -
    // 0.25881904*0.96592581 is about 0), as an orientation frame needs.
    sky.Direction().SetVector(0, 0.96592581f, 0.25881904f);
    sky.Up().SetVector(0, 0.25881907f, -0.96592581f);
    sky.SetPitchAngle(75);
    const TGLColor skyBlue{0.451f, 0.6f, 0.902f, 1}, white{1, 1, 1, 1}, deep{0, 0.2f, 0.4f, 1};
    // The four bands together cover -90 to 90 degrees without a gap, though they are listed out of
    // order. At each shared edge both bands use the same colour (skyBlue at -15, white at 0,
    // skyBlue at 35), so the gradient has no seam.
    const struct { float start, stop; TGLColor from, to; } bands[4] = {
        {-15, 0, skyBlue, white}, {0, 35, white, skyBlue}, {35, 90, skyBlue, skyBlue}, {-90, -15, deep, skyBlue}};
    for (const auto &b : bands) {
        TSkyDomeBand &band = sky.AddBand();
        band.SetStartAngle(b.start);
        band.SetStopAngle(b.stop);
        band.SetStartColor(b.from);
        band.SetStopColor(b.to);
        band.SetSlices(8);
        band.SetStacks(4);
    }
}

void BuildSelectionRing(TGLAnnulus &ring) {
    // Direction lies in the XY plane with equal X and Y and is perpendicular to Up (0,0,-1).
    ring.Direction().SetVector(0.70710677f, 0.70710677f, 0);
    ring.Up().SetVector(0, 0, -1);
    ring.SetPitchAngle(90);
    ring.SetTurnAngle(45);
    ring.SetBottomRadius(15);
    ring.SetTopRadius(15);
    // An inner radius of 14.6 against the outer 15 leaves a rim 0.4 wide, and with anTop only the
    // top face of that rim is drawn.
    ring.SetBottomInnerRadius(14.6f);
    ring.SetTopInnerRadius(14.6f);
    ring.SetHeight(0.2f);
    // Four slices make the ring four-sided.
    ring.SetSlices(4);
    ring.SetStacks(1);
    ring.SetParts(anTop);
    TGLMaterial &m = ring.Material();
    m.FrontProperties().SetDiffuse({1, 1, 1, 1});
    m.FrontProperties().SetAmbient({0, 0, 0, 1});
    m.Texture().SetImageAlpha(tiaAlphaFromIntensity);  // the texture itself stays disabled
    m.SetBlendingMode(bmOpaque);
}
