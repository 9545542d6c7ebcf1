#pragma once
// Slider: a value between a minimum and a maximum, dragged left to right over the object's rectangle.
#include "engine/core/Callback.h"
#include "engine/ui/UiControl.h"

namespace engine {

class Slider : public UiControl {
  public:
    ENGINE_COMPONENT(Slider)

    /// Raised with the new value whenever it changes through SetValue, a bound change, or a drag.
    Callback<float> onValueChanged;

    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    /// Always within [min, max] (with min and max taken in either order).
    float value() const { return value_; }
    /// (value − min) / (max − min), 0 when min equals max.
    float normalizedValue() const;

    /// Clamped into the range.
    void SetValue(float v);
    /// Changing a bound clamps the value into the new range.
    void SetMinValue(float v);
    void SetMaxValue(float v);

    void OnPress(const PointerEvent& event) override;
    void OnPressDrag(const PointerEvent& event) override;
    void Reflect(Fields& fields) override;
    /// Listed in the world's Drawables (as a bar) while enabled on an active object.
    void OnEnable() override;
    void OnDisable() override;

  private:
    void SetFromPointer(Vec2 screen);
    void Clamp();

    float minValue_ = 0.0f;
    float maxValue_ = 1.0f;
    float value_ = 0.0f;
};

}  // namespace engine
