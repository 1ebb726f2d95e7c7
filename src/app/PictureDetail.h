#pragma once
// How sharp each picture of the wall is. A big load puts small maps on the wall first; the
// pictures the camera sees large enough get the full map of the picture-quality settings, nearest
// first, and when more full maps are held than the budget allows, those of pictures far out of
// view go back to small maps. A picture looked at up close always shows its full map.
//
// The state is the wall itself: the side of a picture's map tells its level. The room only keeps
// the jobs it has asked for.

#include "loader/Loader.h"
#include "scene/SceneMath.h"

#include <QString>

#include <functional>

#include <map>
#include <vector>

class PictureWall;
class TGLBaseSceneObject;

// What the camera sees: the view's frustum planes (world coordinates), the eye, and how many
// pixels one unit covers at a distance of one unit.
struct DetailView {
    TVector4f planes[6];
    TVector4f eye;
    float pixelsPerUnit = 0;
};

class PictureDetail {
public:
    // Small maps of this side; full maps from this many pixels on screen; at most this many bytes
    // of full maps held (pictures in view always get theirs).
    static constexpr int kSmallSide = 64;
    static constexpr float kFullFromPixels = 64;
    static constexpr qint64 kFullMapBudget = qint64(160) << 20;

    PictureDetail(PictureWall &wall, Loader &loader);

    // Asks for the maps the view needs now (and gives back memory of far pictures). Cheap enough
    // for every frame of a flight over ten thousand pictures.
    void Update(const DetailView &view, const TextureMapSettings &full);
    // Forgets the jobs (the wall was emptied or the window closes).
    void Reset();
    int PendingJobs() const { return int(pending_.size()); }
    void SetFullMapBudget(qint64 bytes) { fullMapBudget_ = bytes; }
    // Told after a picture got its new map (the window asks for the next ones).
    std::function<void()> Changed;

    // Whether the holder shows a small map.
    static bool IsSmall(const TGLBaseSceneObject *holder, const PictureWall &wall);

private:
    struct Pending {
        quint64 job = 0;
        int level = 0;
    };
    void Ask(TGLBaseSceneObject *holder, int level, const TextureMapSettings &full);

    PictureWall &wall_;
    Loader &loader_;
    std::map<QString, Pending> pending_;  // by holder name
    // Scratch lists of Update, kept so a flight does not allocate at every frame.
    struct Candidate {
        float pixels;
        TGLBaseSceneObject *holder;
    };
    std::vector<Candidate> sharpen_, soften_;
    qint64 fullMapBudget_ = kFullMapBudget;
};
