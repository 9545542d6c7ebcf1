// The crowd controller in a played level: per-index values, cloning at gates, deaths, the front unit,
// the end of the level and fights.
#include <gtest/gtest.h>

#include <vector>

#include "crowd/CrowdHart.h"
#include "crowd/Stickman.h"
#include "engine/input/PointerSystem.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/Collider.h"
#include "engine/scene/World.h"
#include "game/EventManager.h"
#include "game/GameC.h"
#include "level/Boss.h"
#include "level/EnemyGroup.h"
#include "level/MultiplierGate.h"
#include "services/TapticController.h"
#include "tests/crowd/run/CrowdRunFixture.h"

namespace skycrowd::test {
namespace {

/// Records every OnStickmanCountChanged of a crowd, and removes itself.
class CountRecorder {
  public:
    // The handler captures this, so the recorder must not be copied or moved while it is
    // registered. The key {this, nullptr} is the one the destructor uses to remove it again.
    explicit CountRecorder(CrowdHart& crowd) : crowd_(&crowd) {
        crowd.OnStickmanCountChanged.Add({this, nullptr}, [this](int n) { counts.push_back(n); });
    }
    ~CountRecorder() {
        // The crowd is held through a Ref, which reads as null once its target is gone, so a
        // recorder that outlives the crowd has nothing to remove.
        if (CrowdHart* c = crowd_.get()) c->OnStickmanCountChanged.Remove({this, nullptr});
    }
    std::vector<int> counts;

