// A unit's take-off, flight speed, landing, boss approach and death in a played level.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "crowd/Aligner.h"
#include "crowd/Ragdoll.h"
#include "crowd/Stickman.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Trail.h"
#include "engine/core/Random.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavSurface.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/World.h"
#include "game/EventManager.h"
#include "level/Boss.h"
#include "level/TriggerType.h"
#include "tests/crowd/run/CrowdRunFixture.h"

namespace skycrowd::test {
namespace {

using engine::Vec3;

class StickmanTest : public CrowdRunFixture {
  protected:
    engine::Collider* Volume(skycrowd::TriggerType type) { return MakeTrigger(int(type)); }
    // Relies on the hips carrying the first rigidbody below the unit, which holds as long as
    // BuildUnit gives a unit a single bone.
    static engine::Rigidbody* Bone(Stickman& unit) {
        return unit.gameObject().GetComponentInChildren<engine::Rigidbody>();
    }
    static engine::CapsuleCollider* BoneCollider(Stickman& unit) {
        return unit.gameObject()
            .transform()
            .Find("Body/Hips")
            ->gameObject()
            .GetComponent<engine::CapsuleCollider>();
    }
};

TEST_F(StickmanTest, TakeOffJumpsOntoTheGliderAtARandomHeight) {
    unitCount = 12;
    Play();
    // Seeding after Play makes the random heights the same on each run, whatever the boot drew
    // before.
    engine::Random::Seed(7);
    engine::Collider* startFly = Volume(skycrowd::TriggerType::StartFly);
    std::vector<Vec3> from;
    for (std::size_t i = 0; i < units.size(); ++i) {
        // The units start spread from x = -6 to 5, so ending at x = 0 shows that the jump moved
        // them there.
        units[i]->transform().SetPosition({float(i) - 6.0f, 1.0f, 5.0f});
        from.push_back(units[i]->transform().position());
        // The trigger is entered by a direct call. It starts the jump and switches the agent off
        // until the jump is over.
        units[i]->OnTriggerEnter(*startFly);
        EXPECT_FALSE(units[i]->Agent()->enabled());
    }
    // Counted after all the units have entered the trigger: the twelve further events expected
    // below come at the end of each jump, not at its start.
    const int flyStarted = CountOf("OnFlyStarted");
    Seconds(0.5f);
    for (auto& u : units) EXPECT_TRUE(u->Landed()) << "still landed during the jump";
    Seconds(0.55f);
    std::vector<float> heights;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const Stickman& u = *units[i];
        const Vec3 p = u.transform().position();
        heights.push_back(p.y - from[i].y);
        EXPECT_GE(p.y - from[i].y, 2.0f);
        EXPECT_LE(p.y - from[i].y, 4.0f);
        EXPECT_NEAR(p.x, 0.0f, 1e-5f) << "onto the plane x = 0";
        EXPECT_NEAR(p.z, from[i].z, 1e-5f) << "no forward velocity: a vertical jump";
        EXPECT_FALSE(u.Landed());
        EXPECT_TRUE(u.Agent()->enabled());
        EXPECT_FLOAT_EQ(u.Agent()->radius, 0.7f);
        EXPECT_EQ(u.gameObject().GetComponentInChildren<Aligner>()->alighType, Aligner::AlighType::ZY);
        EXPECT_TRUE(u.trails[0]->emitting);
    }
    // Units that shared one random height would all rise equally, so the spread shows that each
    // draws its own.
    EXPECT_GT(
        *std::max_element(heights.begin(), heights.end()) - *std::min_element(heights.begin(), heights.end()),
        0.1f);
    EXPECT_EQ(CountOf("OnFlyStarted"), flyStarted + 12);
    EXPECT_TRUE(mover->IsMovingFast);
    EXPECT_TRUE(slide->CanControl());
}

TEST_F(StickmanTest, FlightSpeedFollowsTheRemainingDistance) {
    unitCount = 0;
    extraLevel = [](engine::World& w, engine::Scene& s) {
        engine::GameObject* go = w.CreateObject("Ground", &s);
        go->transform().SetPosition({0, 0, 100});
        // The speed rule works on the agent's remaining distance, so the unit needs a surface on
        // which SetDestination succeeds.
        go->AddComponent<engine::NavSurface>()->size = {20, 40};
    };
    Play();
    Stickman* unit = MakeUnit({0, 0, 100});
    // A unit from MakeUnit is not on the board, so it is tied to the crowd by hand.
    unit->Parent = crowd.get();
    unit->speedSensetivity = 1.0e4f;  // the smoothing reaches the wanted speed in one frame
    engine::NavAgent* agent = unit->Agent();
    agent->SetEnabled(true);
    ASSERT_TRUE(agent->isOnNavMesh());
    // The root's position vector is far longer than the distance: the first branch of the rule.
    struct Case {
        bool bossfight;
        float distance;
        float speed;
    };
    // The boss-fight cases must come last: the event sets MinSlowDistance to 0 and nothing in the
    // loop sets it back to 3. The expected speeds stay between 10 and 15, with 3.5 giving the
    // lowest and 6 the highest.
    const std::vector<Case> cases = {
        {false, 3.5f, 10.0f}, {false, 4.5f, 12.5f}, {false, 4.8f, 14.0f},
        {false, 6.0f, 15.0f}, {true, 0.5f, 12.5f},  {true, 2.0f, 15.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "distance " << c.distance << (c.bossfight ? " in the boss fight" : ""));
        if (c.bossfight) {
            EventManager::FirstUnitStartedFight();
            EXPECT_FLOAT_EQ(unit->MinSlowDistance, 0.0f);
        } else {
            EXPECT_FLOAT_EQ(unit->MinSlowDistance, 3.0f);
            EXPECT_FLOAT_EQ(unit->MaxSlowDistance, 3.0f);
        }
        // No frame passes inside the loop, so the unit stays put and the distance is set by moving
        // the crowd root ahead of it.
        const Vec3 at = unit->transform().position();
        crowd->transform().SetPosition(at + Vec3(0, 0, c.distance));
        ASSERT_TRUE(agent->SetDestination(crowd->transform().position()));
        ASSERT_NEAR(agent->remainingDistance(), c.distance, 1e-3f);
        // 12 differs from every expected speed, so a routine that left the speed alone would fail
        // each case.
        agent->speed = 12.0f;
        unit->StartFly();  // starts the speed routine, whose first step runs at once
        EXPECT_NEAR(agent->speed, c.speed, 0.01f);
    }
}

TEST_F(StickmanTest, LandingSpreadsTheUnitsInFrontOfTheBoss) {
    unitCount = 16;
    withBoss = true;
    Play();
    engine::Random::Seed(11);
    engine::Collider* endFly = Volume(skycrowd::TriggerType::EndFly);
    std::vector<float> startZ;
    for (auto& u : units) {
        // Puts the unit in flight at once, without the take-off jump.
        u->InitSpawned();
        // All units start from the same point, so any spread in x comes from the landing itself.
        u->transform().SetPosition({0, 8, 150});
        startZ.push_back(150);
        u->OnTriggerEnter(*endFly);
        EXPECT_FALSE(u->Agent()->enabled());
    }
    // Despite its name, the event is raised by each unit that enters the end of the flight.
    EXPECT_EQ(CountOf("OnFirstPlanerEndedFly"), 16);
    Seconds(1.4f);
    float lo = 10, hi = -10;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const Stickman& u = *units[i];
        const Vec3 p = u.transform().position();
        EXPECT_GE(p.x, -3.0f);
        EXPECT_LE(p.x, 3.0f);
        EXPECT_NEAR(p.y, 1.0f, 1e-4f) << "the boss's height";
        // The landing point lies 3 ahead of where the unit itself was, at 153, and not at the
        // boss, who stands at z = 200; only the height is taken from him.
        EXPECT_NEAR(p.z, startZ[i] + 3.0f, 1e-4f);
        EXPECT_TRUE(u.Landed());
        EXPECT_FLOAT_EQ(u.Agent()->speed, 20.0f);
        EXPECT_FLOAT_EQ(u.Agent()->acceleration, 50.0f);
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
    }
    EXPECT_GT(hi - lo, 1.0f);
    // 1.5 s after landing each unit starts fighting: aligner off, "Fight", the boss's fight begins.
    Seconds(1.6f);
    // Each of the 16 units raises its own event, yet the boss starts his fight only once.
    EXPECT_EQ(CountOf("OnFirstUnitStartedFight"), 16);
    EXPECT_EQ(CountOf("OnBossfightStarted"), 1);
    for (auto& u : units) {
        EXPECT_FALSE(u->gameObject().GetComponentInChildren<Aligner>()->enabled());
        EXPECT_TRUE(u->InBossfight());
        EXPECT_EQ(u->Animator->currentState(), "Fight");
    }
}

