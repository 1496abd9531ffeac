/*
 * A plain pair of floats; equality is exact, without tolerance.
 */
#pragma once

namespace platform::ui {

struct Vector2 {
    float x = 0;
    float y = 0;
    bool operator==(const Vector2&) const = default;
};

}  // namespace platform::ui
