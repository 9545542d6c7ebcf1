#pragma once
namespace skycrowd {
/// Registers the figures' parts (alignment, ragdoll, glider) and the formation generators with the
/// component registry. Call once at start-up, before scenes load; calling again is harmless.
void RegisterCrowdPartsComponents();
}  // namespace skycrowd
