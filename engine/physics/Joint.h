#pragma once
// Joints between the Rigidbody on the joint's object and `connectedBody` (empty: the fixed world).
//
// A joint holds while both bodies are in the physics world and at least one of them is dynamic. Its rest
// pose is the bodies' pose at the moment it starts to hold (for a skeleton: when its bones turn dynamic),
// so switching a posed figure to physics never snaps it. The fields are read at that moment too. Bodies
// joined by a joint do not collide.
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace engine {

class Rigidbody;
class PhysicsSystem;
struct JointProxy;

class Joint : public Component {
  public:
    ~Joint() override;

    Ref<Rigidbody> connectedBody;
    /// The joint's pivot in the joint object's local units.
    Vec3 anchor{0.0f};

    void Reflect(Fields& fields) override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class PhysicsSystem;
    JointProxy* proxy_ = nullptr;  // owned by the PhysicsSystem
};

/// A ball joint with a swing cone and a twist range, as between the bones of a figure.
class CharacterJoint : public Joint {
  public:
    ENGINE_COMPONENT(CharacterJoint)
    /// Twist axis in the joint object's local frame (the bone's length).
    Vec3 axis{0.0f, 1.0f, 0.0f};
    /// Half-angle of the swing cone around `axis`, degrees, 0..180.
    float swingLimit = 45.0f;
    /// Twist either way about `axis`, degrees, 0..180.
    float twistLimit = 20.0f;

    void Reflect(Fields& fields) override;
};

/// A hinge about `axis` through `anchor`.
class HingeJoint : public Joint {
  public:
    ENGINE_COMPONENT(HingeJoint)
    /// Hinge axis in the joint object's local frame.
    Vec3 axis{1.0f, 0.0f, 0.0f};
    /// Limits of the hinge angle from the rest pose, degrees, −180 ≤ minAngle ≤ maxAngle ≤ 180.
    float minAngle = -90.0f;
    float maxAngle = 90.0f;

    void Reflect(Fields& fields) override;
};

}  // namespace engine
