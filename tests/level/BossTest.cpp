// The boss fight: health steps, death and the won level, kicks, the lost level, the health bar, the fight
// ring and the confetti.
#include <gtest/gtest.h>

#include "crowd/CrowdHart.h"
#include "crowd/Stickman.h"
#include "engine/anim/Animator.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/camera/Camera.h"
#include "engine/content/Methods.h"
#include "engine/core/Random.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/EventManager.h"
#include "game/GameC.h"
#include "level/BlowConfettiOnEndLevel.h"
#include "level/Boss.h"
#include "level/BossHP.h"
#include "tests/level/LevelFixture.h"

namespace skycrowd {
namespace {

using engine::Vec3;

class BossTest : public test::LevelFixture {
  protected:
    // MakeArena fills these pointers; the objects belong to the world, so they are valid only
    // after that call and while the world keeps them.
    Boss* boss = nullptr;
    engine::Animator* animator = nullptr;
    BossHP* bar = nullptr;
    engine::Text* label = nullptr;
    engine::Slider* slider = nullptr;
    CrowdHart* crowd = nullptr;

    /// A level with a crowd of `units` in front of the boss. `animate` false freezes the boss's clips, so
    /// that kicks come only from the test.
    void MakeArena(int units, bool animate) {
        StartLevel();
        // The units stand at z 95 and the boss at z 100, so the whole crowd starts 5 units in
        // front of him. With `units` 0 the crowd object still exists but is empty.
        std::vector<float> z(std::size_t(units), 95.0f);
        crowd = MakeCrowd(z);
        // The boss, his animator and the bar refer to one another, so they are built and wired
        // inside one batch. The Step after it gives them a first update before the test looks at
        // them.
        world->BeginBatch();
        engine::GameObject* go = Make("Boss", {0, 0, 100});
        boss = go->AddComponent<Boss>();
        animator = go->AddComponent<engine::Animator>();
        animator->controller = "Boss";
        if (!animate) animator->speed = 0.0f;
        boss->animator = animator;
        engine::GameObject* hp = Make("BossHP", {0, 6, 100});
        auto* canvas = hp->AddComponent<engine::Canvas>();
        canvas->renderMode = engine::RenderMode::WorldSpace;
        slider = hp->AddComponent<engine::Slider>();
        label = Make("HP label", {0, 7, 100}, &hp->transform())->AddComponent<engine::Text>();
        bar = hp->AddComponent<BossHP>();
        bar->text = label;
        bar->slider = slider;
        bar->canvas = canvas;
        world->EndBatch();
        Step(1);
    }
    /// Health events since `from`: (value, frame).
    std::vector<std::pair<float, std::uint64_t>> Damage(int from = 0) const {
        std::vector<std::pair<float, std::uint64_t>> out;
        for (std::size_t i = std::size_t(from); i < trace.size(); ++i)
            if (trace[i]["event"] == "OnBossTakedDamage")
                out.emplace_back(trace[i]["arg"].get<float>(), trace[i]["frame"].get<std::uint64_t>());
        return out;
    }
    // One entry for each OnLevelEnd so far, true for a win. Comparing the whole vector therefore
    // checks both the result and that it was sent once.
    std::vector<bool> LevelEnds() const {
        std::vector<bool> out;
        for (auto& e : Events("OnLevelEnd")) out.push_back(e["arg"].get<bool>());
        return out;
    }
};

TEST_F(BossTest, HealthDrainsInStepsAndTheBossDiesAtThreeAndAHalfSeconds) {
    MakeArena(10, true);
    auto* confetti = Make("Confetti")->AddComponent<engine::ParticleEffect>();
    auto* blower = Make("Blower")->AddComponent<BlowConfettiOnEndLevel>();
    blower->Confetti.emplace_back(confetti);
    Step(1);
    EXPECT_EQ(slider->maxValue(), 10.0f);
    EXPECT_EQ(slider->value(), 10.0f);
    EXPECT_EQ(slider->minValue(), 0.0f);

    // The frame and the trace length are taken just before the fight starts, so the due frames
    // below count from the start of the fight and not from the creation of the level.
    const std::uint64_t f0 = world->frameCount();
    const int from = int(trace.size());
    EventManager::FirstUnitStartedFight();
    EXPECT_EQ(Events("OnBossfightStarted").size(), 1u);
    Step(60);
    EventManager::FirstUnitStartedFight();  // a later landing
    Step(30);
    EXPECT_EQ(Events("OnBossfightStarted").size(), 1u) << "later units do not restart the fight";

    // Every health value here is a multiple of 0.5, which a float holds exactly, so waiting with
    // == works.
    ASSERT_TRUE(StepUntil([&] { return boss->HP() == 2.5f; }, 400));
    Step(1);  // the label follows at the next update
    EXPECT_EQ(label->text(), "2") << "halves go to the even neighbour";
    ASSERT_TRUE(StepUntil([&] { return IndexOf("OnBossDie") >= 0; }, 400));
    const auto steps = Damage(from);
    // Each step takes 1.5 from a health of 10. The seventh would give 1.0 - 1.5 = -0.5; the event
    // reports that as 0, while HP() keeps the -0.5 checked below.
    const std::vector<float> expected = {8.5f, 7.0f, 5.5f, 4.0f, 2.5f, 1.0f, 0.0f};
    ASSERT_EQ(steps.size(), expected.size());
    for (std::size_t k = 0; k < steps.size(); ++k) {
        EXPECT_EQ(steps[k].first, expected[k]) << "step " << k;
        // A step is due every 30 frames: the first at f0 + 30, the seventh at f0 + 210, which is
        // 3.5 seconds at 60 frames a second. One frame of delay is allowed, but it must not add up
        // from step to step.
        const std::uint64_t due = f0 + 30 * (k + 1);
        EXPECT_GE(steps[k].second, due) << "step " << k;
        EXPECT_LE(steps[k].second, due + 1) << "step " << k;
    }
    EXPECT_EQ(boss->HP(), -0.5f);
    const auto died = trace[std::size_t(IndexOf("OnBossDie"))];
    EXPECT_EQ(died["frame"], steps.back().second);
    EXPECT_EQ(animator->currentState(), "Die");
    EXPECT_EQ(confetti->playCount(), 1);
    EXPECT_TRUE(LevelEnds().empty()) << "the level is won one frame after \"Die\"";
    Step(1);
    ASSERT_EQ(LevelEnds(), std::vector<bool>{true});
    EXPECT_EQ(Events("OnLevelEnd")[0]["frame"], died["frame"].get<std::uint64_t>() + 1);
    EXPECT_FALSE(bar->gameObject().activeSelf()) << "the bar also hides on a win";
    EXPECT_EQ(label->text(), "0");
    // Another second of frames would show a second win, or a drain that goes on after death.
    Step(60);
    EXPECT_EQ(LevelEnds().size(), 1u);
    EXPECT_EQ(Damage(from).size(), expected.size());
}

TEST_F(BossTest, KickThatKillsTheLastUnitLosesTheLevelAndTheBossDances) {
    MakeArena(3, false);
    EventManager::FirstUnitStartedFight();
    ASSERT_TRUE(StepUntil([&] { return boss->HP() == 8.5f; }, 40));
    // Taken before the kick, since the kick removes this unit from the crowd and FirstStickman
    // would then give another one.
    Stickman* first = crowd->FirstStickman();
    boss->Kick();
    EXPECT_FALSE(first->IsAlive) << "a kick kills the first unit of the crowd's list";
    EXPECT_EQ(crowd->Count(), 2);
    boss->Kick();
    EXPECT_TRUE(LevelEnds().empty());
    // The crowd goes 3, 2, 1, 0 over the three kicks, and the loss is reported inside the last
    // one: no Step comes before the check.
    boss->Kick();
    EXPECT_EQ(LevelEnds(), std::vector<bool>{false});
    EXPECT_TRUE(boss->PlayerLosed);
    EXPECT_FALSE(bar->gameObject().activeSelf());

    boss->Kick();  // the crowd is empty now
    EXPECT_EQ(LevelEnds().size(), 1u);
    const std::size_t steps = Damage().size();
    // 240 frames are more than the 210 a full drain takes, so a drain that survived the loss would
    // have reached OnBossDie by now.
    Step(240);
    EXPECT_EQ(animator->currentState(), "Dance");
    EXPECT_EQ(boss->HP(), 8.5f) << "the health stops draining";
    EXPECT_EQ(Damage().size(), steps);
    EXPECT_EQ(IndexOf("OnBossDie"), -1);
    EXPECT_EQ(LevelEnds().size(), 1u);
}

TEST_F(BossTest, LossInTheDeathFrameIsNotAlsoAWin) {
    MakeArena(1, false);
    EventManager::FirstUnitStartedFight();
    ASSERT_TRUE(StepUntil([&] { return IndexOf("OnBossDie") >= 0; }, 400));
    // StepUntil stops in the frame of OnBossDie, and the win is due one frame later. Killing the
    // only unit in between reports the loss first, and the pending win must then be dropped.
    boss->Kick();  // before the frame after "Die"
    Step(5);
    EXPECT_EQ(LevelEnds(), std::vector<bool>{false});
}

// Covers two ways of having nobody to kick: a crowd with no units, and no crowd object at all,
// where CrowdHart::Instance() is null. Neither may count as a loss, because no unit died by the
// kick.
TEST_F(BossTest, KickOnAnEmptyCrowdDoesNothing) {
    MakeArena(0, false);
    EventManager::FirstUnitStartedFight();
    boss->Kick();
    Step(2);
    EXPECT_TRUE(LevelEnds().empty());
    world->Destroy(&crowd->gameObject());
    Step(1);
    ASSERT_EQ(CrowdHart::Instance(), nullptr);
    boss->Kick();
    Step(2);
    EXPECT_TRUE(LevelEnds().empty());
}

TEST_F(BossTest, FightAnimationKicksByName) {
    MakeArena(8, true);
    EXPECT_TRUE(engine::Methods::Has("Boss", "Kick"));
    // Clip events name their method by a string, so the name must be registered for the class.
    // Invoking it by name has the same effect as a direct call: 8 units become 7.
    ASSERT_TRUE(engine::Methods::Invoke(*boss, "Kick"));
    EXPECT_EQ(crowd->Count(), 7);
    Step(30);
    EXPECT_EQ(crowd->Count(), 7) << "no kicks before the fight";
    EventManager::FirstUnitStartedFight();
    // 150 frames end before the boss dies at about 210, so he is still fighting when the crowd is
    // counted.
    Step(150);
    EXPECT_LT(crowd->Count(), 7) << "the fight clip's kick event reaches Boss::Kick";
    EXPECT_GT(crowd->Count(), 0);
}

TEST_F(BossTest, BossTurnsTowardsTheFirstUnitIncludingTilt) {
    MakeArena(1, false);
    boss->transform().SetPosition({0, 5, 100});
    Stickman* unit = crowd->FirstStickman();
    unit->transform().SetPosition({3, 0, 96});
    EventManager::FirstUnitStartedFight();
    Step(180);
    // From (0, 5, 100) to (3, 0, 96) the direction is (3, -5, -4), of length about 7.07. A boss
    // who turned only about the vertical axis would reach a dot product of about 0.71, far below
    // the limit.
    const Vec3 want = glm::normalize(unit->transform().position() - boss->transform().position());
    EXPECT_GT(glm::dot(boss->transform().forward(), want), 0.999f);
    unit->Die();
    Step(10);  // an empty crowd ends the turning
    EXPECT_EQ(crowd->Count(), 0);
}

TEST_F(BossTest, FightPointsLieOnTheRingAtTheBossHeight) {
    MakeArena(0, false);
    // A fixed seed makes the 200 points the same on each run, so the spread check below cannot
    // fail by chance.
    engine::Random::Seed(7);
    boss->transform().SetPosition({3, 5, -2});
    boss->fightRange = 2.5f;
    int quadrants[4] = {0, 0, 0, 0};
    Vec3 last(0.0f);
    for (int i = 0; i < 200; ++i) {
        const Vec3 p = boss->GetFightPoint();
        const Vec3 d = p - Vec3(3, 5, -2);
        EXPECT_EQ(p.y, 5.0f);
        EXPECT_NEAR(std::sqrt(d.x * d.x + d.z * d.z), 2.5f, 1e-4f);
        EXPECT_NE(p, last);
        last = p;
        // The signs of x and z pick the quadrant: a negative x adds 1 and a negative z adds 2, so
        // (-1, -1) counts in 3. An even spread gives about 50 in each.
        ++quadrants[(d.x >= 0 ? 0 : 1) + (d.z >= 0 ? 0 : 2)];
    }
    for (int q : quadrants) EXPECT_GT(q, 20) << "directions are spread around the boss";
}

// Tests the rounding function alone, without a world. 5.5 becomes 6 but 8.5 becomes 8, as the even
// neighbour wins; ordinary rounding applies elsewhere, as in 1.4 to 1, and a negative health shows
// as 0.
TEST(BossHPValue, RoundsHalvesToEvenAndNeverShowsBelowZero) {
    struct Case {
        float hp;
        int shown;
    };
    for (Case c : {Case{10, 10}, Case{8.5f, 8}, Case{5.5f, 6}, Case{3.5f, 4}, Case{2.5f, 2}, Case{1.4f, 1},
                   Case{0.5f, 0}, Case{0.0f, 0}, Case{-0.5f, 0}, Case{-3.0f, 0}})
        EXPECT_EQ(BossHPValue(c.hp), c.shown) << c.hp;
}

TEST_F(BossTest, BarEasesTowardsTheHealth) {
    MakeArena(5, false);
    EventManager::FirstUnitStartedFight();
    ASSERT_TRUE(StepUntil([&] { return boss->HP() == 8.5f; }, 40));
    const float before = slider->value();
    EXPECT_GT(before, 8.5f);
    Step(1);
    // Each frame the bar closes kDt * 5, a twelfth, of the gap that is left. From 10 towards 8.5
    // the first move is 1.5 / 12 = 0.125, to 9.875, so the bar lags behind the health while the
    // label shows the new value directly.
    EXPECT_NEAR(slider->value(), before + (8.5f - before) * (kDt * 5.0f), 1e-4f);
    EXPECT_EQ(label->text(), "8");
}

TEST_F(BossTest, BarOnTheTurningBossKeepsFacingTheCamera) {
    // As the template places it: under the boss, who turns to face the crowd. Seen edge-on the bar was gone.
    MakeArena(1, false);
    engine::GameObject* eye = Make("Camera", {0, 8, 80});
    eye->SetTag("MainCamera");
    auto* camera = eye->AddComponent<engine::Camera>();
    // The camera looks down by about 11 degrees. A bar that faced it only around the vertical axis
    // would reach a dot product of about 0.98 and fail the check below.
    eye->transform().SetRotation(engine::LookRotation(glm::normalize(Vec3(0, -0.2f, 1))));
    bar->canvas->worldCamera = camera;
    bar->transform().SetParent(&boss->transform(), false);
    // At 90 and -90 degrees a bar that simply followed its parent would be seen from the side, and
    // at 180 from behind.
    for (const float degrees : {0.0f, 90.0f, -90.0f, 180.0f, 35.0f}) {
        SCOPED_TRACE(degrees);
        boss->transform().SetEulerAngles({0, degrees, 0});
        Step(1);
        EXPECT_GT(glm::dot(bar->transform().forward(), eye->transform().forward()), 0.9999f);
    }
}

}  // namespace
}  // namespace skycrowd
