/*
 * Picks the scene's active main camera and turns screen points into world rays, reading roots and
 * screen size from the current Player.
 */
#include "platform/physics/Camera.h"

#include <cmath>

#include "platform/engine/Player.h"

namespace platform::physics {

Camera* Camera::Main() {
    for (const auto& root : Player::Current().Roots()) {
        if (!root->ActiveInHierarchy())
            continue;
        for (Camera* camera : root->GetComponentsInChildren<Camera>()) {
            if (camera->isMainCamera && camera->HasWoken())
                return camera;
        }
    }
    return nullptr;
}

Ray Camera::ScreenPointToRay(Vector3 screenPoint) const {
    const auto& facts = Player::Current().Facts();
    // A size of zero or less counts as 1, which keeps the divisions below finite.
    const float width = static_cast<float>(facts.screenWidth > 0 ? facts.screenWidth : 1);
    const float height = static_cast<float>(facts.screenHeight > 0 ? facts.screenHeight : 1);
    // Half the field of view in radians: 60 degrees gives tan(30°), about 0.577, the view's half
    // height at depth 1.
    const float tanHalf = std::tan(fieldOfView * 3.14159265358979f / 360.0f);
    const float nx = (2 * screenPoint.x / width - 1) * tanHalf * (width / height);
    const float ny = (2 * screenPoint.y / height - 1) * tanHalf;
    const Vector3 local{nx, ny, 1};
    return {position, rotation.Rotate(local).Normalized()};
}

}  // namespace platform::physics
