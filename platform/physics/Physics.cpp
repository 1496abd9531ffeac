/*
 * Finds the nearest collider that a ray meets. Raycast walks the current Player's active roots,
 * asks each enabled, woken collider for its distance through the virtual Intersect and keeps the
 * smallest. The sphere's formula needs a ray direction of unit length, and distances are multiples
 * of that direction.
 */
#include "platform/physics/Physics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/Player.h"

namespace platform::physics {

std::optional<float> BoxCollider::Intersect(const Ray& ray) const {
    // Slabs: the ray's entry and exit along each axis.
    float enter = 0;
    float leave = std::numeric_limits<float>::infinity();
    const float origin[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const float dir[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    const float lo[3] = {center.x - size.x / 2, center.y - size.y / 2, center.z - size.z / 2};
    const float hi[3] = {center.x + size.x / 2, center.y + size.y / 2, center.z + size.z / 2};
    for (int axis = 0; axis < 3; ++axis) {
        // A ray parallel to these two faces never crosses them: it misses when it starts outside
        // them, and otherwise this axis sets no limit. Dividing by a zero direction could give
        // NaN.
        if (std::fabs(dir[axis]) < 1e-12f) {
            if (origin[axis] < lo[axis] || origin[axis] > hi[axis])
                return std::nullopt;
            continue;
        }
        float t0 = (lo[axis] - origin[axis]) / dir[axis];
        float t1 = (hi[axis] - origin[axis]) / dir[axis];
        if (t0 > t1)
            std::swap(t0, t1);
        // For a unit box centred at z = 5 and a ray from the origin along +z, this gives 4.5 and
        // 5.5. As enter starts at 0, a box behind the origin has leave < enter and misses.
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave)
            return std::nullopt;
    }
    return enter;
}

std::optional<float> SphereCollider::Intersect(const Ray& ray) const {
    const Vector3 toCenter = center - ray.origin;
    const float along = toCenter.Dot(ray.direction);
    // Pythagoras: the squared distance from the centre to the ray's line.
    const float distanceSquared = toCenter.Dot(toCenter) - along * along;
    const float r2 = radius * radius;
    if (distanceSquared > r2)
        return std::nullopt;
    const float half = std::sqrt(r2 - distanceSquared);
    const float near = along - half;
    const float far = along + half;
    if (far < 0)
        return std::nullopt;
    return near < 0 ? 0.0f : near;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) {
    bool found = false;
    for (const auto& root : Player::Current().Roots()) {
        if (!root->ActiveInHierarchy())
            continue;
        for (Collider* collider : root->GetComponentsInChildren<Collider>()) {
            if (!collider->enabledCollider || !collider->HasWoken())
                continue;
            const auto distance = collider->Intersect(ray);
            // Until something is found, hit.distance is the caller's old value, so `found` is
            // tested first. On a tie the earlier collider stays.
            if (!distance || *distance > maxDistance || (found && *distance >= hit.distance))
                continue;
            hit = {collider, *distance, ray.GetPoint(*distance)};
            found = true;
        }
    }
    return found;
}

}  // namespace platform::physics
