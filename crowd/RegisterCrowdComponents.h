#pragma once
namespace skycrowd {
/// Registers the crowd's components (with the figures' parts) and the
/// operations that scenes call by name (Stickman Kick). Call once at start-up, before scenes load.
void RegisterCrowdComponents();
}  // namespace skycrowd
