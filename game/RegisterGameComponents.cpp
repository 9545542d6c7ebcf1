/*
 * Enters the game-flow component classes into the engine's registry under fixed strings. Renaming
 * a class does not change its string, so code or data that uses the registered name depends on
 * these literals.
 */
#include "game/RegisterGameComponents.h"

#include "engine/content/ComponentRegistry.h"
#include "game/GameC.h"
#include "game/LevelProviders.h"
#include "game/LevelsController.h"

namespace skycrowd {

void RegisterGameComponents() {
    auto& r = engine::ComponentRegistry::Get();
    r.Register<GameC>("GameC");
    r.Register<LevelsController>("LevelsController");
    r.Register<GameProcessController>("GameProcessController");
    r.Register<SceneLevelsProvider>("SceneLevelsProvider");
    r.Register<TemplateLevelsProvider>("TemplateLevelsProvider");
    r.Register<CustomLevelsProvider>("CustomLevelsProvider");
}

}  // namespace skycrowd