TEST_F(StickmanTest, AUnitLandingAfterTheBossDiedDances) {
    unitCount = 2;
    withBoss = true;
    Play();
    engine::Collider* endFly = Volume(skycrowd::TriggerType::EndFly);
    Stickman& flying = *units[0];
    Stickman& landedUnit = *units[1];
    // Only the first unit is put in flight; the second keeps the landed state it was built with.
    flying.InitSpawned();
    flying.OnTriggerEnter(*endFly);
    Seconds(0.5f);
    // Half a second into the landing the first unit is still in the air, so it has to remember the
    // boss's death and dance when it comes down.
    EventManager::BossDie();
    EXPECT_TRUE(flying.BossDied());
    EXPECT_FALSE(flying.Agent()->isStopped()) << "still in the air";
    EXPECT_TRUE(landedUnit.Agent()->isStopped()) << "a landed unit dances at once";
    Seconds(1.0f);
    EXPECT_TRUE(flying.Landed());
    EXPECT_TRUE(flying.Agent()->isStopped());
    EXPECT_EQ(flying.Animator->currentState(), "Dance");
    EXPECT_EQ(landedUnit.Animator->currentState(), "Dance");
    // Longer than the 1.5 s a landed unit waits before it fights, so a run to the boss would have
    // shown up in the count.
    Seconds(2.0f);
    EXPECT_EQ(CountOf("OnFirstUnitStartedFight"), 0) << "no run to the boss";
}

