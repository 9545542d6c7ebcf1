#pragma once
namespace skycrowd {
/// Registers the game-flow components with the component registry.
void RegisterGameComponents();
}  // namespace skycrowd
