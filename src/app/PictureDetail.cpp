#include "app/PictureDetail.h"

#include "app/PictureWall.h"
#include "scene/GLMaterial.h"
#include "scene/GLObjects.h"
#include "scene/GLRenderContext.h"
#include "scene/GLScene.h"

#include <QThread>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The size of the map a holder's picture shows now (0 x 0 when unknown).
std::pair<int, int> MapSize(const TGLBaseSceneObject *holder, const PictureWall &wall) {
    TGLLibMaterial *material = wall.MaterialOf(holder);
    if (!material)
        return {0, 0};
    TGLTexture &texture = material->Material().Texture();
    if (texture.Image().HasCachedBitmap())
        return {texture.Image().GetImageBitmap().Width(), texture.Image().GetImageBitmap().Height()};
    return {texture.TexWidth(), texture.TexHeight()};
}

qint64 MapBytes(const TGLBaseSceneObject *holder, const PictureWall &wall) {
    const auto [w, h] = MapSize(holder, wall);
    return qint64(w) * h * 4;
}

bool InView(const DetailView &view, const TVector4f &centre, float radius) {
    for (const TVector4f &p : view.planes)
        if (p.X * centre.X + p.Y * centre.Y + p.Z * centre.Z + p.W < -radius)
            return false;
    return true;
}

} // namespace

PictureDetail::PictureDetail(PictureWall &wall, Loader &loader) : wall_(wall), loader_(loader) {}

bool PictureDetail::IsSmall(const TGLBaseSceneObject *holder, const PictureWall &wall) {
    const int side = MapSize(holder, wall).first;
    return side > 0 && side <= kSmallSide;
}

void PictureDetail::Reset() {
    for (auto &[name, p] : pending_)
        loader_.DropAside(p.job);
    pending_.clear();
}

void PictureDetail::Update(const DetailView &view, const TextureMapSettings &full) {
    std::vector<Candidate> &sharpen = sharpen_, &soften = soften_;
    sharpen.clear();
    soften.clear();
    qint64 fullBytes = 0;
    const int count = wall_.Count();
    for (int i = 0; i < count; ++i) {
        TGLBaseSceneObject *holder = wall_.Holder(i);
        if (!holder || !PictureWall::IsLoaded(holder))
            continue;  // a placeholder is what it is
        const TVector4f centre = holder->Barycenter();
        const float dx = centre.X - view.eye.X, dy = centre.Y - view.eye.Y, dz = centre.Z - view.eye.Z;
        const float distance = std::max(1e-3f, std::sqrt(dx * dx + dy * dy + dz * dz));
        // A plane's larger side is 20 units long.
        const float pixels = 20 * view.pixelsPerUnit / distance;
        const bool wanted = InView(view, centre, holder->BoundingRadius()) && pixels >= kFullFromPixels;
        const bool small = IsSmall(holder, wall_);
        if (!small)
            fullBytes += MapBytes(holder, wall_);
        const auto pending = pending_.find(holder->Name());
        if (pending != pending_.end()) {
            // A job that no longer serves the view is dropped.
            const bool stillWanted = pending->second.level == 0 ? wanted : !wanted;
            if (!stillWanted) {
                loader_.DropAside(pending->second.job);
                pending_.erase(pending);
            }
            continue;
        }
        if (wanted && small)
            sharpen.push_back({pixels, holder});
        else if (!wanted && !small)
            soften.push_back({pixels, holder});
    }
    // Jobs of holders that left the wall go too.
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (!wall_.Find(it->first)) {
            loader_.DropAside(it->second.job);
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }

    // The largest on screen first, a few at a time so the workers keep up with the view.
    std::sort(sharpen.begin(), sharpen.end(), [](const Candidate &a, const Candidate &b) { return a.pixels > b.pixels; });
    const int jobs = 2 * std::max(1, QThread::idealThreadCount());
    int fullPending = 0;
    for (const auto &[name, p] : pending_)
        fullPending += p.level == 0;
    for (const Candidate &c : sharpen) {
        if (fullPending >= jobs)
            break;
        Ask(c.holder, 0, full);
        ++fullPending;
    }
    // Over the budget: the full maps of the pictures farthest out of view go back to small ones.
    std::sort(soften.begin(), soften.end(), [](const Candidate &a, const Candidate &b) { return a.pixels < b.pixels; });
    const qint64 side = full.useBestMapSize ? 1024 : full.mapSize;  // a guess for the maps asked for
    qint64 over = fullBytes + fullPending * side * side * 4 - fullMapBudget_;
    for (const Candidate &c : soften) {
        if (over <= 0)
            break;
        Ask(c.holder, kSmallSide, full);
        over -= MapBytes(c.holder, wall_);
    }
}

void PictureDetail::Ask(TGLBaseSceneObject *holder, int level, const TextureMapSettings &full) {
    const QString name = holder->Name();
    const QString path = PictureWall::PathOf(holder);
    const quint64 job = loader_.PrepareAside(path, full, level, [this, name, path](const PreparedPicture &p) {
        pending_.erase(name);
        TGLCustomSceneObject *h = wall_.Find(name);
        // The picture may have gone, or another one may have its name by now.
        if (h && PictureWall::PathOf(h) == path && !p.Failed)
            wall_.ReplaceMap(h, p);
        if (Changed)
            Changed();
    });
    if (job)
        pending_[name] = {job, level};
}
