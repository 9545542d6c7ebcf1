/*
 * Holds the per-type rules around a field edit, chosen by dynamic_cast on the component. AfterEdit
 * corrects values and refreshes what is derived from them; ShownInInspector filters fields by the
 * component's state.
 */
#include "app/editor/EditHooks.h"

#include <algorithm>

#include "crowd/SexanglePositionCreator.h"
#include "crowd/TriangleGridCreator.h"
#include "engine/anim/Animator.h"
#include "engine/scene/GameObject.h"
#include "level/Enemy.h"
#include "level/MultiplierGate.h"
#include "level/SmartEnemyGroup.h"

namespace skycrowd::app {

void AfterEdit(engine::Component& c) {
    if (auto* s = dynamic_cast<SexanglePositionCreator*>(&c)) s->OnEdited();
    if (auto* t = dynamic_cast<TriangleGridCreator*>(&c)) t->OnEdited();
    if (auto* gate = dynamic_cast<MultiplierGate*>(&c)) {
        // Clamped before the label is refreshed, so typing 0 both stores and shows 1.
        gate->multiplier = std::max(1, gate->multiplier);
        gate->ChangeText();
    }
    // Fills in an empty reference only; an animator already chosen is kept.
    if (auto* enemy = dynamic_cast<Enemy*>(&c); enemy && !enemy->animator)
        enemy->animator = enemy->gameObject().GetComponent<engine::Animator>();
    if (auto* group = dynamic_cast<SmartEnemyGroup*>(&c)) {
        group->MaxStickmans = std::max(1, group->MaxStickmans);
        group->StickmansMultiplierBeforeCollision = std::max(1, group->StickmansMultiplierBeforeCollision);
        group->StickmansWillCome = std::max(0, group->StickmansWillCome);
        group->StickmansWillLeave = std::max(0, group->StickmansWillLeave);
    }
}

bool ShownInInspector(const engine::Component& c, const std::string& field) {
    if (auto* group = dynamic_cast<const SmartEnemyGroup*>(&c)) {
        const bool fromCrowd = field == "MaxStickmans" || field == "StickmansMultiplierBeforeCollision";
        const bool fixed = field == "StickmansWillCome" || field == "StickmansWillLeave";
        // With CalculateCount on, the two StickmansWill fields are hidden; with it off,
        // MaxStickmans and StickmansMultiplierBeforeCollision are. Other fields show in both
        // modes.
        return group->CalculateCount ? !fixed : !fromCrowd;
    }
    return true;
}

}  // namespace skycrowd::app
