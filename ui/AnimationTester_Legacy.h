#pragma once
// AnimationTester_Legacy: plays the default clip of a clip-based animation player; its operations are
// called by scene bindings.
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace engine {
class Animation;
}

namespace skycrowd {

class AnimationTester_Legacy : public engine::Component {
  public:
    ENGINE_COMPONENT(AnimationTester_Legacy)

    /// Scene: the player to start.
    engine::Ref<engine::Animation> anim;

    void Reflect(engine::Fields& fields) override;

    /// When `anim` is empty, takes the one on this object.
    void Init();
    /// Plays the default clip from its start; nothing without a player.
    void Play();
};

}  // namespace skycrowd
