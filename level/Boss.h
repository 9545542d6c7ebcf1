#pragma once
// Boss: the fight at the end of every level. The first unit that starts fighting it starts the fight
// (EventManager::OnFirstUnitStartedFight); from then on its health drains at a fixed rate whatever the
// number of units, and each kick of its fight animation (the "Kick" operation) kills the crowd's first unit.
// Health at 0 first: "Die", then GameC::LevelEnd(true) one frame later. Last unit dead first: "Dance".
//   Waiting → Fighting ("Fight"; RotateToStickman, TakeDamage) → Dead ("Die") | Dancing ("Dance")
#include "crowd/IBoss.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {
class Animator;
}

namespace skycrowd {

class GameC;

class Boss : public IBoss {
  public:
    ENGINE_COMPONENT(Boss)

    /// The boss of the loaded level (the last one created); null once it is gone.
    static Boss* Instance();

    /// Scene: radius of the ring on which landed units attack, units.
    float fightRange = 2.0f;
    /// Scene: triggers "Fight", "Die", "Dance"; its fight clip calls Kick.
    engine::Ref<engine::Animator> animator;
    /// Scene: turning rate towards the crowd's first unit, 1/s.
    float rotationSensetivity = 3.0f;
    /// Scene: health at the start.
    float startHP = 10.0f;
    /// Scene: health lost per second of fight.
    float damagePerSecond = 3.0f;
    /// Scene: health steps per second, > 0.
    float takeTamagePerSecond = 2.0f;
    /// True once the level has been lost.
    bool PlayerLosed = false;

    float HP() const { return hp; }
    /// True from the start of the fight on (a loss after it is a loss to the boss, one before it a loss in
    /// flight).
    bool FightBegun() const { return fightBegun_; }
    float StartHP() const { return startHP; }

    /// A new random point on the ring of radius fightRange around the boss, at the boss's height (world).
    engine::Vec3 GetFightPoint() override;
    /// Acts on the first call only (it unsubscribes itself).
    void StartFight();
    /// The crowd's first unit dies (EventManager::OnBossKicked first); nothing when the crowd is empty.
    void Kick();
    /// On a loss: "Dance", PlayerLosed, and every routine of the boss stops. Nothing on a win.
    void LevelEnd(bool win);

    void Reflect(engine::Fields& f) override;
    void Validate(engine::ValidationReport& report) const override;
    void Awake() override;
    void OnDestroy() override;

  private:
    /// Every navigation surface of the level holds the crowd's maximum, every enemy and the boss.
    void ValidateSurfaces(engine::ValidationReport& report) const;
    engine::Routine RotateToStickman();
    engine::Routine TakeDamage();
    engine::Routine Die();

    float hp = 10.0f;
    bool fightBegun_ = false;
    engine::Ref<GameC> game_;  // whose OnLevelEnd was subscribed
};

}  // namespace skycrowd
