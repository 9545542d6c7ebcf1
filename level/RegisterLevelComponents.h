#pragma once
namespace skycrowd {
/// Registers the level-encounter components and the operations scenes call by name (Boss Kick).
void RegisterLevelComponents();
}  // namespace skycrowd