  private:
    engine::Ref<CrowdHart> crowd_;
};

// The tests set unitCount, withBoss and extraLevel before they call Play(), because Play() builds
// the level from them.
class CrowdHartTest : public CrowdRunFixture {};

TEST_F(CrowdHartTest, PerIndexValuesFollowTheListIndex) {
    unitCount = 8;
    Play();
    struct Case {
        const char* name;
        float maxSpeed, speedLose, minSpeed, radiusIncrease;
        std::vector<float> speed, accel, turn, maxSlow, minSlow;
    };
    // In the second case index 3 gets speed 15 - 3 * 2 = 9, while index 4 would get 7 and is held
    // at the minimum of 8. The slowing radii grow by 10 per index from 5 and 1; index 3 would
    // reach 35 and 31 and is capped at 30 and 26. Acceleration falls from 5 by one per index down
    // to 1, and turning speed from 300 with no bound reached here.
    const std::vector<Case> cases = {
        {"defaults",
         1,
         1,
         1,
         0,
         {1, 1, 1, 1, 1, 1, 1, 1},
         {5, 4, 3, 2, 1, 1, 1, 1},
         {300, 299, 298, 297, 296, 295, 294, 293},
         {5, 5, 5, 5, 5, 5, 5, 5},
         {1, 1, 1, 1, 1, 1, 1, 1}},
        {"only the lower speed bound and the upper radius bound",
         15,
         2,
         8,
         10,
         {15, 13, 11, 9, 8, 8, 8, 8},
         {5, 4, 3, 2, 1, 1, 1, 1},
         {300, 299, 298, 297, 296, 295, 294, 293},
         {5, 15, 25, 30, 30, 30, 30, 30},
         {1, 11, 21, 26, 26, 26, 26, 26}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        crowd->MaximumSpeed = c.maxSpeed;
        crowd->SpeedLosePerIndex = c.speedLose;
        crowd->MinimumSpeed = c.minSpeed;
        crowd->SlowingRadiusIncreasePerIndex = c.radiusIncrease;
        // The units are already listed, so the changed settings reach them only when the per-index
        // values are worked out again.
        crowd->InitStickmans();
        ASSERT_EQ(crowd->Count(), 8);
        for (int i = 0; i < 8; ++i) {
            const Stickman& s = *crowd->Stickmen()[std::size_t(i)];
            EXPECT_FLOAT_EQ(s.MaxAgentSpeed, c.speed[std::size_t(i)]) << i;
            EXPECT_FLOAT_EQ(s.Agent()->acceleration, c.accel[std::size_t(i)]) << i;
            EXPECT_FLOAT_EQ(s.Agent()->angularSpeed, c.turn[std::size_t(i)]) << i;
            EXPECT_FLOAT_EQ(s.MaxSlowDistance, c.maxSlow[std::size_t(i)]) << i;
            EXPECT_FLOAT_EQ(s.MinSlowDistance, c.minSlow[std::size_t(i)]) << i;
            EXPECT_EQ(s.Parent.get(), crowd.get());
        }
    }
    auto filling = Events("OnUnitFillingChanged");
    ASSERT_FALSE(filling.empty());
    // The filling is a share of the crowd's cap of 40 units, here 8 / 40 = 0.2.
    EXPECT_FLOAT_EQ(filling.back()["arg"].get<float>(), 8.0f / 40.0f);
}

TEST_F(CrowdHartTest, StartOfTheRunTakesTheBoardsUnitsInOrder) {
    unitCount = 3;
    // The level is built but the run is not started, so the units stand on the board while the
    // crowd's list is still empty.
    Play(false);
    CountRecorder rec(*crowd);
    EXPECT_EQ(crowd->Count(), 0);
    EXPECT_EQ(crowd->FirstStickman(), nullptr);
    EventManager::GameStarted();
    ASSERT_EQ(crowd->Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(crowd->Stickmen()[std::size_t(i)].get(), units[std::size_t(i)].get());
    // The whole board is announced once with its total, not as 1, 2, 3.
    EXPECT_EQ(rec.counts, std::vector<int>{3});
    EXPECT_EQ(crowd->FirstStickman(), units[0].get());
    // The front-unit search ran at once: unit 0 stands furthest along z.
    EXPECT_EQ(crowd->FirstZStickman(), units[0].get());
    for (auto& u : units) EXPECT_TRUE(u->IsGameStarted());
}

struct CloneCase {
    int crowd;
    int multiplier;
    // The number of entries is also the number of frames stepped. An empty list means that
    // CloneAll() must have finished before it returned.
    std::vector<int> unitsAfterEachFrame;  // living units in the world
    int final;
};

class CloningTest : public CrowdRunFixture, public ::testing::WithParamInterface<CloneCase> {};

TEST_P(CloningTest, OneCopyOfTheCrowdPerFrameUpToTheCap) {
    const CloneCase& c = GetParam();
    unitCount = c.crowd;
    Play();
    CountRecorder rec(*crowd);
    // Events are compared with a count taken beforehand, so whatever was logged earlier in the
    // level does not matter.
    const int multiplied = CountOf("OnMultiplie");
    crowd->CloneAll(c.multiplier);
    const std::size_t frames = c.unitsAfterEachFrame.size();
    for (std::size_t frame = 0; frame < frames; ++frame) {
        Step(1, kDt);
        EXPECT_EQ(LivingUnitsInWorld(), c.unitsAfterEachFrame[frame]) << "frame " << frame;
        // The copies join only when the last pass is done.
        if (frame + 1 < frames) {
            EXPECT_TRUE(rec.counts.empty());
            EXPECT_EQ(crowd->Count(), c.crowd);
        }
    }
    EXPECT_EQ(crowd->Count(), c.final);
    // Listeners hear of the cloning once, even when no unit was added.
    EXPECT_EQ(rec.counts, std::vector<int>{c.final});
    EXPECT_EQ(CountOf("OnMultiplie"), multiplied + 1);

    const engine::Vec3 front = units[0]->transform().position();
    for (const auto& s : crowd->Stickmen()) {
        EXPECT_EQ(s->Parent.get(), crowd.get());
        EXPECT_EQ(s->gameObject().scene(), levelScene);
        EXPECT_TRUE(s->IsGameStarted());
    }
    // Copies appear at the front unit and start in the flying phase.
    for (std::size_t i = std::size_t(c.crowd); i < crowd->Stickmen().size(); ++i) {
        // The originals keep their places at the start of the list and copies are appended, so
        // everything from index c.crowd on is a copy.
        const Stickman& copy = *crowd->Stickmen()[i];
        EXPECT_FALSE(copy.Landed());
        EXPECT_NEAR(glm::distance(copy.transform().position(), front), 0.0f, 1e-4f);
    }
}

// Each pass adds one copy of the original crowd. 10 times 3 gives 20 and then 30, while 15 times 3
// gives 30 and then stops at 40 instead of 45. A full crowd of 40 still spends its one frame
// without gaining a unit. Multipliers 1 and 0 need no pass, and 0 does not empty the crowd.
INSTANTIATE_TEST_SUITE_P(Gates, CloningTest,
                         ::testing::Values(CloneCase{10, 3, {20, 30}, 30}, CloneCase{15, 3, {30, 40}, 40},
                                           CloneCase{10, 1, {}, 10}, CloneCase{40, 2, {40}, 40},
                                           CloneCase{3, 0, {}, 3}));

TEST_F(CrowdHartTest, ACopyThatDiesBeforeTheCloningEndsNeverJoins) {
    unitCount = 2;
    Play();
    crowd->CloneAll(3);
    // A multiplier of 3 takes two passes. After the first one there are copies in the world that
    // are not yet in the crowd's list.
    Step(1, kDt);
    Stickman* copy = nullptr;
    // Stickmen() does not show these copies yet, so the search goes through the world for the
    // first unit that is neither of the originals.
    world->ForEachObject([&](engine::GameObject& go) {
        Stickman* s = go.GetComponent<Stickman>();
        if (s && s != units[0].get() && s != units[1].get() && !copy) copy = s;
    });
    ASSERT_NE(copy, nullptr);
    CountRecorder rec(*crowd);
    copy->Die();
    EXPECT_TRUE(rec.counts.empty()) << "the copy was not in the list";
    Step(1, kDt);
    // Two units times 3 would be 6, and the dead copy leaves 5.
    EXPECT_EQ(crowd->Count(), 5);
    for (const auto& s : crowd->Stickmen()) {
        EXPECT_NE(s.get(), copy);
        EXPECT_TRUE(s->IsAlive);
    }
    EXPECT_EQ(rec.counts, std::vector<int>{5});
}

TEST_F(CrowdHartTest, FrontUnitSearchTiesAndDeaths) {
    unitCount = 4;
    Play();
    // Units 1 and 2 share the front at z 2, so the list order has to decide between them.
    const float z[] = {0, 2, 2, 1};
    for (int i = 0; i < 4; ++i) units[std::size_t(i)]->transform().SetPosition({0, 0, z[i]});
    crowd->FindFirstZStickman();
    EXPECT_EQ(crowd->FirstZStickman(), units[1].get()) << "ties keep the lower index";

    units[1]->Die();
    EXPECT_EQ(crowd->FirstZStickman(), units[2].get()) << "the front unit's death searches at once";

    // Unit 3 is now far ahead, but the crowd keeps the result of its last search. Code that reads
    // FirstZStickman() may see a front unit that is up to 0.1 s out of date.
    units[3]->transform().SetPosition({0, 0, 10});
    units[0]->Die();
    EXPECT_EQ(crowd->FirstZStickman(), units[2].get()) << "another unit's death does not search";
    Seconds(0.12f);
    EXPECT_EQ(crowd->FirstZStickman(), units[3].get()) << "the routine searches every 0.1 s";

    units[2]->Die();
    units[3]->Die();
    EXPECT_EQ(crowd->FirstZStickman(), nullptr);
    EXPECT_EQ(crowd->FirstStickman(), nullptr);
}

TEST_F(CrowdHartTest, LastDeathWhileActiveLosesTheLevelOnce) {
    unitCount = 2;
    Play();
    units[0]->Die();
    EXPECT_EQ(CountOf("OnLevelEnd"), 0);
    units[1]->Die();
    auto ends = Events("OnLevelEnd");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0]["arg"], false);
    EXPECT_FALSE(GameC::isGameActive);

    // A unit that joins and dies after the end does not end the level again.
    Stickman* late = MakeUnit({0, 0, 0});
    // The crowd was empty, so this unit's death empties it a second time. What keeps the level
    // from ending again is that the game is no longer active.
    crowd->AddNewStickman(late);
    late->Die();
    EXPECT_EQ(CountOf("OnLevelEnd"), 1);
}

TEST_F(CrowdHartTest, DeathsAfterAWinDoNotEndTheLevelAgain) {
    unitCount = 2;
    Play();
    // The win is recorded first, so the two deaths empty a crowd whose level is already over, and
    // the single event keeps its value of true.
    GameC::Instance()->LevelEnd(true);
    units[0]->Die();
    units[1]->Die();
    auto ends = Events("OnLevelEnd");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0]["arg"], true);
}

