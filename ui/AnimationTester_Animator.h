#pragma once
// AnimationTester_Animator: fires the trigger "Play" on an animation controller; its operations are
// called by scene bindings.
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace engine {
class Animator;
}

namespace skycrowd {

class AnimationTester_Animator : public engine::Component {
  public:
    ENGINE_COMPONENT(AnimationTester_Animator)

    /// Scene: the controller to trigger.
    engine::Ref<engine::Animator> animator;

    void Reflect(engine::Fields& fields) override;

    /// When `animator` is empty, takes the one on this object.
    void Init();
    /// Fires "Play"; nothing without an animator.
    void Play();
};

}  // namespace skycrowd
