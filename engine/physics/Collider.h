#pragma once
// Colliders: box, sphere and capsule volumes on a scene object, simulated by the object's PhysicsSystem.
//
// A collider takes part in the physics world while it is enabled on an active object (OnEnable adds it,
// OnDisable removes it). Its layer is its object's layer (0..31). Sizes are in the object's local units
// and scale with the object's world scale (lossyScale). Without a Rigidbody on its object a collider
// follows its transform: it is moved, never pushed.
//
// Fields may be changed at any time; the physics world picks the change up at its next step or ray cast
// (assigning a field tells it; see Changed for other ways of setting one).
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Watched.h"
#include "engine/scene/Component.h"

namespace engine {

class Rigidbody;
class PhysicsSystem;
struct ColliderProxy;

/// The collider's volume in world units (scale applied), as the physics backend needs it.
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule };
    Kind kind = Kind::Box;
    Vec3 halfExtents{0.5f};  // box
    float radius = 0.5f;     // sphere, capsule
    float height = 2.0f;     // capsule: total length including both caps (>= 2 × radius)
    int direction = 1;       // capsule axis: 0 = x, 1 = y, 2 = z
    bool operator==(const ColliderShape&) const = default;
};

class Collider : public Component {
  public:
    ~Collider() override;

    /// A trigger reports contacts (OnTriggerEnter) but never pushes or is pushed.
    Watched<bool, Collider> isTrigger{*this, false};
    /// Offset of the volume's centre from the object's origin, in local units.
    WatchedVec3<Collider> center{*this, Vec3(0.0f)};

    /// The enabled Rigidbody on this collider's object, else on its nearest ancestor; null when none.
    Rigidbody* attachedRigidbody() const;

    /// The volume for an object of world scale `scale`.
    virtual ColliderShape WorldShape(Vec3 scale) const = 0;

    void Reflect(Fields& fields) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnLayerChanged() override { Changed(); }
    /// Tells the physics world that a field changed; assigning one tells it already. Needed after setting
    /// one axis of a vector field, or a field set through Reflect.
    void Changed();

  private:
    friend class PhysicsSystem;
    ColliderProxy* proxy_ = nullptr;  // owned by the PhysicsSystem; null while out of the physics world
};

class BoxCollider : public Collider {
  public:
    ENGINE_COMPONENT(BoxCollider)
    /// Edge lengths in local units, each >= 0.
    WatchedVec3<Collider> size{*this, Vec3(1.0f)};

    ColliderShape WorldShape(Vec3 scale) const override;
    void Reflect(Fields& fields) override;
};

class SphereCollider : public Collider {
  public:
    ENGINE_COMPONENT(SphereCollider)
    /// Local units, >= 0; scaled by the largest axis of the world scale.
    Watched<float, Collider> radius{*this, 0.5f};

    ColliderShape WorldShape(Vec3 scale) const override;
    void Reflect(Fields& fields) override;
};

class CapsuleCollider : public Collider {
  public:
    ENGINE_COMPONENT(CapsuleCollider)
    /// Local units, >= 0; scaled by the larger of the two axes across the capsule.
    Watched<float, Collider> radius{*this, 0.5f};
    /// Total length including both caps, local units; scaled by the capsule's own axis; at least 2 × radius.
    Watched<float, Collider> height{*this, 2.0f};
    /// Axis of the capsule: 0 = x, 1 = y, 2 = z.
    Watched<int, Collider> direction{*this, 1};

    ColliderShape WorldShape(Vec3 scale) const override;
    void Reflect(Fields& fields) override;
};

}  // namespace engine