TEST_F(CrowdHartTest, DeathsInTheBossFightKeepThePerIndexValues) {
    unitCount = 3;
    Play();
    CountRecorder rec(*crowd);
    EventManager::BossfightStarted();
    // Taken after the fight has begun, so only the effect of the death is measured.
    const int fillings = CountOf("OnUnitFillingChanged");
    units[0]->Die();
    EXPECT_EQ(rec.counts, std::vector<int>{2});
    EXPECT_EQ(CountOf("OnUnitFillingChanged"), fillings);
    // Unit 1 is first now but keeps the values of index 1.
    EXPECT_EQ(crowd->FirstStickman(), units[1].get());
    // Index 1 has acceleration 5 - 1 = 4. A recomputation would have moved the unit to index 0 and
    // given it 5.
    EXPECT_FLOAT_EQ(units[1]->Agent()->acceleration, 4.0f);

    // The fight ends with the level; from then on deaths recompute again.
    GameC::Instance()->LevelEnd(true);
    // Unit 2 is the only one left, and the recomputation takes it from index 2 straight to index
    // 0, which is why 5 is expected below.
    units[1]->Die();
    EXPECT_EQ(CountOf("OnUnitFillingChanged"), fillings + 1);
    EXPECT_FLOAT_EQ(units[2]->Agent()->acceleration, 5.0f);
}

