#include "level/Boss.h"

#include <algorithm>
#include <string>

#include <glm/geometric.hpp>

#include "crowd/CrowdHart.h"
#include "crowd/Stickman.h"
#include "engine/anim/Animator.h"
#include "engine/content/Fields.h"
#include "engine/core/Random.h"
#include "engine/nav/NavSurface.h"
#include "engine/scene/ValidationReport.h"
#include "engine/scene/World.h"
#include "game/EventManager.h"
#include "game/GameC.h"
#include "level/CoinDrop.h"
#include "level/Enemy.h"

namespace skycrowd {
namespace {

engine::Ref<Boss> g_instance;

}  // namespace

Boss* Boss::Instance() {
    return g_instance.get();
}

void Boss::Reflect(engine::Fields& f) {
    f.Field("fightRange", fightRange);
    f.Field("animator", animator);
    f.Field("rotationSensetivity", rotationSensetivity);
    f.Field("startHP", startHP);
    f.Field("damagePerSecond", damagePerSecond);
    f.Field("takeTamagePerSecond", takeTamagePerSecond);
}

void Boss::Awake() {
    hp = startHP;
    g_instance = this;
    SetCurrent(this);  // the units find it through the crowd's interface
    EventManager::OnFirstUnitStartedFight.Add(this, &Boss::StartFight);
    if (GameC* game = GameC::Instance()) {
        game_ = game;
        game->OnLevelEnd.Add(this, &Boss::LevelEnd);
    }
}

void Boss::OnDestroy() {
    // Needed for a boss destroyed before its fight, because otherwise only StartFight leaves this
    // event.
    EventManager::OnFirstUnitStartedFight.Remove(this, &Boss::StartFight);
    if (GameC* game = game_.get()) game->OnLevelEnd.Remove(this, &Boss::LevelEnd);
}

engine::Vec3 Boss::GetFightPoint() {
    engine::Vec2 d = engine::Random::InsideUnitCircle();
    // The centre has no direction; draw again (it is as good as never hit).
    while (glm::dot(d, d) < 1e-12f) d = engine::Random::InsideUnitCircle();
    // Normalising pushes the drawn point out to the unit circle, so the result lies on the ring
    // and not inside it. A draw of (0.3, 0.4) becomes (0.6, 0.8), which with fightRange 2 gives
    // offsets of 1.2 in x and 1.6 in z.
    d = glm::normalize(d);
    const engine::Vec3 p = transform().position();
    return {p.x + d.x * fightRange, p.y, p.z + d.y * fightRange};
}

void Boss::StartFight() {
    fightBegun_ = true;
    if (animator) animator->SetTrigger("Fight");
    EventManager::BossfightStarted();
    StartRoutine(RotateToStickman());
    StartRoutine(TakeDamage());
    EventManager::OnFirstUnitStartedFight.Remove(this, &Boss::StartFight);
}

engine::Routine Boss::RotateToStickman() {
    while (enabled()) {
        CrowdHart* crowd = CrowdHart::Instance();
        Stickman* unit = crowd ? crowd->FirstStickman() : nullptr;
        // Once the crowd has no first unit the turning ends for good; nothing starts this routine
        // again.
        if (!unit) co_return;
        engine::Transform& t = transform();
        const engine::Vec3 to = unit->transform().position() - t.position();
        if (glm::dot(to, to) > 1e-12f) {
            const engine::Quat target = engine::LookRotation(to, engine::Vec3(0, 1, 0));
            // Covers a share of the remaining turn each frame: 0.02 s at a rate of 3 gives 6%. The
            // clamp keeps a long frame from turning past the unit.
            t.SetRotation(engine::Nlerp(t.rotation(), target,
                                        engine::Clamp01(engine::Time::deltaTime() * rotationSensetivity)));
        }
        co_await engine::NextFrame();
    }
}

engine::Routine Boss::TakeDamage() {
    while (true) {
        if (!enabled()) co_return;
        co_await engine::WaitSeconds(1.0 / double(takeTamagePerSecond));
        // One step is damagePerSecond / takeTamagePerSecond. With the defaults that is 1.5 health
        // every 0.5 s, so 10 falls to 1 after six steps and to -0.5 on the seventh, and the boss
        // dies after about 3.5 s.
        hp = hp + damagePerSecond * (-1.0f / takeTamagePerSecond);
        if (hp <= 0.0f) {
            // Listeners are given 0 here, since the last step usually takes hp below it.
            EventManager::BossTakedDamage(0.0f);
            EventManager::BossDie();
            if (CoinDrop* drop = gameObject().GetComponent<CoinDrop>()) drop->Drop();
            StartRoutine(Die());
            co_return;
        }
        EventManager::BossTakedDamage(hp);
    }
}

engine::Routine Boss::Die() {
    if (animator) animator->SetTrigger("Die");
    // A loss may still arrive during this frame: LevelEnd(false) then stops this routine and sets
    // PlayerLosed, so the win is not reported as well.
    co_await engine::NextFrame();
    if (!PlayerLosed)
        if (GameC* game = GameC::Instance()) game->LevelEnd(true);
}

void Boss::Kick() {
    CrowdHart* crowd = CrowdHart::Instance();
    if (!crowd) return;
    // A kick on an empty crowd (the last unit already gone) has no one to hit.
    if (Stickman* unit = crowd->FirstStickman()) {
        EventManager::BossKicked();
        unit->Die();
    }
}

void Boss::LevelEnd(bool win) {
    if (win) return;
    if (animator) animator->SetTrigger("Dance");
    PlayerLosed = true;
    StopAllRoutines();
}

// The negated comparison also catches NaN, which a plain test for 0 or less would let through.
void Boss::Validate(engine::ValidationReport& r) const {
    // The health routine waits 1 / takeTamagePerSecond between steps.
    if (!(takeTamagePerSecond > 0))
        r.Fault(*this, "takeTamagePerSecond",
                engine::ValidationReport::Number(takeTamagePerSecond) +
                    " is not above 0; the boss would never lose health");
    ValidateSurfaces(r);
}

void Boss::ValidateSurfaces(engine::ValidationReport& r) const {
    // Once a level (by its first boss): a surface that cannot hold the full crowd, every enemy placed and
    // the boss at once refuses the rest, and a refused figure never moves.
    const auto bosses = r.All<Boss>();
    if (!r.wholeScene() || bosses.empty() || bosses.front() != this) return;
    // Counted wide: a crowd field near the int range must not wrap the sum below the surface's size.
    long long crowd = 0;
    for (const CrowdHart* c : r.All<CrowdHart>()) crowd = std::max(crowd, (long long)c->maxStickmansCount);
    const long long enemies = (long long)r.All<Enemy>().size();
    const long long need = crowd + enemies + (long long)bosses.size();
    for (const engine::NavSurface* s : r.All<engine::NavSurface>())
        if (s->maxAgents < need)
            r.Fault(*s, "maxAgents",
                    std::to_string(s->maxAgents) + " agents; the level can put " + std::to_string(need) +
                        " on it (a crowd of " + std::to_string(crowd) + ", " + std::to_string(enemies) +
                        " enemies and the boss)");
}

}  // namespace skycrowd
