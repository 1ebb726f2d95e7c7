#pragma once
// The wall as it stands in the scene: one holder per picture under GLDummyColumns ("DUMMY_" and
// a number; the file in its Hint, 1 in its Tag when it shows the "Cannot load" placeholder), the
// holder's plane ("PLANE_" and a number; the pixel size text in its Hint) and the plane's
// material in GLMatLib1 (the number and "_IMG"). A front over those nodes, which are the state:
// it keeps no list of its own, so nothing can drift from what the scene shows.

#include "loader/PictureMaterial.h"
#include "loader/PicturePreparation.h"

#include <QString>
#include <QStringList>

class TGLBaseSceneObject;
class TGLCustomSceneObject;
class TGLDummyCube;
class TGLLibMaterial;
class TGLMaterialLibrary;
class TGLPlane;
class TGLScene;

class PictureWall {
public:
    PictureWall(TGLScene &scene, TGLDummyCube &columns, TGLMaterialLibrary &materials);

    int Count() const;
    // The holder at a wall position; null outside 0 .. Count() - 1.
    TGLCustomSceneObject *Holder(int index) const;
    // A holder of the wall by its name; null when the name names none.
    TGLCustomSceneObject *Find(const QString &holderName) const;
    // The wall position of a holder; -1 when it is none of the wall's.
    int IndexOf(const TGLBaseSceneObject *holder) const;
    // Whether node is the plane of a picture of the wall.
    bool IsPicturePlane(const TGLBaseSceneObject *node) const;
    QStringList Paths() const;

    static TGLPlane *PlaneOf(const TGLBaseSceneObject *holder);
    TGLLibMaterial *MaterialOf(const TGLBaseSceneObject *holder) const;
    static QString PathOf(const TGLBaseSceneObject *holder);
    // The plane's pixel size text ("4000 x 3000"; empty for placeholders).
    static QString SizeOf(const TGLBaseSceneObject *holder);
    // Whether the picture was decoded (not the "Cannot load" placeholder).
    static bool IsLoaded(const TGLBaseSceneObject *holder);

    // Adds a prepared picture at the next slot: holder, plane and material, named with the next
    // free numbers (plane and material share one).
    TGLCustomSceneObject *Attach(const PreparedPicture &picture, int columns, const PictureMaterialSettings &settings);
    // Gives a picture another map of itself (sharper or smaller); everything else stays.
    void ReplaceMap(TGLBaseSceneObject *holder, const PreparedPicture &picture);
    // Takes one picture off: its material (and texture) goes, then its nodes.
    void Remove(TGLBaseSceneObject *holder);
    // Takes every picture off and empties the material library.
    void Clear();
    // Puts every holder at the slot of its position for this column count.
    void Realign(int columns);
    // The square around every holder (its side, its centre); side 20 at the origin when empty.
    void Extent(float &size, float &pivotX, float &pivotY) const;

private:
    TGLScene &scene_;
    TGLDummyCube &columns_;
    TGLMaterialLibrary &materials_;
};
