#pragma once
// FPSCounter: shows how many frames ran in about the last second. Each counting routine counts frames
// until their durations add up to 1 s, writes the count and hands over to a new routine.
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"

namespace engine {
class Text;
}

namespace skycrowd {

class FPSCounter : public engine::Component {
  public:
    ENGINE_COMPONENT(FPSCounter)

    /// Scene: shows the count.
    engine::Ref<engine::Text> counterText;

    void Reflect(engine::Fields& fields) override;
    void Start() override;

  private:
    engine::Routine Counting();
};

}  // namespace skycrowd
