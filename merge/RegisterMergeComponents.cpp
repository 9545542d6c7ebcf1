/*
 * Connects the names used in scene content to the merge board's C++ types and member functions.
 */
#include "merge/RegisterMergeComponents.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/content/Methods.h"
#include "merge/MergeData.h"
#include "merge/MergeManager.h"
#include "merge/MergePlate.h"
#include "merge/MergeTutorial.h"
#include "merge/StartGameUI.h"
#include "merge/StickmanMergeController.h"

namespace skycrowd {

void RegisterMergeComponents() {
    auto& r = engine::ComponentRegistry::Get();
    // The string is the key that content refers to, so it must stay the same even if the C++ class
    // is renamed.
    r.Register<MergeData>("MergeData");
    r.Register<StickmanMergeController>("StickmanMergeController");
    r.Register<MergePlate>("MergePlate");
    r.Register<MergeManager>("MergeManager");
    r.Register<StartGameUI>("StartGameUI");
    r.Register<MergeTutorial>("MergeTutorial");

    // These entries let a button or animation event reach a member function by component name and
    // method name.
    engine::Methods::Register<StartGameUI>("StartGameUI", "BuyUnit", &StartGameUI::BuyUnit);
    engine::Methods::Register<StartGameUI>("StartGameUI", "StartGame", &StartGameUI::StartGame);
    engine::Methods::Register<MergeTutorial>("MergeTutorial", "CompleteTutorial",
                                             &MergeTutorial::CompleteTutorial);
}

}  // namespace skycrowd
