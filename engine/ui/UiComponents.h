#pragma once

namespace engine {

/// Registers Canvas, CanvasGroup, RectTransform, Image, Text, Button, Slider and InputField with the
/// ComponentRegistry. Call once at start-up (repeated calls are harmless).
void RegisterUiComponents();

}  // namespace engine
