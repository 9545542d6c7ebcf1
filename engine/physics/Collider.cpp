/*
 * Keeps the physics world in step with collider components and turns their local sizes into
 * world-unit volumes. OnEnable adds a collider to the PhysicsSystem; from then on a non-null
 * proxy_ is what lets Changed, OnDisable and the destructor reach that system. Each WorldShape
 * folds the object's scale into a plain ColliderShape, and each shape's Reflect handles the shared
 * fields before its own.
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
namespace {

// What a scene may give a shape: one of size 0 overlaps nothing (a trigger that never fires holds the
// level), and one of 1e30 breaks the broadphase.
constexpr Fields::Range kCenter{-10000.0, 10000.0, " units"};
constexpr Fields::Range kBoxSize{0.01, 2000.0, " units", "; a shape that thin overlaps nothing"};
constexpr Fields::Range kRadius{0.001, 1000.0, " units", "; a shape that small overlaps nothing"};
// Zero is allowed because CapsuleCollider::WorldShape raises the height to two radii, which leaves
// a sphere.
constexpr Fields::Range kHeight{0.0, 2000.0, " units"};

}  // namespace

Collider::~Collider() {
    // Normally OnDisable has taken it out already; this covers a component freed without it.
    if (proxy_)
        if (auto* s = world().GetSystem<PhysicsSystem>()) s->Remove(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    // The walk starts at the collider's own object. A disabled Rigidbody doesn't end it: the
    // search goes on to the parent.
    for (const Transform* t = &transform(); t; t = t->parent())
        if (Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>())
            if (rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

// Fields are read and set through copies, so that a value set reaches the physics world.
void Collider::Reflect(Fields& f) {
    bool trigger = isTrigger;
    f.Field("isTrigger", trigger);
    isTrigger = trigger;
    Vec3 c = center;
    f.Field("center", c);
    f.Limit("center", c, kCenter);
    center = c;
}

void Collider::Changed() {
    if (proxy_)
        if (auto* s = world().GetSystem<PhysicsSystem>()) s->Changed(*this);
}

void Collider::OnEnable() {
    PhysicsSystem::Of(world()).Add(*this);
}

void Collider::OnDisable() {
    if (proxy_)
        if (auto* s = world().GetSystem<PhysicsSystem>()) s->Remove(*this);
}

ColliderShape BoxCollider::WorldShape(Vec3 scale) const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    // The absolute value keeps extents positive under mirroring: size 1 at scale -2 gives a half
    // extent of 1.
    s.halfExtents = glm::abs(size * scale) * 0.5f;
    return s;
}

void BoxCollider::Reflect(Fields& f) {
    Collider::Reflect(f);
    Vec3 v = size;
    f.Field("size", v);
    f.Limit("size", v, kBoxSize);
    size = v;
}

ColliderShape SphereCollider::WorldShape(Vec3 scale) const {
    const Vec3 a = glm::abs(scale);
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    // A sphere can't stretch, so the largest axis decides: radius 0.5 at scale (1, 3, 2) becomes
    // 1.5.
    s.radius = std::abs(radius) * std::max({a.x, a.y, a.z});
    return s;
}

void SphereCollider::Reflect(Fields& f) {
    Collider::Reflect(f);
    float r = radius;
    f.Field("radius", r);
    f.Limit("radius", r, kRadius);
    radius = r;
}

ColliderShape CapsuleCollider::WorldShape(Vec3 scale) const {
    const Vec3 a = glm::abs(scale);
    // Reflect sets no limit on direction, so the clamp keeps the indexing of `a` in bounds; 5
    // counts as z.
    const int dir = std::clamp(direction.get(), 0, 2);
    // The modulo picks the two other axes: for y (1) they are z (2) and x (0).
    const float across = std::max(a[(dir + 1) % 3], a[(dir + 2) % 3]);
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.direction = dir;
    s.radius = std::abs(radius) * across;
    // Keeps the caps from overlapping: radius 0.5 and height 2 along y at scale (3, 1, 1) give
    // radius 1.5, so the height rises from 2 to 3.
    s.height = std::max(std::abs(height) * a[dir], 2.0f * s.radius);
    return s;
}

void CapsuleCollider::Reflect(Fields& f) {
    Collider::Reflect(f);
    float r = radius, h = height;
    int d = direction;
    f.Field("radius", r);
    f.Limit("radius", r, kRadius);
    f.Field("height", h);
    f.Limit("height", h, kHeight);
    f.Field("direction", d);
    radius = r;
    height = h;
    direction = d;
}

}  // namespace engine
