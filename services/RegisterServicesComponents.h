#pragma once
namespace skycrowd {
/// Registers the QA console and the frame counter with the component registry, and the console's two
/// button operations (OpenConsole, LoadLevel) with engine::Methods, and installs the game controller's
/// analytics and haptics (GameServices). Call once at start-up, before scenes
/// load; calling again is harmless.
void RegisterServicesComponents();
}  // namespace skycrowd
