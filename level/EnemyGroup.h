#pragma once
// EnemyGroup: a trigger volume on the track with a set of enemies. The first unit that enters it makes the
// crowd call StartFight(); the enemies then chase the crowd's first unit until none is alive.
//   Idle (volume on) → Fighting (volume off, chase routine every 0.1 s) → Ended (OnFightEnded raised)
#include <vector>

#include "crowd/IEnemyGroup.h"
#include "crowd/ITrigger.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Callback.h"
#include "engine/scene/Component.h"

namespace engine {
class Collider;
}

namespace skycrowd {

class Enemy;

class EnemyGroup : public IEnemyGroup, public ITrigger {
  public:
    ENGINE_COMPONENT(EnemyGroup)

    /// Raised in StartFight (when it has subscribers).
    engine::Callback<> OnFightStarted;
    /// Raised once, 0.1 s after the chase pass that found no living enemy.
    engine::Callback<> OnFightEnded;

    /// Scene: the group's trigger volume, on the group's own object.
    engine::Ref<engine::Collider> TriggerCollider;

    ::skycrowd::TriggerType TriggerType() const override { return ::skycrowd::TriggerType::Enemy; }

    /// The group's enemies; entries read empty once their objects are gone.
    const std::vector<engine::Ref<Enemy>>& Enemies() const { return enemies; }
    /// Stores a copy of the list (SmartEnemyGroup).
    void SetEnemies(const std::vector<engine::Ref<Enemy>>& list) { enemies = list; }
    /// Closes the volume, sends the enemies flying at the crowd and raises OnFightStarted.
    void StartFight() override;
    engine::Callback<>& OnFightEndedEvent() override { return OnFightEnded; }
    std::vector<engine::Ref<engine::Component>> EnemyComponents() const override;

    void Reflect(engine::Fields& f) override;
    void Validate(engine::ValidationReport& report) const override;
    /// Takes the Enemy components on this object and its active descendants, in hierarchy order.
    void Awake() override;

  private:
    engine::Routine GoToStickmans();

    std::vector<engine::Ref<Enemy>> enemies;
};

}  // namespace skycrowd
