/*
 * Keeps goals for the camera's position and the scene scale, which input and framing change, while
 * Glide, called each frame with the elapsed time, moves the camera, its target and the scale a
 * share of the remaining way towards them. Pick resolves the point held in PickX and PickY, and
 * Drag measures moves from that same point. ForgetNodesUnder clears the stored node pointers
 * before a subtree goes. ZoomAll takes its framing from the picture wall's extent.
 */
#include "app/Navigator.h"

#include "app/PictureWall.h"
#include "scene/GLCamera.h"
#include "scene/GLObjects.h"
#include "scene/GLScene.h"

#include <cmath>

namespace {

// Closer than this a value counts as arrived: the rest of the way would move nothing on screen
// (a picture is 20 units wide), and the frames would never stop.
constexpr float kArrived = 1e-3f;

// v closes the fraction k of its distance to g (written through the setter only on a change);
// whether it moved.
template <class Get, class Set> bool GlideValue(Get get, Set set, float g, float k) {
    const float start = get();
    if (std::fabs(start - g) <= kArrived)
        return false;
    float v = start;
    // Each step closes the fraction k of the gap: v 10, g 0, k 0.05 gives 9.5, then 9.025, so the
    // gap only shrinks and kArrived is what ends the glide.
    if (v > g) {
        v = v - std::fabs(v - g) * k;
        set(v);
    }
    // The value is read again after the first branch; with k below 1 that branch leaves v above g,
    // so only one branch moves it per call.
    v = get();
    if (v < g) {
        v = v + std::fabs(v - g) * k;
        set(v);
    }
    // Compared with the starting value, so a setter that keeps the same value counts as no move.
    return get() != start;
}

} // namespace

Navigator::Navigator(Nodes nodes, const PictureWall &wall) : nodes_(nodes), wall_(wall) {}

bool Navigator::Glide(float dt) {
    // Rates scale with dt: at dt 0.016 kPosition is 0.048, so the camera closes 4.8% of its X gap
    // that frame; depth and scale glide slower, the target faster.
    const float kDepth = 1.2f * dt, kPosition = 3.0f * dt, kTarget = 3.5f * dt;
    TGLCamera *cam = nodes_.camera;
    TGLDummyCube *target = nodes_.target;
    bool moved = false;
    moved |= GlideValue([&] { return cam->SceneScale(); }, [&](float v) { cam->SetSceneScale(v); }, GoalSceneScale, kDepth);
    moved |= GlideValue([&] { return cam->Position().Z(); }, [&](float v) { cam->Position().SetZ(v); }, GoalZ, kDepth);
    moved |= GlideValue([&] { return cam->Position().X(); }, [&](float v) { cam->Position().SetX(v); }, GoalX, kPosition);
    moved |= GlideValue([&] { return cam->Position().Y(); }, [&](float v) { cam->Position().SetY(v); }, GoalY, kPosition);
    // The target shares the camera's X and Y goals but moves faster, so it gets there first and
    // the camera turns towards it.
    moved |= GlideValue([&] { return target->Position().X(); }, [&](float v) { target->Position().SetX(v); }, GoalX, kTarget);
    moved |= GlideValue([&] { return target->Position().Y(); }, [&](float v) { target->Position().SetY(v); }, GoalY, kTarget);
    // Z is not glided: the target is kept exactly 8 units ahead of the camera, and the change
    // counts as a move.
    const float targetZ = cam->Position().Z() + 8;
    if (target->Position().Z() != targetZ) {
        target->Position().SetZ(targetZ);
        moved = true;
    }
    // The camera looks at its target: a move of the target changes the camera's view too.
    if (moved)
        cam->MarkTransformChanged();
    return moved;
}

void Navigator::MoveByKeys(float dt, const HeldKeys &keys, const NavigationSpeeds &speeds) {
    const float boost = keys.fast ? 4 : 1;
    // Zooming out only goes on while GoalZ is above -400, so the last step can land slightly below
    // it; keyZoom 50 at dt 0.02 steps 0.1.
    if ((keys.zoomOut || ZoomOutHeld) && GoalZ > -400)
        GoalZ = GoalZ - float(speeds.keyZoom) * dt * 0.1f;
    if (keys.zoomIn || ZoomInHeld) {
        const float t = GoalZ + float(speeds.keyZoom) * dt * 0.1f;
        // Zooming in stops at -1: a step that would reach -1 or more sets exactly -1.
        GoalZ = t >= -1 ? -1 : t;
    }
    // keyMove 50 at dt 0.02 moves the goals 0.15 per frame, or 0.6 with Shift.
    const float m = float(speeds.keyMove) * dt * boost * 0.15f;
    const float sx = speeds.invertLeftRight ? -1.0f : 1.0f;
    if (keys.left) GoalX -= sx * m;
    if (keys.right) GoalX += sx * m;
    const float sy = speeds.invertUpDown ? -1.0f : 1.0f;
    if (keys.up) GoalY -= sy * m;
    if (keys.down) GoalY += sy * m;
}

