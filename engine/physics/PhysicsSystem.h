#pragma once
// PhysicsSystem: the physics world of one World, over Bullet, stepped in the frame's physics phase.
//
// Each frame it takes as many fixed steps of kFixedStep seconds as the accumulated frame time holds (at
// most kMaxStepsPerFrame; time beyond that is dropped). Bodies and colliders that follow their
// transforms move to the transform's pose over those steps. After the steps, dynamic bodies write their
// poses to their transforms, then begin-of-contact callbacks go out:
//   - OnTriggerEnter(other collider) to the components of both objects when at least one of the two
//     colliders is a trigger;
//   - OnCollisionEnter(collision) to the components of both objects when neither is.
// Each fires once per contact that begins (touching in a step, not touching in the step before). A
// collider that moves more than about its own thickness in a step is swept from its old to its new pose,
// so it enters every trigger it crosses (and a trigger that moves so enters every collider it crosses).
// Callbacks come from a list buffered during the steps. A contact is skipped when either collider is no
// longer enabled, or its object destroyed, when its turn comes; once its first receiver has heard of it,
// the second one still does unless the second's own collider went away (a gate that closes itself when
// entered still tells the one entering). Colliders of the same object tree (same root) never touch, so a
// figure's bones do not fight its own root collider. Layers that do not collide (SetLayersCollide) never
// touch. A disabled collider is out of the world: it neither touches, nor fires, nor is hit by rays.
#include <cstddef>
#include <memory>

#include "engine/content/Fields.h"
#include "engine/core/Math.h"
#include "engine/scene/World.h"

namespace engine {

class Collider;
class Rigidbody;
class Joint;
struct DebugGeometry;
struct RaycastHit;

class PhysicsSystem : public WorldSystem {
  public:
    static constexpr float kFixedStep = 1.0f / 60.0f;
    static constexpr int kMaxStepsPerFrame = 5;

    /// The world's physics system, installed in Phase::Physics on first use.
    static PhysicsSystem& Of(World& world);

    explicit PhysicsSystem(World& world);
    ~PhysicsSystem() override;

    void Step(float dt) override;
    void Shutdown() override;

    /// Whether colliders on layers a and b (0..31) touch; all pairs do by default.
    void SetLayersCollide(int a, int b, bool collide);
    bool LayersCollide(int a, int b) const;
    /// Units/s²; (0, −9.81, 0) by default.
    void SetGravity(Vec3 g);
    Vec3 gravity() const;

    /// Brings poses, sizes, flags and layers in the physics world up to date with the scene.
    void SyncTransforms();
    /// See Physics::Raycast.
    bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask, RaycastHit& hit,
                 bool hitTriggers);

    /// Colours of DebugDraw's shapes, by what the collider is.
    static constexpr Color kTriggerColor{0.2f, 1.0f, 0.35f, 1.0f};
    static constexpr Color kStaticColor{1.0f, 0.55f, 0.15f, 1.0f};
    static constexpr Color kKinematicColor{0.35f, 0.75f, 1.0f, 1.0f};
    static constexpr Color kDynamicColor{1.0f, 0.3f, 0.85f, 1.0f};
    /// Appends the wireframe of every collider in the physics world (as Bullet's debug drawer lays it out),
    /// where the physics world has it, in kTriggerColor for triggers and otherwise by its body's kind.
    void DebugDraw(DebugGeometry& out) const;

    /// Counts for tests and benchmarks.
    std::size_t colliderCount() const;
    std::size_t bodyCount() const;
    std::size_t activeJointCount() const;
    std::uint64_t stepCount() const;
    struct SyncStats {
        std::size_t synced = 0;  // bodies and colliders the last sync looked at: those that changed
    };
    SyncStats Stats() const;
    /// Wall time spent inside Bullet's stepSimulation since the last reset, milliseconds; for benchmarks
    /// that compare the host layer with the bare library.
    double libraryMilliseconds() const;
    void ResetLibraryMilliseconds();

    // Called by the components as they enter and leave the world.
    void Add(Collider& c);
    void Remove(Collider& c);
    void Add(Rigidbody& rb);
    void Remove(Rigidbody& rb);
    // Its isKinematic changed: a resting body looks at it in the next sync.
    void KinematicChanged(Rigidbody& rb);
    // A field changed: the next sync looks at the collider or body again.
    void Changed(Collider& c);
    void Changed(Rigidbody& rb);
    void Add(Joint& j);
    void Remove(Joint& j);
    void SetVelocity(Rigidbody& rb, Vec3 linear, Vec3 angular);
    Vec3 Velocity(const Rigidbody& rb) const;
    Vec3 AngularVelocity(const Rigidbody& rb) const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
