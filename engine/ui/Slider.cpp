/*
 * Turns presses and drags into a value within a range. Pointer events and range setters go through
 * SetValue, which clamps and raises onValueChanged only when the value differs; Reflect clamps
 * without raising it.
 */
#include "engine/ui/Slider.h"

#include <algorithm>

#include "engine/content/Fields.h"
#include "engine/scene/Drawables.h"

namespace engine {

float Slider::normalizedValue() const {
    const float span = maxValue_ - minValue_;
    // A reversed range works too: from 10 to 0, value 4 gives -6 / -10 = 0.6.
    return span != 0.0f ? (value_ - minValue_) / span : 0.0f;
}

void Slider::Clamp() {
    // std::clamp needs ordered bounds, and minValue_ may exceed maxValue_.
    value_ = std::clamp(value_, std::min(minValue_, maxValue_), std::max(minValue_, maxValue_));
}

void Slider::SetValue(float v) {
    const float before = value_;
    value_ = v;
    Clamp();
    if (value_ != before) onValueChanged.Raise(value_);
}

void Slider::SetMinValue(float v) {
    minValue_ = v;
    SetValue(value_);
}

void Slider::SetMaxValue(float v) {
    maxValue_ = v;
    SetValue(value_);
}

void Slider::SetFromPointer(Vec2 screen) {
    const UiRect r = ScreenRect();
    if (r.width <= 0.0f) return;
    // A press 50 pixels into a 200 pixel wide slider gives 0.25, so 2.5 on a range of 0 to 10.
    SetValue(Lerp(minValue_, maxValue_, Clamp01((screen.x - r.x) / r.width)));
}

void Slider::OnPress(const PointerEvent& e) {
    SetFromPointer(e.position);
}

void Slider::OnPressDrag(const PointerEvent& e) {
    SetFromPointer(e.position);
}

void Slider::OnEnable() {
    Drawables::Of(world()).bars.Add(this);
}

void Slider::OnDisable() {
    if (Drawables* d = world().GetSystem<Drawables>()) d->bars.Remove(this);
}

void Slider::Reflect(Fields& f) {
    UiControl::Reflect(f);
    f.Field("minValue", minValue_);
    f.Field("maxValue", maxValue_);
    f.Field("value", value_);
    // Scene values arrive in any order; the range is only known at the end.
    if (f.mode() == Fields::Mode::Read || f.mode() == Fields::Mode::Apply) Clamp();
}

}  // namespace engine
