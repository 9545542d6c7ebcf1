#pragma once
// SmartEnemyGroup: sizes an enemy group once, at the first change of the crowd's count after the level
// started (the start of the run). Chosen enemies are shown; the rest are destroyed.
//   computed: StickmansMultiplierBeforeCollision × (crowd count − MaxStickmans)
//   fixed:    StickmansWillCome − StickmansWillLeave
// The group gets min(count, placed) enemies, none when count <= 0.
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/scene/Component.h"

namespace skycrowd {

class EnemyGroup;
class Enemy;
class CrowdHart;

class SmartEnemyGroup : public engine::Component {
  public:
    ENGINE_COMPONENT(SmartEnemyGroup)

    /// Scene: the group that it sizes.
    engine::Ref<EnemyGroup> enemyGroup;
    /// Scene: every enemy placed for the group, in the order they are chosen.
    std::vector<engine::Ref<Enemy>> enemies;
    /// Scene: size from the crowd (true) or fixed (false).
    bool CalculateCount = false;
    /// Scene, >= 1, used when CalculateCount.
    int MaxStickmans = 1;
    int StickmansMultiplierBeforeCollision = 1;
    /// Scene, >= 0, used when not CalculateCount.
    int StickmansWillCome = 5;
    int StickmansWillLeave = 3;

    /// Sizes the group from the crowd's count; runs once (it unsubscribes itself first).
    void InitStickmans(int stickmenCount);

    void Reflect(engine::Fields& f) override;
    /// The minimums above (each, whichever mode is chosen).
    void Validate(engine::ValidationReport& report) const override;
    /// Subscribes InitStickmans to CrowdHart::Instance()->OnStickmanCountChanged.
    void Start() override;
    void OnDisable() override;

  private:
    void Unsubscribe();

    engine::Ref<CrowdHart> crowd_;
};

}  // namespace skycrowd
