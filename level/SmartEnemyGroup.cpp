/*
 * Trims a placed list of enemies to a computed size and hands the survivors to the enemy group.
 * Start subscribes to the crowd's count and remembers that crowd; the first change runs
 * InitStickmans, which drops the subscription before it splits the list. Being disabled earlier
 * also drops it, and then the list stays as placed.
 */
#include "level/SmartEnemyGroup.h"

#include <cstdint>
#include <limits>

#include "crowd/CrowdHart.h"
#include "engine/content/Fields.h"
#include "engine/scene/ValidationReport.h"
#include "engine/scene/World.h"
#include "level/Enemy.h"
#include "level/EnemyGroup.h"

namespace skycrowd {
namespace {

// Signed 32-bit arithmetic that wraps instead of overflowing into undefined behaviour.
std::int32_t WrapMul(std::int32_t a, std::int32_t b) {
    // Unsigned products wrap modulo 2^32: 65536 times 65536 gives 0.
    return std::int32_t(std::uint32_t(a) * std::uint32_t(b));
}
std::int32_t WrapSub(std::int32_t a, std::int32_t b) {
    return std::int32_t(std::uint32_t(a) - std::uint32_t(b));
}

}  // namespace

namespace {

// Each enemy is an object: counts past this only cost memory. The lower ends are the Validate hook's.
constexpr engine::Fields::Range kEnemies{std::numeric_limits<double>::lowest(), 1000.0, " enemies"};

}  // namespace

void SmartEnemyGroup::Reflect(engine::Fields& f) {
    f.Field("enemyGroup", enemyGroup);
    f.Field("enemies", enemies);
    f.Field("CalculateCount", CalculateCount);
    f.Field("MaxStickmans", MaxStickmans);
    f.Limit("MaxStickmans", MaxStickmans, kEnemies);
    f.Field("StickmansMultiplierBeforeCollision", StickmansMultiplierBeforeCollision);
    f.Limit("StickmansMultiplierBeforeCollision", StickmansMultiplierBeforeCollision, kEnemies);
    f.Field("StickmansWillCome", StickmansWillCome);
    f.Limit("StickmansWillCome", StickmansWillCome, kEnemies);
    f.Field("StickmansWillLeave", StickmansWillLeave);
    f.Limit("StickmansWillLeave", StickmansWillLeave, kEnemies);
}

void SmartEnemyGroup::Validate(engine::ValidationReport& r) const {
    const auto atLeast = [&](const char* field, int value, int minimum) {
        if (value < minimum)
            r.Fault(*this, field, std::to_string(value) + " is below " + std::to_string(minimum));
    };
    // The level editor keeps each at its minimum whichever mode is shown.
    atLeast("MaxStickmans", MaxStickmans, 1);
    atLeast("StickmansMultiplierBeforeCollision", StickmansMultiplierBeforeCollision, 1);
    atLeast("StickmansWillCome", StickmansWillCome, 0);
    atLeast("StickmansWillLeave", StickmansWillLeave, 0);
}

void SmartEnemyGroup::Start() {
    // Without a crowd at this moment nothing is subscribed, and no later step tries again.
    if (CrowdHart* crowd = CrowdHart::Instance()) {
        crowd_ = crowd;
        crowd->OnStickmanCountChanged.Add(this, &SmartEnemyGroup::InitStickmans);
    }
}

void SmartEnemyGroup::OnDisable() {
    Unsubscribe();
}

void SmartEnemyGroup::Unsubscribe() {
    if (CrowdHart* crowd = crowd_.get())
        crowd->OnStickmanCountChanged.Remove(this, &SmartEnemyGroup::InitStickmans);
    // With the reference cleared, a second call does nothing, so OnDisable may follow
    // InitStickmans.
    crowd_.reset();
}

void SmartEnemyGroup::InitStickmans(int stickmenCount) {
    Unsubscribe();
    // With multiplier 2 and maximum 7, a crowd of 10 gives 6 and a crowd of 5 gives -4, which
    // destroys every placed enemy. The fixed defaults give 5 - 3 = 2.
    const std::int32_t count =
        CalculateCount ? WrapMul(StickmansMultiplierBeforeCollision, WrapSub(stickmenCount, MaxStickmans))
                       : WrapSub(StickmansWillCome, StickmansWillLeave);
    std::vector<engine::Ref<Enemy>> chosen;
    for (std::size_t i = 0; i < enemies.size(); ++i) {
        Enemy* enemy = enemies[i].get();
        // Both sides are signed here; compared as unsigned, a negative count would become huge and
        // keep everyone. The index counts list positions, so an empty entry below the count uses
        // up a place: count 3 with one such entry yields two enemies.
        if (std::int64_t(i) < count) {
            if (!enemy) continue;  // an empty entry is left out
            enemy->Init();
            chosen.emplace_back(enemy);
        } else if (enemy) {
            world().Destroy(&enemy->gameObject());
        }
    }
    // The list is replaced only after the loop, which still indexes the old one.
    enemies = chosen;
    if (EnemyGroup* group = enemyGroup.get()) group->SetEnemies(chosen);
}

}  // namespace skycrowd