TEST_F(CrowdHartTest, TouchesTickTheHapticsOnlyDuringTheBossFight) {
    unitCount = 1;
    Play();
    engine::PointerSystem& pointer = engine::PointerSystem::Of(*world);
    // Press and release are queued for separate frames, so the touch is held for one full step and
    // is released before the next press.
    auto press = [&] {
        pointer.QueueDown({100, 100});
        Step(1, kDt);
        pointer.QueueUp({100, 100});
        Step(1, kDt);
    };
    press();
    EXPECT_FLOAT_EQ(TapticController::power(), 0.0f);
    EventManager::BossfightStarted();
    press();
    EXPECT_FLOAT_EQ(TapticController::power(), 3.0f) << "one light request per press";
    GameC::Instance()->LevelEnd(true);
    // Read after LevelEnd(), so anything that call itself adds to the power is already part of the
    // baseline.
    const float atEnd = TapticController::power();
    press();
    Step(2, kDt);
    EXPECT_FLOAT_EQ(TapticController::power(), atEnd);
}

TEST_F(CrowdHartTest, AKickOnAnEmptyCrowdDoesNothing) {
    unitCount = 1;
    withBoss = true;
    Play();
    // This kick kills the only unit and thereby loses the level. The next one finds no first unit,
    // and it must neither fail nor end the level again.
    boss->Kick();
    EXPECT_FALSE(units[0]->IsAlive);
    EXPECT_EQ(crowd->FirstStickman(), nullptr);
    boss->Kick();
    Step(2, kDt);
    EXPECT_EQ(CountOf("OnLevelEnd"), 1);
}

TEST_F(CrowdHartTest, AGateCollectedByTheFirstUnitClonesOnce) {
    unitCount = 4;
    engine::Ref<MultiplierGate> gate;
    // Play() runs this while it builds the level. The lambda fills the local Ref by reference, so
    // gate can be used only after Play().
    extraLevel = [&gate](engine::World& w, engine::Scene& s) {
        engine::GameObject* go = w.CreateObject("Gate", &s);
        go->transform().SetPosition({0, 0, 50});
        gate = go->AddComponent<MultiplierGate>();
        gate->multiplier = 2;
        go->AddComponent<engine::BoxCollider>()->isTrigger = true;
    };
    Play();
    engine::Collider* volume = gate->gameObject().GetComponent<engine::Collider>();
    // The trigger callbacks are called directly, so the test does not depend on the units
    // travelling to the gate at z 50.
    units[0]->OnTriggerEnter(*volume);
    units[1]->OnTriggerEnter(*volume);
    EXPECT_TRUE(gate->Collected());
    Seconds(0.1f);
    // One cloning makes 4 * 2 = 8. If the second touch counted as well, there would be 16 units.
    EXPECT_EQ(crowd->Count(), 8);
    EXPECT_EQ(CountOf("OnMultiplie"), 1);
}

TEST_F(CrowdHartTest, AFightSlowsTheCrowdUntilTheGroupsLastEnemyIsGone) {
    unitCount = 3;
    engine::Ref<EnemyGroup> group;
    extraLevel = [&group](engine::World& w, engine::Scene& s) {
        engine::GameObject* go = w.CreateObject("Enemies", &s);
        go->transform().SetPosition({0, 0, 30});
        group = go->AddComponent<EnemyGroup>();
        auto* box = go->AddComponent<engine::BoxCollider>();
        box->isTrigger = true;
        group->TriggerCollider = box;
    };
    Play();
    EventManager::FlyStarted();
    // Steering has to be possible beforehand, or its loss during the fight would prove nothing.
    ASSERT_TRUE(slide->CanControl());
    engine::Collider* volume = group->TriggerCollider.get();
    // Unit 1 is not the first unit, yet its touch draws the whole crowd into the fight. The volume
    // is switched off at once, and the later touch has to be called by hand.
    units[1]->OnTriggerEnter(*volume);
    EXPECT_FALSE(volume->enabled());
    EXPECT_FLOAT_EQ(mover->moveDirection.z, mover->SlowSpeed);
    EXPECT_FALSE(slide->CanControl());
    for (auto& u : units) EXPECT_TRUE(u->InFight());
    // A second touch while fighting starts nothing.
    units[2]->OnTriggerEnter(*volume);

    // A group without enemies ends its fight 0.1 s after it started.
    Seconds(0.15f);
    // Had the second touch started another fight, the crowd could still be slow here. Speed,
    // steering and the units' fight state all have to come back together.
    EXPECT_FLOAT_EQ(mover->moveDirection.z, mover->FastSpeed);
    EXPECT_TRUE(mover->IsMovingFast);
    EXPECT_TRUE(slide->CanControl());
    for (auto& u : units) EXPECT_FALSE(u->InFight());
}

}  // namespace
}  // namespace skycrowd::test
