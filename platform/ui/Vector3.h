/*
 * Three floats, zero by default, compared exactly with no tolerance.
 */
#pragma once

namespace platform::ui {

struct Vector3 {
    float x = 0;
    float y = 0;
    float z = 0;
    bool operator==(const Vector3&) const = default;
};

}  // namespace platform::ui
