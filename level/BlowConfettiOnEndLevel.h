#pragma once
// BlowConfettiOnEndLevel: plays its confetti when the boss dies (EventManager::OnBossDie).
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/scene/Component.h"

namespace engine {
class ParticleEffect;
}

namespace skycrowd {

class BlowConfettiOnEndLevel : public engine::Component {
  public:
    ENGINE_COMPONENT(BlowConfettiOnEndLevel)

    /// Scene: played when the boss dies.
    std::vector<engine::Ref<engine::ParticleEffect>> Confetti;

    void Blow();

    void Reflect(engine::Fields& f) override;
    void Start() override;
    void OnDestroy() override;
};

}  // namespace skycrowd
