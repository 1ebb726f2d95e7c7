/*
 * Maps wall positions, holder names and holders onto the scene nodes under the columns dummy, and
 * builds, re-maps and removes each picture's holder, plane and library material. Every query reads
 * the scene itself: a holder's wall position is its child index among the columns, its path is its
 * Hint, Tag 1 marks a failed load, and its material is found through the plane's library material
 * name. Attach must choose numbers that no node or material already uses, and Remove retires a
 * picture's material and texture before deleting its plane.
 */
#include "app/PictureWall.h"

#include "app/WallGeometry.h"
#include "scene/GLMaterial.h"
#include "scene/GLObjects.h"
#include "scene/GLScene.h"
#include "util/gUtils.h"

#include <typeinfo>

PictureWall::PictureWall(TGLScene &scene, TGLDummyCube &columns, TGLMaterialLibrary &materials)
    : scene_(scene), columns_(columns), materials_(materials) {}

int PictureWall::Count() const { return columns_.ChildCount(); }

TGLCustomSceneObject *PictureWall::Holder(int index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    // The index check alone does not guarantee a result: a child that is not a
    // TGLCustomSceneObject still gives null.
    return dynamic_cast<TGLCustomSceneObject *>(columns_.GetChild(index));
}

TGLCustomSceneObject *PictureWall::Find(const QString &holderName) const {
    if (holderName.isEmpty())
        return nullptr;
    // FindObject searches the whole scene, so a node of that name anywhere but directly under the
    // columns is rejected here.
    TGLBaseSceneObject *node = scene_.FindObject(holderName);
    return node && node->Parent() == &columns_ ? dynamic_cast<TGLCustomSceneObject *>(node) : nullptr;
}

int PictureWall::IndexOf(const TGLBaseSceneObject *holder) const {
    return holder && holder->Parent() == &columns_ ? columns_.ChildIndex(holder) : -1;
}

bool PictureWall::IsPicturePlane(const TGLBaseSceneObject *node) const {
    // The exact type is compared, so a subclass of TGLPlane does not count, and only grandchildren
    // of the columns qualify.
    return node && typeid(*node) == typeid(TGLPlane) && node->Parent() && node->Parent()->Parent() == &columns_;
}

QStringList PictureWall::Paths() const {
    QStringList paths;
    for (int i = 0; i < Count(); ++i)
        paths.append(PathOf(Holder(i)));
    return paths;
}

TGLPlane *PictureWall::PlaneOf(const TGLBaseSceneObject *holder) {
    // The plane is always taken to be the holder's first child.
    return holder && holder->ChildCount() > 0 ? dynamic_cast<TGLPlane *>(holder->GetChild(0)) : nullptr;
}

TGLLibMaterial *PictureWall::MaterialOf(const TGLBaseSceneObject *holder) const {
    TGLPlane *plane = PlaneOf(holder);
    return plane ? materials_.FindLibMaterial(plane->Material().LibMaterialName()) : nullptr;
}

QString PictureWall::PathOf(const TGLBaseSceneObject *holder) {
    auto *h = dynamic_cast<const TGLCustomSceneObject *>(holder);
    return h ? h->Hint() : QString();
}

QString PictureWall::SizeOf(const TGLBaseSceneObject *holder) {
    TGLPlane *plane = PlaneOf(holder);
    return plane ? plane->Hint() : QString();
}

// A null holder counts as not loaded.
bool PictureWall::IsLoaded(const TGLBaseSceneObject *holder) { return holder && holder->Tag() == 0; }

