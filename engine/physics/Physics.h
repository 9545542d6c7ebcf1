#pragma once
// Queries against the physics world of a World, and the registration of the physics components.
#include "engine/content/Fields.h"
#include "engine/core/Math.h"

namespace engine {

class Collider;
class World;

struct RaycastHit {
    Collider* collider = nullptr;  // the collider hit; valid until the end of the frame
    Vec3 point{0.0f};              // world units
    Vec3 normal{0.0f};             // unit length, pointing out of the collider hit
    float distance = 0.0f;         // from the origin along the ray, world units
};

namespace Physics {

/// Lengths beyond this are cut to it (enough for any level; keeps the cast precise).
inline constexpr float kMaxRayDistance = 100000.0f;

/// The nearest enabled collider on a layer in `mask` that the ray from `origin` along `direction`
/// (any length, not zero) crosses within `maxDistance` world units. A ray that starts inside a collider
/// does not hit that collider. Triggers are hit only when `hitTriggers`. Sees the scene's current
/// poses (the physics world is brought up to date first). Fills `hit` and returns true on a hit.
bool Raycast(World& world, Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask, RaycastHit& hit,
             bool hitTriggers = true);

}  // namespace Physics

/// Registers BoxCollider, SphereCollider, CapsuleCollider, Rigidbody, CharacterJoint and HingeJoint.
void RegisterPhysicsComponents();

}  // namespace engine
