#pragma once
// Vectors and rotations of the 3D scene (left-handed: x right, y up, z
// forward, as the engine's cameras look down +z).
#include <cmath>

namespace platform::physics {

struct Vector3 {
    float x = 0;
    float y = 0;
    float z = 0;
    bool operator==(const Vector3&) const = default;
    Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3 operator*(float k) const { return {x * k, y * k, z * k}; }
    float Dot(Vector3 o) const { return x * o.x + y * o.y + z * o.z; }
    Vector3 Cross(Vector3 o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    float Length() const { return std::sqrt(Dot(*this)); }
    // Unit length; the zero vector stays zero.
    Vector3 Normalized() const {
        const float l = Length();
        return l > 0 ? *this * (1 / l) : Vector3{};
    }
};

// A unit quaternion (x, y, z, w); the identity by default.
struct Quaternion {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 1;
    bool operator==(const Quaternion&) const = default;
    // Rotation by `degrees` about a unit axis.
    static Quaternion AngleAxis(float degrees, Vector3 axis) {
        const float half = degrees * 3.14159265358979f / 360.0f;
        const float s = std::sin(half);
        return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
    }
    Vector3 Rotate(Vector3 v) const {
        const Vector3 q{x, y, z};
        const Vector3 t = q.Cross(v) * 2;
        return v + t * w + q.Cross(t);
    }
};

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit length
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace platform::physics