TGLCustomSceneObject *PictureWall::Attach(const PreparedPicture &picture, int columns,
                                         const PictureMaterialSettings &settings) {
    // Names come from the counts (holders after adding, materials before adding); after a
    // removal a count can name a picture that is still on the wall, so the next free number is
    // taken, and the plane and its material always share one number.
    int n = Count() + 1;
    // Worked example: with only the holders numbered 1 and 3 left, Count() + 1 is 3, which is
    // taken, so n moves on to 4.
    while (scene_.FindObject(QStringLiteral("DUMMY_") + PadNumber(n, 4)))
        ++n;
    // The material count is only a starting guess; m advances until neither the plane name nor the
    // material name with that number exists, so both can share it.
    int m = materials_.Materials().Count();
    while (scene_.FindObject(QStringLiteral("PLANE_") + PadNumber(m, 4)) ||
           materials_.FindLibMaterial(PadNumber(m, 4) + QStringLiteral("_IMG")))
        ++m;

    auto *holder = columns_.CreateChild<TGLDummyCube>();
    holder->SetName(QStringLiteral("DUMMY_") + PadNumber(n, 4));
    holder->SetHint(picture.Path);
    holder->SetTag(picture.Failed ? 1 : 0);
    // CreateChild has already added the holder, so Count() - 1 is its own index.
    const auto [x, y] = GridSlot(Count() - 1, columns);
    holder->Position().SetPoint(x, y, 0);
    holder->SetCubeSize(20);
    // A picture out of the view is not drawn (its cube holds its plane).
    holder->SetVisibilityCulling(vcHierarchical);

    auto *plane = holder->CreateChild<TGLPlane>();
    plane->SetName(QStringLiteral("PLANE_") + PadNumber(m, 4));
    if (picture.PixelWidth > 0 && picture.PixelHeight > 0)
        plane->SetHint(QStringLiteral("%1 x %2").arg(picture.PixelWidth).arg(picture.PixelHeight));
    const auto [w, h] = PlaneSize(picture.ShownWidth, picture.ShownHeight);
    plane->SetWidth(w);
    plane->SetHeight(h);
    plane->Position().SetPoint(columns_.Position().X(), columns_.Position().Y(), columns_.Position().Z());

    // The plane takes the name ApplyPictureMaterial returns, not the requested one.
    const QString name =
        ApplyPictureMaterial(materials_, PadNumber(m, 4) + QStringLiteral("_IMG"), picture.Map, settings);
    plane->Material().SetMaterialLibrary(&materials_);
    plane->Material().SetLibMaterialName(name);
    return holder;
}

void PictureWall::ReplaceMap(TGLBaseSceneObject *holder, const PreparedPicture &picture) {
    TGLLibMaterial *material = MaterialOf(holder);
    // With no material or an empty map nothing changes, so the picture keeps the map it has.
    if (!material || picture.Map.Empty())
        return;
    PixelBufferView view;
    view.width = picture.Map.Width();
    view.height = picture.Map.Height();
    view.pixels = picture.Map.Bits();
    material->Material().Texture().SetImagePixels(view);
}

void PictureWall::Remove(TGLBaseSceneObject *holder) {
    for (int i = holder->ChildCount() - 1; i >= 0; --i) {
        auto *plane = dynamic_cast<TGLPlane *>(holder->GetChild(i));
        if (!plane)
            continue;
        // Only plane children have their material retired; each plane's texture is disabled and
        // its handle destroyed before the material leaves the library.
        if (TGLLibMaterial *material = materials_.FindLibMaterial(plane->Material().LibMaterialName())) {
            material->Material().Texture().SetDisabled(true);
            material->Material().Texture().DestroyTextureHandle();
            materials_.Materials().Remove(material);
        }
        delete plane;
    }
    delete holder;
}

void PictureWall::Clear() {
    for (int i = columns_.ChildCount() - 1; i >= 0; --i) {
        TGLBaseSceneObject *holder = columns_.GetChild(i);
        holder->DestroyChildren();
        delete holder;
    }
    // This empties the whole library, including materials no holder refers to.
    materials_.Materials().Clear();
}

void PictureWall::Realign(int columns) {
    for (int i = 0; i < Count(); ++i) {
        const auto [x, y] = GridSlot(i, columns);
        columns_.GetChild(i)->Position().SetPoint(x, y, 0);
    }
}

void PictureWall::Extent(float &size, float &pivotX, float &pivotY) const {
    if (columns_.ChildCount() == 0) {
        size = 20;
        pivotX = pivotY = 0;
        return;
    }
    double minX = 3.4e38, minY = 3.4e38, maxX = -3.4e38, maxY = -3.4e38;
    for (int i = 0; i < columns_.ChildCount(); ++i) {
        TGLBaseSceneObject *child = columns_.GetChild(i);
        auto *c = dynamic_cast<TGLDummyCube *>(child);
        // A child that is not a dummy cube counts as a square of side 1.
        const double half = c ? c->CubeSize() / 2.0 : 0.5;
        const double x = child->Position().X(), y = child->Position().Y();
        minX = std::min(minX, x - half);
        maxX = std::max(maxX, x + half);
        minY = std::min(minY, y - half);
        maxY = std::max(maxY, y + half);
    }
    // The side is the larger span so the square covers both. Example: cubes of 20 at x 0 and 40, y
    // 0 give x -10 .. 50 and y -10 .. 10, so side 60 and centre (20, 0).
    size = float(std::max(maxX - minX, maxY - minY));
    pivotX = float((minX + maxX) / 2);
    pivotY = float((minY + maxY) / 2);
}
