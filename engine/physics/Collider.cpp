/*
 * Turns collider components into world-scaled volumes and keeps them registered with the world's
 * PhysicsSystem. Enabling adds the collider, which sets proxy_; disabling or destruction removes
 * it and clears proxy_, so a second removal does nothing. In between, the system's sync calls
 * WorldShape with the lossy scale and rebuilds the Bullet shape when the result differs.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/content/Fields.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace engine {

Collider::~Collider() {
    // Normally OnDisable has taken it out already; this covers a component freed without it.
    if (proxy_)
        if (auto* s = world().GetSystem<PhysicsSystem>()) s->Remove(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    for (const Transform* t = &transform(); t; t = t->parent())
        if (Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>())
            if (rb->isActiveAndEnabled()) return rb;
    // A disabled body is passed over and the climb continues to the parent.
    return nullptr;
}

void Collider::Reflect(Fields& f) {
    f.Field("isTrigger", isTrigger);
    f.Field("center", center);
}

void Collider::OnEnable() {
    PhysicsSystem::Of(world()).Add(*this);
}

void Collider::OnDisable() {
    // GetSystem, unlike Of, never creates a system during teardown.
    if (proxy_)
        if (auto* s = world().GetSystem<PhysicsSystem>()) s->Remove(*this);
}

ColliderShape BoxCollider::WorldShape(Vec3 scale) const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    // Mirrored scales keep extents positive: size 2 at scale -3 gives 3.
    s.halfExtents = glm::abs(size * scale) * 0.5f;
    return s;
}

void BoxCollider::Reflect(Fields& f) {
    Collider::Reflect(f);
    f.Field("size", size);
}

ColliderShape SphereCollider::WorldShape(Vec3 scale) const {
    const Vec3 a = glm::abs(scale);
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    s.radius = std::abs(radius) * std::max({a.x, a.y, a.z});
    return s;
}

void SphereCollider::Reflect(Fields& f) {
    Collider::Reflect(f);
    f.Field("radius", radius);
}

ColliderShape CapsuleCollider::WorldShape(Vec3 scale) const {
    const Vec3 a = glm::abs(scale);
    const int dir = std::clamp(direction, 0, 2);
    // For direction 1 these are axes 2 and 0, so scale (2, 5, 3) gives 3.
    const float across = std::max(a[(dir + 1) % 3], a[(dir + 2) % 3]);
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.direction = dir;
    s.radius = std::abs(radius) * across;
    // Keeps the caps from overlapping: with radius 1.5, a scaled height of 2.5 becomes 3, a
    // sphere.
    s.height = std::max(std::abs(height) * a[dir], 2.0f * s.radius);
    return s;
}

void CapsuleCollider::Reflect(Fields& f) {
    Collider::Reflect(f);
    f.Field("radius", radius);
    f.Field("height", height);
    f.Field("direction", direction);
}

}  // namespace engine
