#pragma once
// Ragdoll: switches a figure's skeleton between animation (kinematic bones that follow the animator) and
// physics (dynamic bones held together by their joints), so that a dying figure collapses and falls.
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace engine {
class Animator;
class Collider;
class Rigidbody;
}  // namespace engine

namespace skycrowd {

class Ragdoll : public engine::Component {
  public:
    ENGINE_COMPONENT(Ragdoll)

    /// Scene: switched off while the ragdoll is active.
    engine::Ref<engine::Animator> animator;
    /// Scene: the skeleton's bone bodies.
    std::vector<engine::Ref<engine::Rigidbody>> rigidbodies;
    /// Scene: the skeleton's bone colliders.
    std::vector<engine::Ref<engine::Collider>> colliders;

    void Reflect(engine::Fields& fields) override;
    /// Fills the lists when a template lists neither, so that templates need not name every bone.
    void Awake() override;

    /// The level-editor command "Init Colliders and rigidbodies": `animator` (when empty) becomes the
    /// first one on this object or its ancestors; the lists are refilled with every body and collider on
    /// this object and its active descendants.
    void Init();
    /// In this order: animator off, bodies dynamic, colliders on, each step only when asked.
    void EnableRagdoll(bool enableColliders = true, bool enableRigidbody = true, bool disableAnimator = true);
    /// In this order: animator on, bodies kinematic, colliders off, each step only when asked.
    void DisableRagdoll(bool disableColliders = true, bool disableRigidbody = true,
                        bool enableAnimator = true);
    /// Velocity of every body, units/s.
    void SetVelocityToAll(engine::Vec3 direction);
    void DisableColliders();
};

}  // namespace skycrowd
