/*
 * Prepares a label when the flight starts and sends it upwards when the group's fight starts. Init
 * does the counting, the placing and the subscription to the fight, so FightStarted cannot run
 * before a flight has begun. Each Init that gets that far adds another handler, and
 * fightSubscriptions_ keeps the number OnDestroy has to remove.
 */
#include "ui/EnemyCounter.h"

#include <algorithm>

#include "engine/content/Fields.h"
#include "engine/core/Format.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Text.h"
#include "game/EventManager.h"
#include "game/Extensions.h"
#include "level/Enemy.h"
#include "level/EnemyGroup.h"

namespace skycrowd {
namespace {

constexpr float kHeightAboveEnemies = 5.0f;
constexpr float kRiseHeight = 80.0f;
constexpr float kRiseTime = 1.0f;

}  // namespace

void EnemyCounter::Reflect(engine::Fields& f) {
    f.Field("counter", counter);
    f.Field("text", text);
    f.Field("group", group);
}

void EnemyCounter::Start() {
    EventManager::OnFlyStarted.Add(this, &EnemyCounter::Init);
}

void EnemyCounter::Init() {
    EnemyGroup* g = group.get();
    engine::GameObject* label = counter.get();
    if (!g || !label) return;
    const auto& enemies = g->Enemies();
    if (enemies.empty()) {
        // Returns before subscribing, so a hidden label never gets a rise tween.
        Extensions::SetInactive(*label);
        return;
    }
    if (engine::Text* t = text.get()) t->SetText(engine::Format("{0}", enemies.size()));
    bool any = false;
    float h = 0.0f;
    for (const auto& e : enemies) {
        Enemy* enemy = e.get();
        if (!enemy) continue;  // its object is gone; the count still holds the entry
        const float y = enemy->transform().position().y;
        // The first living enemy seeds the maximum, so heights below zero work: -7 and -3 give -3,
        // where starting from 0 would give 0.
        h = any ? std::max(h, y) : y;
        any = true;
    }
    if (any) {
        const engine::Vec3 p = label->transform().position();
        // Only y changes: with the highest enemy at 12 the label goes to 17. If every entry is
        // gone it stays where it was.
        label->transform().SetPosition({p.x, h + kHeightAboveEnemies, p.z});
    }
    g->OnFightStarted.Add(this, &EnemyCounter::FightStarted);
    ++fightSubscriptions_;
}

void EnemyCounter::FightStarted() {
    if (engine::GameObject* label = counter.get())
        engine::Tweens::MoveY(label->transform(), kRiseHeight, kRiseTime).SetEase(engine::Ease::InOutSine);
}

void EnemyCounter::OnDestroy() {
    EventManager::OnFlyStarted.Remove(this, &EnemyCounter::Init);
    // The group may outlive this label; its callback must not keep a handler to it.
    if (EnemyGroup* g = group.get())
        for (; fightSubscriptions_ > 0; --fightSubscriptions_)
            g->OnFightStarted.Remove(this, &EnemyCounter::FightStarted);
}

}  // namespace skycrowd
