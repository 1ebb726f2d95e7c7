#include "loader/PictureMaterial.h"

#include "scene/GLMaterial.h"
#include "settings/gVars.h"

#include <algorithm>

// The settings store a list option as the index of its item, and the items of the two texture
// filter lists stand in the order of the scene layer's filters: an index is the filter.
static_assert(int(miNearest) == mmiNearest && int(miLinear) == mmiLinear &&
              int(miNearestMipmapNearest) == mmiNearestMipmapNearest &&
              int(miLinearMipmapNearest) == mmiLinearMipmapNearest &&
              int(miNearestMipmapLinear) == mmiNearestMipmapLinear &&
              int(miLinearMipmapLinear) == mmiLinearMipmapLinear);
static_assert(int(maNearest) == mgiNearest && int(maLinear) == mgiLinear);

PictureMaterialSettings CurrentPictureMaterialSettings() {
    PictureMaterialSettings s;
    s.brightness = float(gVars.trkPicturesBrightness) * 0.02f;
    s.gamma = float(gVars.trkPictureGamma) * 0.02f;
    if (gVars.cmbPicturesMipMapMin <= mmiLinearMipmapLinear)
        s.minFilter = TGLMinFilter(gVars.cmbPicturesMipMapMin);
    if (gVars.cmbPicturesMipMapMag <= mgiLinear)
        s.magFilter = TGLMagFilter(gVars.cmbPicturesMipMapMag);
    return s;
}

TextureMapSettings CurrentTextureMapSettings() {
    TextureMapSettings s;
    s.useBestMapSize = gVars.chkUseBestMapSize;
    s.mapSize = gVars.cmbMapSize;
    // The filter list's items stand in the order of the filters.
    s.filter = TStretchFilter(std::min<int>(gVars.cmbDefaultFilter, kStretchFilterCount - 1));
    s.autoRotate = gVars.chkAutoRotate;
    return s;
}

QString ApplyPictureMaterial(TGLMaterialLibrary &library, const QString &name, const TBitmap32 &map,
                             const PictureMaterialSettings &settings) {
    TGLLibMaterial *item = library.NewTextureMaterial(name, QString(), false);
    TGLMaterial &material = item->Material();
    TGLTexture &texture = material.Texture();
    texture.SetDisabled(false);
    PixelBufferView view;
    view.width = map.Width();
    view.height = map.Height();
    view.pixels = map.Bits();
    texture.SetImagePixels(view);
    material.SetBlendingMode(bmOpaque);
    texture.SetImageAlpha(tiaDefault);
    texture.SetImageBrightness(settings.brightness);
    texture.SetImageGamma(settings.gamma);
    texture.SetTextureMode(tmReplace);
    texture.SetTextureWrap(twNone);
    texture.SetTextureFormat(tfRGB16);
    texture.SetMinFilter(settings.minFilter);
    texture.SetMagFilter(settings.magFilter);
    return item->Name();
}
