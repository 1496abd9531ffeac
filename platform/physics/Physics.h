#pragma once
// Colliders on scene objects and ray casts against them. Colliders are
// axis-aligned boxes and spheres placed in world coordinates (the 3D
// scene has no transform hierarchy of its own). Main thread only.
#include <optional>

#include "platform/engine/Scene.h"
#include "platform/physics/Math.h"

namespace platform::physics {

class Collider : public Component {
public:
    bool enabledCollider = true;
    // The distance along `ray` (from its origin, 0 when it starts inside)
    // to the first point of this collider, or nullopt when it misses.
    virtual std::optional<float> Intersect(const Ray& ray) const = 0;
};

class BoxCollider : public Collider {
public:
    Vector3 center;
    Vector3 size{1, 1, 1};
    std::optional<float> Intersect(const Ray& ray) const override;
};

class SphereCollider : public Collider {
public:
    Vector3 center;
    float radius = 0.5f;
    std::optional<float> Intersect(const Ray& ray) const override;
};

struct RaycastHit {
    Collider* collider = nullptr;
    float distance = 0;
    Vector3 point;
};

struct Physics {
    // The nearest enabled collider on a live object active in the hierarchy
    // that the ray meets within maxDistance; false when none.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance);
};

}  // namespace platform::physics
