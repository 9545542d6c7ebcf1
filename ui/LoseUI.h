#pragma once
// LoseUI: the lose screen. Its title names what beat the crowd (the boss, or an enemy group in flight) and
// its coin text shows what the loss paid; its button (interactable only while the screen is shown) hides
// it and plays the same level again.
#include <string>

#include "ui/CanvasGroupUI.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace skycrowd {

class LoseUI : public CanvasGroupUI {
  public:
    ENGINE_COMPONENT(LoseUI)

    /// Scene: the retry control.
    engine::Ref<engine::Button> button;
    /// Scene: the title; shows bossWonText after a loss in the boss fight, lostInFlightText otherwise.
    /// May be empty.
    engine::Ref<engine::Text> title;
    std::string bossWonText = "THE BOSS WON";
    std::string lostInFlightText = "THE ENEMIES WON";
    /// Scene: format of the consolation text; {0} is what the loss paid. The text may be empty.
    std::string coinTextFormat = "+{0}";
    engine::Ref<engine::Text> coinText;

    /// True when the level in play was lost to its boss (its fight had begun), false for a loss in flight.
    static bool LostToBoss();

    /// Base Show; the button becomes interactable; the title and the coin text are filled.
    void Show() override;
    /// Base Hide; the button becomes non-interactable; GameC::RestartLevel.
    void Hide() override;

    void Reflect(engine::Fields& fields) override;
};

}  // namespace skycrowd
