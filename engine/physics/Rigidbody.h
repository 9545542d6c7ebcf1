#pragma once
// Rigidbody: makes its object's colliders a body of the physics world.
//
// A dynamic body (isKinematic false) is moved by gravity, contacts and joints, and after every physics
// step its pose is written to its transform; setting the transform's pose moves it there at once
// (a teleport). A kinematic body follows its transform, pushes dynamic bodies and is never pushed.
//
// The body carries the first enabled collider on its own object; further colliders on the object, and
// colliders on children without a body of their own, follow their transforms. A body without any
// enabled collider still falls when dynamic, and touches nothing.
//
// Fields may be changed at any time; the physics world picks the change up at its next step.
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/physics/Watched.h"
#include "engine/scene/Component.h"

namespace engine {

class PhysicsSystem;
class Rigidbody;
struct BodyProxy;

// Reads and assigns as a bool. A change reaches the physics world at once, so that it need not poll the
// resting bones of every living figure each step to see whether one turned dynamic.
class KinematicFlag {
  public:
    explicit KinematicFlag(Rigidbody& owner) : owner_(&owner) {}
    KinematicFlag(const KinematicFlag&) = delete;
    KinematicFlag& operator=(const KinematicFlag& o) { return *this = bool(o); }
    KinematicFlag& operator=(bool on);
    operator bool() const { return on_; }

  private:
    Rigidbody* owner_;
    bool on_ = false;
};

class Rigidbody final : public Component {
  public:
    ENGINE_COMPONENT(Rigidbody)
    ~Rigidbody() override;

    KinematicFlag isKinematic{*this};
    Watched<bool, Rigidbody> useGravity{*this, true};
    /// Kilograms, > 0.
    Watched<float, Rigidbody> mass{*this, 1.0f};
    /// Linear drag, 1/s, >= 0: without other forces the speed falls by a factor e^(−drag) each second.
    Watched<float, Rigidbody> drag{*this, 0.0f};
    /// Angular drag, 1/s, >= 0.
    Watched<float, Rigidbody> angularDrag{*this, 0.05f};

    /// Units/s. A kinematic body reports the speed of its last move.
    Vec3 velocity() const;
    /// Units/s; ignored by a kinematic body (it follows its transform), kept for when it turns dynamic.
    void SetVelocity(Vec3 v);
    /// Radians/s about world axes.
    Vec3 angularVelocity() const;
    void SetAngularVelocity(Vec3 w);
    void SetKinematic(bool on) { isKinematic = on; }

    void Reflect(Fields& fields) override;
    void OnEnable() override;
    void OnDisable() override;
    /// Tells the physics world that a field changed; assigning one tells it already.
    void Changed();

  private:
    friend class PhysicsSystem;
    friend class KinematicFlag;
    BodyProxy* proxy_ = nullptr;  // owned by the PhysicsSystem
    Vec3 velocity_{0.0f};         // the velocity to give the body when it (re)enters the world
    Vec3 angularVelocity_{0.0f};
};

}  // namespace engine
