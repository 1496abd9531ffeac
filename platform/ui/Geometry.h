#pragma once
// Plane geometry of the UI: rectangles and 2D affine transforms.
#include <cmath>

#include "platform/ui/Vector2.h"

namespace platform::ui {

// x, y: the lower-left corner (y up); width, height.
struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    float XMax() const { return x + width; }
    float YMax() const { return y + height; }
    Vector2 Center() const { return {x + width / 2, y + height / 2}; }
    // Left and bottom edges inclusive, right and top edges exclusive.
    bool Contains(Vector2 p) const { return p.x >= x && p.x < XMax() && p.y >= y && p.y < YMax(); }
    bool operator==(const Rect&) const = default;
};

// p' = (a*x + c*y + tx, b*x + d*y + ty).
struct Affine2D {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine2D Translate(Vector2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static Affine2D Scale(Vector2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
    // Counter-clockwise by `degrees` (y up).
    static Affine2D Rotate(float degrees) {
        const float r = degrees * 3.14159265358979f / 180.0f;
        const float cs = std::cos(r), sn = std::sin(r);
        return {cs, sn, -sn, cs, 0, 0};
    }
    Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // This after `o`: (this * o)(p) = this(o(p)).
    Affine2D operator*(const Affine2D& o) const {
        return {a * o.a + c * o.b,          b * o.a + d * o.b,          a * o.c + c * o.d,
                b * o.c + d * o.d,          a * o.tx + c * o.ty + tx,   b * o.tx + d * o.ty + ty};
    }
    float Determinant() const { return a * d - b * c; }
    // The inverse; identity for a singular transform.
    Affine2D Inverse() const {
        const float det = Determinant();
        if (det == 0)
            return {};
        const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
};

}  // namespace platform::ui
