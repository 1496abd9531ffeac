#pragma once

namespace platform::ui {

// A rotation as its four components (x, y, z, w).
struct Quaternion {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;
    bool operator==(const Quaternion&) const = default;
};

}  // namespace platform::ui