TEST_F(StickmanTest, DeathsRagdollDependsOnFlightAndBossFight) {
    unitCount = 4;
    Play();
    struct Case {
        const char* name;
        bool flying;
        bool bossfight;
    };
    // The boss-fight cases come last because the event reaches all units still alive and is not
    // undone for later cases.
    const Case cases[] = {
        {"on the ground", false, false},
        {"in flight", true, false},
        {"on the ground in the boss fight", false, true},
        {"in flight in the boss fight", true, true},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        Stickman& unit = *units[i];
        unit.transform().SetPosition(
            {10.0f * float(i), 0.0f, 0.0f});  // bodies apart, so that bones do not touch
        if (c.flying) unit.InitSpawned();
        if (c.bossfight) EventManager::FirstUnitStartedFight();
        unit.Die();
        EXPECT_FALSE(unit.IsAlive);
        EXPECT_FALSE(unit.enabled());
        EXPECT_FALSE(unit.Agent()->enabled());
        EXPECT_FALSE(Bone(unit)->isKinematic);
        // The two conditions act separately: the boss fight decides whether the bone collides,
        // while flight alone gives the body its forward speed of 1.
        EXPECT_EQ(BoneCollider(unit)->enabled(), c.bossfight);
        Step(1, kDt);
        const Vec3 v = Bone(unit)->velocity();
        EXPECT_NEAR(v.z, c.flying ? 1.0f : 0.0f, 1e-3f);
    }
    // The bodies shrink away and go.
    Seconds(0.7f);
    // The references turn false once their objects are destroyed.
    for (auto& u : units) EXPECT_FALSE(u);
}

