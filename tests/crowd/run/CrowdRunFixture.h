#pragma once
// A headless game whose first level holds a crowd root (CrowdHart, Mover, SlideController, a trigger
// sphere), a stand-in merge board (StandInBoard) with `unitCount` units placed along -z, an InputSystem and
// optionally a boss. Units are built in code with the parts a unit needs: agent, animator, aligner, ragdoll
// with one bone, glider, trail, renderer and effects.
#include <functional>
#include <string>
#include <vector>

#include "crowd/CrowdHart.h"
#include "crowd/InputSystem.h"
#include "crowd/Mover.h"
#include "crowd/SlideController.h"
#include "crowd/Stickman.h"
#include "engine/core/Object.h"
#include "tests/crowd/run/StandInBoard.h"
#include "tests/support/GameFixture.h"

namespace engine {
class Collider;
}

namespace skycrowd {
class Boss;
}

namespace skycrowd::test {

class CrowdRunFixture : public GameFixture {
  protected:
    static constexpr float kDt = 1.0f / 60.0f;

    int unitCount = 10;
    bool withBoss = false;
    /// Extra level content, built inside the level's batch.
    std::function<void(engine::World&, engine::Scene&)> extraLevel;

    engine::Ref<CrowdHart> crowd;
    engine::Ref<Mover> mover;
    engine::Ref<SlideController> slide;
    engine::Ref<StandInBoard> board;
    engine::Ref<InputSystem> input;
    engine::Ref<Boss> boss;
    engine::Scene* levelScene = nullptr;
    std::vector<engine::Ref<Stickman>> units;

    void SetUp() override;
    void TearDown() override;

    /// Boots, waits for the level and, with `start`, raises EventManager::GameStarted.
    void Play(bool start = true);
    /// A unit with its parts, not on the board; built inside a batch so that its fields are set before Awake.
    Stickman* MakeUnit(engine::Vec3 position, engine::Scene* scene = nullptr);
    /// A trigger volume of the given kind (a level Trigger on a box collider).
    engine::Collider* MakeTrigger(int triggerType);
    /// Every Stickman object in the world that is alive.
    int LivingUnitsInWorld() const;
    /// Trace lines of `event` since boot.
    int CountOf(const std::string& event) const { return int(Events(event).size()); }
    void Seconds(float s) { Step(int(s / kDt + 0.5f), kDt); }

  private:
    void BuildLevel(engine::World& w, engine::Scene& s);
    Stickman* BuildUnit(engine::World& w, engine::Scene& s, engine::Vec3 position);
};

}  // namespace skycrowd::test
