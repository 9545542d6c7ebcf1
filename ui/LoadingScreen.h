#pragma once
// LoadingScreen: an animated "Loading" label that cycles through 0, 1, 2 and 3 dots, one step every
// 1/dotsSpeed seconds of game time, while its object is active.
#include <string>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"

namespace engine {
class Text;
}

namespace skycrowd {

class LoadingScreen : public engine::Component {
  public:
    ENGINE_COMPONENT(LoadingScreen)

    /// Scene: the label.
    engine::Ref<engine::Text> loadingTMP;
    /// Scene: the text before the dots.
    std::string loadingText = "Loading";
    /// Scene: dot steps per second.
    float dotsSpeed = 1.0f;

    /// Dots = floor((game time × dotsSpeed) mod 4).
    void Update() override;
    void Reflect(engine::Fields& fields) override;
};

}  // namespace skycrowd