TEST_F(StickmanTest, AUnitKilledDuringItsJumpStaysARagdoll) {
    unitCount = 1;
    Play();
    Stickman& unit = *units[0];
    // It also keeps the plain reference to the unit valid: with the default delay the body would
    // be gone within 0.7 s of its death.
    unit.scaleDelay = 5.0f;  // the body outlives the jump
    unit.OnTriggerEnter(*Volume(skycrowd::TriggerType::StartFly));
    Seconds(0.5f);
    unit.Die();
    EXPECT_TRUE(unit.Landed()) << "still landed in the jump: no dying velocity";
    const int flyStarted = CountOf("OnFlyStarted");
    // The jump would have ended within this second. Had it gone on, it would have raised the
    // event, switched the agent on and cleared Landed.
    Seconds(1.0f);
    EXPECT_EQ(CountOf("OnFlyStarted"), flyStarted);
    EXPECT_FALSE(unit.Agent()->enabled());
    EXPECT_TRUE(unit.Landed());
}

TEST_F(StickmanTest, RunToTheBossGoesOnAfterTheUnitsDeathWhileItsObjectExists) {
    unitCount = 2;
    withBoss = true;
    Play();
    engine::Collider* endFly = Volume(skycrowd::TriggerType::EndFly);
    Stickman& lingering = *units[0];
    lingering.scaleDelay = 5.0f;  // the dead body stays past the wait
    // A tracked reference, because this unit keeps the default delay and its object is destroyed
    // before the test ends.
    engine::Ref<Stickman> gone = units[1];
    for (auto& u : units) {
        u->InitSpawned();
        u->OnTriggerEnter(*endFly);
    }
    Seconds(1.35f);
    ASSERT_TRUE(lingering.Landed());
    Seconds(0.5f);
    lingering.Die();
    gone->Die();
    // The wait for the fight runs 1.5 s from landing, so it is over by 2.85 s at the latest, and
    // this step ends at 3.05 s. Both units died at 1.85 s, but only the one whose object still
    // exists raises the event.
    Seconds(1.2f);
    EXPECT_FALSE(gone);
    EXPECT_EQ(CountOf("OnFirstUnitStartedFight"), 1);
    EXPECT_FALSE(lingering.gameObject().GetComponentInChildren<Aligner>()->enabled());
    // The ragdoll switched the animator off, so the trigger waits.
    EXPECT_TRUE(lingering.Animator->IsTriggerSet("Fight"));
}

TEST_F(StickmanTest, TrailWidthFollowsTheCrowdHeight) {
    unitCount = 1;
    Play();
    Stickman& unit = *units[0];
    unit.minTrailWidth = 1.0f;
    unit.maxTrailWidth = 0.2f;
    // The width runs linearly from minTrailWidth to maxTrailWidth, so 0.5 gives 1 + (0.2 - 1) *
    // 0.5 = 0.6. Factors outside 0 to 1 are clamped: -3 acts as 0 and 7 as 1. The maximum may be
    // the smaller of the two, and the trail then narrows as the crowd rises.
    const std::pair<float, float> cases[] = {
        {0.0f, 1.0f}, {0.5f, 0.6f}, {1.0f, 0.2f}, {-3.0f, 1.0f}, {7.0f, 0.2f}};
    for (auto [factor, width] : cases) {
        // The handler sets the width during the call, so no frame is needed before the check.
        EventManager::UnitHeightChanged(factor);
        EXPECT_NEAR(unit.trails[0]->widthMultiplier, width, 1e-5f) << factor;
    }
}

}  // namespace
}  // namespace skycrowd::test
