/*
 * Ties the crowd's classes to the names under which the component registry knows them, the
 * figures' parts first, and makes one unit method callable by name.
 */
#include "crowd/RegisterCrowdComponents.h"

#include "crowd/CrowdHart.h"
#include "crowd/InputSystem.h"
#include "crowd/Mover.h"
#include "crowd/RegisterCrowdParts.h"
#include "crowd/SlideController.h"
#include "crowd/Stickman.h"
#include "crowd/TapController.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/Methods.h"

namespace skycrowd {

void RegisterCrowdComponents() {
    RegisterCrowdPartsComponents();
    auto& registry = engine::ComponentRegistry::Get();
    registry.Register<CrowdHart>("CrowdHart");
    // The method registration below repeats this type name as a string, so a rename has to change
    // both.
    registry.Register<Stickman>("Stickman");
    registry.Register<Mover>("Mover");
    registry.Register<SlideController>("SlideController");
    registry.Register<TapController>("TapController");
    registry.Register<InputSystem>("InputSystem");
    // The fight clip's kick event.
    engine::Methods::Register<Stickman>("Stickman", "Kick", &Stickman::Kick);
}

}  // namespace skycrowd