void Navigator::Wheel(int wheelDelta, const NavigationSpeeds &speeds) {
    // One wheel notch of 120 at wheelZoom 50 moves GoalZ by 120 × 0.015 = 1.8, capped at -1 going
    // in and only below -400 allowed going out.
    const float f = float(speeds.wheelZoom) * 0.0003f;
    if (wheelDelta > 0) {
        const float t = GoalZ + float(wheelDelta) * f;
        GoalZ = t >= -1 ? -1 : t;
    } else if (wheelDelta < 0 && GoalZ > -400) {
        GoalZ = GoalZ + float(wheelDelta) * f;
    }
}

void Navigator::Drag(int x, int y, const NavigationSpeeds &speeds) {
    // PickX and PickY must hold the previous pointer point; a 100-pixel move at mouseMoveH 50
    // shifts GoalX by 4.
    if (x < PickX)
        GoalX -= float((PickX - x) * speeds.mouseMoveH) * 0.0008f;
    else if (x > PickX)
        GoalX += float((x - PickX) * speeds.mouseMoveH) * 0.0008f;
    if (y < PickY)
        GoalY -= float((PickY - y) * speeds.mouseMoveV) * 0.0008f;
    else if (y > PickY)
        GoalY += float((y - PickY) * speeds.mouseMoveV) * 0.0008f;
    PickX = x;
    PickY = y;
    // A drag ends any held zoom from the screen buttons.
    ZoomInHeld = ZoomOutHeld = false;
}

void Navigator::Inquadra(TGLBaseSceneObject *node, bool withDistance, const NavigationSpeeds &speeds) {
    if (!node)
        return;
    // The goal depth backs off from the node by its radius times the distance option: radius 10 at
    // distance 50 puts GoalZ 5.3 units before it; without withDistance only X and Y recentre.
    if (withDistance)
        GoalZ = node->Position().Z() - node->BoundingRadius() * float(speeds.distance) * 0.0106f;
    FramedNode = node;
    GoalX = node->Position().X();
    GoalY = node->Position().Y();
}

void Navigator::ZoomAll(const NavigationSpeeds &speeds) {
    float size, pivotX, pivotY;
    wall_.Extent(size, pivotX, pivotY);
    // A wall wider than 100 is framed at size 100; a size of 0 or less frames the columns holder
    // instead.
    if (size > 0) {
        size = std::min(size, 100.0f);
        nodes_.extent->SetCubeSize(size);
        nodes_.extent->Position().SetPoint(pivotX, pivotY, 0);
        Inquadra(nodes_.extent, true, speeds);
    } else {
        Inquadra(nodes_.columns, true, speeds);
    }
}

int Navigator::StepTarget(TNavigate direction, int current, int count) {
    const int last = count - 1;
    switch (direction) {
    // With count 5: Next from 4 or from -1 gives 0; Previous from 0 or from -1 gives 4.
    case NavigateNext: return current < 0 || current + 1 > last ? 0 : current + 1;
    case NavigatePrevious: return current - 1 < 0 ? last : current - 1;
    case NavigateFirst: return 0;
    case NavigateLast: return last;
    }
    // Reached only for a value outside the enum.
    return 0;
}

TGLBaseSceneObject *Navigator::Pick(const std::function<TGLBaseSceneObject *(int x, int y)> &pickAt) {
    PickPending = false;
    // The pending flag is cleared before picking, and the centre point is tried first.
    PickedObject = pickAt(PickX, PickY);
    // Up to six more points 5 pixels out at angles of 0 to 5 radians, stopping at the first hit: i
    // 0 gives (+0, +5), i 1 gives (+4, +3).
    for (int i = 0; !PickedObject && i < 6; ++i)
        PickedObject = pickAt(PickX + int(std::nearbyint(5 * std::sin(double(i)))),
                              PickY + int(std::nearbyint(5 * std::cos(double(i)))));
    return PickedObject;
}

void Navigator::ForgetNodesUnder(const TGLBaseSceneObject *node) {
    auto under = [node](const TGLBaseSceneObject *n) {
        // True when the node itself or any of its ancestors is the one about to go; null gives
        // false.
        for (; n; n = n->Parent())
            if (n == node)
                return true;
        return false;
    };
    if (under(PickedObject))
        PickedObject = nullptr;
    if (under(FramedNode))
        FramedNode = nullptr;
}
