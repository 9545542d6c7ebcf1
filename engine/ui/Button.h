#pragma once
// Button: a control that raises a click when a press goes down and comes up over it.
#include <vector>

#include "engine/content/Methods.h"
#include "engine/core/Callback.h"
#include "engine/ui/UiControl.h"

namespace engine {

class Button : public UiControl {
  public:
    ENGINE_COMPONENT(Button)

    /// Raised on every click, after the scene bindings, in the input phase for a tap or inside Click().
    Callback<> onClick;
    /// Scene bindings ("onClick" in scene files: [{ "ref": ..., "component": ..., "method": ... }]), invoked
    /// in order on every click. A binding whose target is gone or whose operation is not registered logs an
    /// error naming the button and the binding, and is skipped.
    std::vector<MethodBinding> onClickBindings;

    /// Clicks as a tap would: nothing (false) when the button is not interactable.
    bool Click();

    void OnRelease(const PointerEvent& event, bool over) override;
    void Reflect(Fields& fields) override;
};

}  // namespace engine
