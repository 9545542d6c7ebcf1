/*
 * Applies the follow-up rules of a component whose fields have just changed, and picks which
 * counts of a sized group are visible. The editor calls AfterEdit after an edit and again after
 * playing back captured values for undo, redo or a rollback, so the rules have to leave already
 * corrected values as they are. Rules are matched by dynamic_cast, and a type without one passes
 * through untouched.
 */
#include "app/editor/EditHooks.h"

#include <algorithm>

#include "crowd/SexanglePositionCreator.h"
#include "crowd/TriangleGridCreator.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Renderer.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "level/Enemy.h"
#include "level/Floor.h"
#include "level/MultiplierGate.h"
#include "level/SmartEnemyGroup.h"

namespace skycrowd::app {

void AfterEdit(engine::Component& c) {
    // What is drawn is pushed to the renderer, not read by it: an edit is pushed again.
    if (auto* r = dynamic_cast<engine::Renderer*>(&c)) r->Refresh();
    // Editing the collider also refits a floor on the same object; a disabled floor is left alone.
    if (dynamic_cast<Floor*>(&c) || dynamic_cast<engine::BoxCollider*>(&c))
        if (auto* floor = c.gameObject().GetComponent<Floor>(); floor && floor->enabled()) floor->Fit();
    if (auto* s = dynamic_cast<SexanglePositionCreator*>(&c)) s->OnEdited();
    if (auto* t = dynamic_cast<TriangleGridCreator*>(&c)) t->OnEdited();
    if (auto* gate = dynamic_cast<MultiplierGate*>(&c)) {
        // Clamped before the label is written, so a typed 0 becomes 1 and the label shows 1.
        gate->multiplier = std::max(1, gate->multiplier);
        gate->ChangeText();
    }
    // Only an empty reference is filled; an animator that is already set stays.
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
        return group->CalculateCount ? !fixed : !fromCrowd;
    }
    return true;
}

}  // namespace skycrowd::app
