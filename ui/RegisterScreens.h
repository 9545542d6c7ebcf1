#pragma once
namespace skycrowd {
/// Registers the screens, HUD counters, settings panel and tutorials with the component registry, and
/// their scene-callable operations (screen buttons, settings toggles, widget resets, TutorialItem.Play)
/// with engine::Methods. Call once at start-up, before scenes load; calling again is harmless.
void RegisterScreenComponents();
}  // namespace skycrowd
