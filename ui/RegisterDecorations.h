#pragma once
namespace skycrowd {
/// Registers the scene decoration helpers with the component registry, and the testers' Init and Play
/// as operations for scene bindings. Call once at start-up, before scenes load; calling again is harmless.
void RegisterDecorationComponents();
}  // namespace skycrowd
