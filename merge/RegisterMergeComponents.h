#pragma once
namespace skycrowd {
/// Registers the merge board's components (MergeData, StickmanMergeController, MergePlate, MergeManager,
/// StartGameUI, MergeTutorial) and the operations that scenes call by name (StartGameUI BuyUnit and
/// StartGame, MergeTutorial CompleteTutorial). Call once at start-up, before scenes load.
void RegisterMergeComponents();
}  // namespace skycrowd
