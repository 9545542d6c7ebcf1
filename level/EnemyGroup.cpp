#include "level/EnemyGroup.h"

#include "engine/core/Trace.h"

#include "crowd/CrowdHart.h"
#include "crowd/Stickman.h"
#include "engine/content/Fields.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/ValidationReport.h"
#include "level/Enemy.h"
#include "level/SmartEnemyGroup.h"

namespace skycrowd {

void EnemyGroup::Reflect(engine::Fields& f) {
    f.Field("TriggerCollider", TriggerCollider);
}

void EnemyGroup::Awake() {
    enemies.clear();
    for (Enemy* e : gameObject().GetComponentsInChildren<Enemy>()) enemies.emplace_back(e);
}

std::vector<engine::Ref<engine::Component>> EnemyGroup::EnemyComponents() const {
    return {enemies.begin(), enemies.end()};
}

void EnemyGroup::StartFight() {
    if (TriggerCollider) TriggerCollider->SetEnabled(false);
    StartRoutine(GoToStickmans());
    engine::Trace::Emit("FightStarted", nlohmann::json{{"group", gameObject().name()}, {"enemies", enemies.size()}});
    if (!OnFightStarted.Empty()) OnFightStarted.Raise();
}

engine::Routine EnemyGroup::GoToStickmans() {
    bool someoneAlive = true;
    for (auto& e : enemies)
        if (Enemy* enemy = e.get()) enemy->StartFly();
    // A copy: a handler of a death below may replace the group's list. Kept across ticks so that its
    // storage is reused (no allocation a tick once the fight runs).
    std::vector<engine::Ref<Enemy>> current;
    while (true) {
        if (!someoneAlive) {
            engine::Trace::Emit("FightEnded", nlohmann::json{{"group", gameObject().name()}});
            OnFightEnded.Raise();
            co_return;
        }
        someoneAlive = false;
        current.assign(enemies.begin(), enemies.end());
        // Looked up once a tick: finding them walks the whole crowd, and nothing below changes it.
        CrowdHart* crowd = CrowdHart::Instance();
        const bool crowdLeft = crowd && crowd->FirstZStickman();
        Stickman* target = crowdLeft ? crowd->FirstStickman() : nullptr;
        for (const auto& e : current) {
            Enemy* enemy = e.get();
            if (!enemy || !enemy->IsAlive()) continue;
            someoneAlive = true;
            engine::NavAgent* agent = enemy->Agent();
            if (!agent) continue;
            if (crowdLeft) {
                // A refused destination (agent disabled or off the mesh) is skipped.
                if (target && agent->enabled()) agent->SetDestination(target->transform().position());
            } else {
                agent->SetEnabled(false);
            }
        }
        co_await engine::WaitSeconds(0.1);
    }
}

void EnemyGroup::Validate(engine::ValidationReport& r) const {
    // A template's group is sized by the scene that places it.
    if (!r.wholeScene()) return;
    for (const SmartEnemyGroup* s : r.All<SmartEnemyGroup>())
        if (s->enemyGroup.get() == this) return;
    r.Fault(*this, "", "no SmartEnemyGroup names this group in its enemyGroup field, so nothing sizes it");
}

}  // namespace skycrowd
