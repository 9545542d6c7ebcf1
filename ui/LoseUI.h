#pragma once
// LoseUI: the lose screen. Its button (interactable only while the screen is shown) hides it and plays
// the same level again.
#include "ui/CanvasGroupUI.h"

namespace engine {
class Button;
}

namespace skycrowd {

class LoseUI : public CanvasGroupUI {
  public:
    ENGINE_COMPONENT(LoseUI)

    /// Scene: the retry control.
    engine::Ref<engine::Button> button;

    /// Base Show; the button becomes interactable.
    void Show() override;
    /// Base Hide; the button becomes non-interactable; GameC::RestartLevel.
    void Hide() override;

    void Reflect(engine::Fields& fields) override;
};

}  // namespace skycrowd
