/*
 * Enters the level's component classes in the shared registry under string names, and binds two
 * member functions to pairs of class and method names. It has to run before anything looks those
 * names up.
 */
#include "level/RegisterLevelComponents.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/content/Methods.h"
#include "level/BlowConfettiOnEndLevel.h"
#include "level/Boss.h"
#include "level/BossHP.h"
#include "level/CoinDrop.h"
#include "level/CoinMove.h"
#include "level/Enemy.h"
#include "level/EnemyGroup.h"
#include "level/Floor.h"
#include "level/GateMover.h"
#include "level/MultiplierGate.h"
#include "level/SmartEnemyGroup.h"
#include "level/Trigger.h"

namespace skycrowd {

void RegisterLevelComponents() {
    auto& r = engine::ComponentRegistry::Get();
    // The string is the key and is written apart from the class, so renaming the C++ type leaves
    // the key as it was.
    r.Register<Trigger>("Trigger");
    r.Register<MultiplierGate>("MultiplierGate");
    r.Register<GateMover>("GateMover");
    r.Register<EnemyGroup>("EnemyGroup");
    r.Register<SmartEnemyGroup>("SmartEnemyGroup");
    r.Register<Enemy>("Enemy");
    r.Register<Boss>("Boss");
    r.Register<BossHP>("BossHP");
    r.Register<BlowConfettiOnEndLevel>("BlowConfettiOnEndLevel");
    r.Register<CoinMove>("CoinMove");
    r.Register<CoinDrop>("CoinDrop");
    r.Register<Floor>("Floor");
    // The boss's fight clip calls Kick by name at each kick.
    engine::Methods::Register<Boss>("Boss", "Kick", &Boss::Kick);
    // Blow is bound the same way as Kick: a caller needs only the two strings, not the class's
    // header.
    engine::Methods::Register<BlowConfettiOnEndLevel>("BlowConfettiOnEndLevel", "Blow",
                                                      &BlowConfettiOnEndLevel::Blow);
}

}  // namespace skycrowd
