#pragma once
// UiControl: the base of the controls that take presses (Button, Slider, InputField).
//
// A control is hit over its object's rectangle (whatever its images' alpha). It takes a press only while
// it is interactable: its own flag, enabled on an active object, and every canvas group above it
// interactable. The UiSystem calls the On... hooks in the input phase (phase 1 of the frame).
#include "engine/content/ComponentRegistry.h"
#include "engine/input/PointerEvents.h"
#include "engine/scene/Component.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class UiControl : public Component {
  public:
    bool interactable = true;

    /// The own flag, enabled on an active object, and every canvas group above interactable.
    bool IsInteractable() const;
    /// This object's rectangle on the screen, pixels.
    UiRect ScreenRect() const;

    /// The press went down on this control (it was topmost and interactable).
    virtual void OnPress(const PointerEvent& event) {}
    /// The press moved (only the control that took the press gets it).
    virtual void OnPressDrag(const PointerEvent& event) {}
    /// The press ended; `over` is true when this control is still the topmost control under the pointer
    /// and still interactable.
    virtual void OnRelease(const PointerEvent& event, bool over) {}

    void Reflect(Fields& fields) override;
};

}  // namespace engine
