#pragma once
// Where the camera goes. Input, framing and the window size only set goals; every frame the
// camera, its target and the scene scale glide a share of the way towards them. Framing a node
// (Inquadra) or the whole wall (ZoomAll), stepping positions on the wall, picking under the
// pointer and the goal changes of held keys, the wheel and a drag live here.

#include <QString>

#include <functional>

class PictureWall;
class TGLBaseSceneObject;
class TGLCamera;
class TGLDummyCube;

// Directions of GoToDummy.
enum TNavigate { NavigateNext = 0, NavigatePrevious = 1, NavigateFirst = 2, NavigateLast = 3 };

// The keys a frame update looks at (held right now).
struct HeldKeys {
    bool zoomIn = false, zoomOut = false;  // keypad + and -, or a held zoom button
    bool left = false, right = false, up = false, down = false;
    bool fast = false;                     // Shift: four times the speed
};

struct NavigationSpeeds {
    int keyMove = 50, keyZoom = 50, wheelZoom = 50, mouseMoveH = 50, mouseMoveV = 50, distance = 50;
    bool invertLeftRight = false, invertUpDown = false;
};

class Navigator {
public:
    struct Nodes {
        TGLCamera *camera = nullptr;
        TGLDummyCube *target = nullptr;   // DCTarget
        TGLDummyCube *extent = nullptr;   // GLDummyExtens, stands for the whole wall
        TGLDummyCube *columns = nullptr;  // GLDummyColumns
    };
    Navigator(Nodes nodes, const PictureWall &wall);

    float GoalX = 0, GoalY = 0, GoalZ = 0, GoalSceneScale = 0;
    TGLBaseSceneObject *FramedNode = nullptr;
    // A pick asked for by a click, done by the next frame update (-9999: no point).
    bool PickPending = false;
    int PickX = -9999, PickY = -9999;
    bool ZoomOnPick = false, ZoomInHeld = false, ZoomOutHeld = false;
    TGLBaseSceneObject *PickedObject = nullptr;

    // The glide of one frame: scene scale and camera depth, camera and target across; whether
    // anything moved (a value within a thousandth of a unit of its goal has arrived).
    bool Glide(float dt);
    // The goal changes of the held keys over one frame.
    void MoveByKeys(float dt, const HeldKeys &keys, const NavigationSpeeds &speeds);
    void Wheel(int wheelDelta, const NavigationSpeeds &speeds);
    // A drag with the left button to (x, y): the goals follow the pointer's move since the last
    // point, which (x, y) becomes.
    void Drag(int x, int y, const NavigationSpeeds &speeds);

    void Inquadra(TGLBaseSceneObject *node, bool withDistance, const NavigationSpeeds &speeds);
    void ZoomAll(const NavigationSpeeds &speeds);
    // The wall position a step goes to from `current` (-1: none selected) among count >= 2.
    static int StepTarget(TNavigate direction, int current, int count);

    // Picks at the pending point (and six points around it when nothing is there).
    TGLBaseSceneObject *Pick(const std::function<TGLBaseSceneObject *(int x, int y)> &pickAt);
    // Forgets the picked and framed nodes when they are node or lie under it (before it goes).
    void ForgetNodesUnder(const TGLBaseSceneObject *node);
    void ForgetPoint() { PickX = PickY = -9999; }

private:
    Nodes nodes_;
    const PictureWall &wall_;
};
