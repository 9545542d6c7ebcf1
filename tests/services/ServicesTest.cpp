/*
 * Runs two services inside a booted game: the level reports sent to analytics and the vibration
 * requests gathered by TapticController. Reports are read back from the events the fixture
 * records, and the number in them comes from a counter kept in the key-value store, which moves on
 * when a level is completed. Vibration power adds up over requests and is spent in a later frame,
 * so those tests count steps against a 0.5 s cool-down. They step twice after Boot, because the
 * controller is set up in the game's first frame.
 */
#include <gtest/gtest.h>

#include "engine/platform/KeyValueStore.h"
#include "game/GameC.h"
#include "services/AnalyticsHelper.h"
#include "services/TapticController.h"
#include "tests/support/GameFixture.h"

namespace skycrowd {
namespace {

using Services = test::GameFixture;

// Flattens each report to its status and level, such as "start Level_1", in the order sent, so
// comparing the lists checks order as well.
std::vector<std::string> Progression(const test::GameFixture& f) {
    std::vector<std::string> out;
    for (auto& e : f.Events("Analytics")) out.push_back(e["arg"]["status"].get<std::string>() + " " + e["arg"]["p2"].get<std::string>());
    return out;
}

TEST_F(Services, FirstLevelWonReportsLevel1AndTheNextStartReportsLevel2) {
    Boot();
    ASSERT_TRUE(StepUntil([] { return GameC::isGameActive; }));
    GameC::Instance()->LevelEnd(true);
    // The counter already stands at 2 when the level ends, before NextLevel, yet the completion is
    // reported as Level_1.
    EXPECT_EQ(store->GetInt(AnalyticsHelper::LevelKey, 0), 2);
    GameC::Instance()->NextLevel();
    EXPECT_EQ(Progression(*this), (std::vector<std::string>{"start Level_1", "complete Level_1", "start Level_2"}));
    bool greenLine = false;
    for (auto& l : logWindow.lines())
        if (l.key == "CompleteLevel" && l.value == "Level_1" && l.category == "Analytics") greenLine = l.color.g == 1.0f;
    EXPECT_TRUE(greenLine);
}

TEST_F(Services, LossKeepsTheIndexAndUnstartedEndsSendNothing) {
    Boot();
    // No level has started yet, so both calls are dropped and the counter does not move: the first
    // start below is still Level_1.
    AnalyticsHelper::CompleteLevel();
    AnalyticsHelper::FailLevel();
    EXPECT_TRUE(Progression(*this).empty());
    ASSERT_TRUE(StepUntil([] { return GameC::isGameActive; }));
    GameC::Instance()->LevelEnd(false);
    GameC::Instance()->RestartLevel();
    AnalyticsHelper::StartLevel();  // a restart in the middle of a level starts again without a failure
    AnalyticsHelper::CompleteLevel();
    EXPECT_EQ(Progression(*this), (std::vector<std::string>{"start Level_1", "fail Level_1", "start Level_1",
                                                            "start Level_1", "complete Level_1"}));
    EXPECT_EQ(store->GetInt(AnalyticsHelper::LevelKey, 0), 2);
}

// The save document is left fresh, with its level at 0, so the 9 can come from the counter's own
// key alone.
TEST_F(Services, AnalyticsCounterIsIndependentOfTheSaveDocument) {
    store->SetInt(AnalyticsHelper::LevelKey, 9);
    Boot();
    Step(3);
    EXPECT_EQ(Progression(*this).at(0), "start Level_9");
}

std::size_t Impacts(const test::GameFixture& f) { return f.haptics.played().size(); }

TEST_F(Services, HapticsCollectPowerAndPlayAfterTheCoolDown) {
    Boot();
    Step(2);  // TapticController::Init ran on GameC's first frame
    // One light request never plays.
    TapticController::AddTaptic(TapticPower::Light);
    // Two seconds pass at 60 frames a second, so the cool-down is long over when the second
    // request arrives and the impact needs just one more frame.
    Step(120);
    EXPECT_EQ(Impacts(*this), 0u);
    // A second one makes 6: heavy, in the first frame past 0.5 s since the power became positive.
    TapticController::AddTaptic(TapticPower::Light);
    Step(1);
    ASSERT_EQ(Impacts(*this), 1u);
    EXPECT_EQ(haptics.played()[0], engine::HapticImpact::Heavy);
    EXPECT_EQ(TapticController::power(), 0.0f);
}

TEST_F(Services, TenRequestsMakeOneHeavyImpactAndALevelStartRestartsTheCount) {
    Boot();
    Step(2);
    for (int i = 0; i < 10; ++i) TapticController::AddTaptic(TapticPower::Light);
    // 29 frames are about 0.48 s, just short of the cool-down. After the restart another 29 pass
    // in silence, 58 since the requests, which shows the timer began again; 3 more take it past
    // 0.5 s.
    Step(29);
    EXPECT_EQ(Impacts(*this), 0u);
    GameC::Instance()->RestartLevel();  // timer back to 0, power kept
    Step(29);
    EXPECT_EQ(Impacts(*this), 0u);
    Step(3);
    ASSERT_EQ(Impacts(*this), 1u);
    EXPECT_EQ(haptics.played()[0], engine::HapticImpact::Heavy);
    // The single impact spent the power of all ten requests, so nothing is left to play later.
    Step(120);
    EXPECT_EQ(Impacts(*this), 1u);
}

TEST_F(Services, MediumAndLightThresholdsAreStrict) {
    Boot();
    Step(2);
    // Each power waits out the cool-down on its own; exactly 4 is still light and exactly 5 still medium.
    struct Case {
        float power;
        engine::HapticImpact impact;
    };
    // Power above 3 and up to 4 plays light, above 4 and up to 5 medium, and more than 5 heavy.
    const Case cases[] = {{4.0f, engine::HapticImpact::Light},
                          {4.01f, engine::HapticImpact::Medium},
                          {5.0f, engine::HapticImpact::Medium},
                          {5.01f, engine::HapticImpact::Heavy},
                          {3.01f, engine::HapticImpact::Light}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.power);
        const std::size_t before = Impacts(*this);
        TapticController::AddTaptic(c.power);
        // 40 frames are about 0.67 s, past the cool-down. Playing resets the power to 0, so one
        // case does not add to the next.
        Step(40);
        ASSERT_EQ(Impacts(*this), before + 1);
        EXPECT_EQ(haptics.played().back(), c.impact);
        EXPECT_EQ(TapticController::power(), 0.0f);
    }
    // Exactly 3 plays nothing and keeps waiting.
    TapticController::AddTaptic(3.0f);
    Step(120);
    EXPECT_EQ(Impacts(*this), std::size(cases));
    EXPECT_EQ(TapticController::power(), 3.0f);

    haptics.SetEnabled(false);
    TapticController::AddTaptic(TapticPower::Heavy);
    Step(40);
    EXPECT_EQ(Impacts(*this), std::size(cases));  // the switch is off
}

}  // namespace
}  // namespace skycrowd
