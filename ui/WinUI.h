#pragma once
// WinUI: the win screen. Shown with effects and the reward text; its button (interactable only while
// the screen is shown) hides it and moves on to the next level.
#include <string>
#include <vector>

#include "ui/CanvasGroupUI.h"

namespace engine {
class Button;
class ParticleEffect;
class Text;
}  // namespace engine

namespace skycrowd {

class WinUI : public CanvasGroupUI {
  public:
    ENGINE_COMPONENT(WinUI)

    /// Scene: played, in list order, whenever the screen is shown.
    std::vector<engine::Ref<engine::ParticleEffect>> effects;
    /// Scene: the continue control.
    engine::Ref<engine::Button> button;
    /// Scene: format of the reward text; {0} is the reward.
    std::string coinTextFormat = "+{0}";
    /// Scene: shows the reward.
    engine::Ref<engine::Text> coinText;

    /// Base Show; the button becomes interactable; effects play; the reward text shows what a win on the
    /// saved level credits (coinRewardPerLevel × (level + 1)).
    void Show() override;
    /// Base Hide; the button becomes non-interactable; GameC::NextLevel.
    void Hide() override;

    void Reflect(engine::Fields& fields) override;
};

}  // namespace skycrowd
