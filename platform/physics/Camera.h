#pragma once
// A perspective camera of the 3D scene: where it is, how it is turned (it
// looks down its local +z, its up is local +y) and its vertical field of
// view; the screen is the current Player's (AppFacts). Main thread only.
#include "platform/engine/Scene.h"
#include "platform/physics/Math.h"

namespace platform::physics {

class Camera : public Component {
public:
    Vector3 position;
    Quaternion rotation;
    float fieldOfView = 60;  // vertical, degrees
    bool isMainCamera = true;

    // The first camera marked main on a live object active in the
    // hierarchy, in scene order; null when there is none.
    static Camera* Main();

    // The ray from the camera through a screen point (pixels, origin
    // lower-left, y up; z is not used).
    Ray ScreenPointToRay(Vector3 screenPoint) const;
};

}  // namespace platform::physics
