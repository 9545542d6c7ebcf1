// The flight hint and the generic tutorial controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "crowd/InputSystem.h"
#include "engine/content/Methods.h"
#include "engine/ui/CanvasGroup.h"
#include "game/EventManager.h"
#include "game/GameC.h"
#include "save/SaveLoadSystem.h"
#include "tests/ui/screens/ScreensFixture.h"
#include "ui/FlyTutorial.h"
#include "ui/TutorialController.h"
#include "ui/TutorialItem.h"

namespace skycrowd {
namespace {

class Tutorials : public test::ScreensFixture {
  protected:
    // Both are filled by StartWithHint; a test that skips it, as TutorialsPass does, leaves them
    // null.
    FlyTutorial* hint = nullptr;
    engine::CanvasGroup* panel = nullptr;

    /// Input and the hint in the persistent scene, then the first level started.
    void StartWithHint() {
        Boot();
        // Input comes before the hint because FlyTutorial::Start looks up InputSystem::Instance()
        // once and subscribes to drags only if it finds one.
        Make("Input")->AddComponent<InputSystem>();
        engine::GameObject* go = Make("Fly hint");
        panel = go->AddComponent<engine::CanvasGroup>();
        panel->alpha = 0.0f;
        hint = go->AddComponent<FlyTutorial>();
        hint->tutor = panel;
        ASSERT_TRUE(StepUntil([] { return GameC::isGameActive; }));
    }
    // Raises the drag action directly, so the handlers run before this call returns, without a
    // Step.
    void Drag(engine::Vec2 d) { InputSystem::Instance()->OnDragAction.Raise(d); }
};

struct HintCase {
    const char* name;
    float dragAt;  // seconds after the run starts; < 0: no drag
    engine::Vec2 drag;
    float alphaAt10s;
    // Separates "never appeared" from "appeared and faded out", which both end with alpha 0.
    bool everVisible;
};

class TutorialsHint : public Tutorials, public ::testing::WithParamInterface<HintCase> {};

TEST_P(TutorialsHint, HintAppearsAfterTheDelayAndOnlyAVerticalDragHidesIt) {
    const HintCase& c = GetParam();
    StartWithHint();
    EventManager::GameStarted();
    float maxAlpha = 0.0f;
    float atDrag = -1.0f;
    // 600 steps at 60 per second are the 10 s of alphaAt10s; frame / 60 is the time since
    // GameStarted.
    for (int frame = 1; frame <= 600; ++frame) {
        Step();
        if (c.dragAt >= 0 && frame == int(c.dragAt * 60.0f)) {
            Drag(c.drag);
            // Stays 0 when the drag comes during the delay, which turns off the mid-fade check
            // below.
            atDrag = panel->alpha;
        }
        maxAlpha = std::max(maxAlpha, panel->alpha);
        if (frame == int(3.9f * 60.0f)) {
            EXPECT_FLOAT_EQ(panel->alpha, 0.0f) << "still waiting at 3.9 s";
        }
        // For a drag at 6.5 s this is frame 450, halfway through the 2 s fade out.
        if (c.drag.y != 0.0f && atDrag > 0.0f && frame == int((c.dragAt + 1.0f) * 60.0f)) {
            EXPECT_TRUE(panel->alpha > 0.0f && panel->alpha < atDrag) << "a slow fade out, not a jump";
        }
    }
    EXPECT_FLOAT_EQ(panel->alpha, c.alphaAt10s);
    EXPECT_EQ(maxAlpha > 0.0f, c.everVisible);
    // IsShown is also true during the delay, but by 10 s it agrees with full alpha in all four
    // cases.
    EXPECT_EQ(hint->IsShown, c.alphaAt10s == 1.0f);
}

// The vertical drags use both signs, 2 and -1, since only y being non-zero counts; the 40 unit
// horizontal drag shows that size does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, TutorialsHint,
    ::testing::Values(HintCase{"NoDrag", -1.0f, {0, 0}, 1.0f, true},
                      HintCase{"HorizontalDragKeepsIt", 6.5f, {40, 0}, 1.0f, true},
                      HintCase{"VerticalDragWhileWaitingMeansNever", 3.0f, {0, 2}, 0.0f, false},
                      HintCase{"DiagonalDragWhenShownFadesItOut", 6.5f, {3, -1}, 0.0f, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Tutorials, LevelEndHidesTheHintAtOnceAndTheNextRunShowsItAgain) {
    StartWithHint();
    EventManager::GameStarted();
    // One second into the 2 s fade in, so the level end interrupts a fade that is still running.
    StepSeconds(5.0f);
    ASSERT_GT(panel->alpha, 0.0f);
    ASSERT_LT(panel->alpha, 1.0f);
    GameC::Instance()->LevelEnd(false);
    EXPECT_FLOAT_EQ(panel->alpha, 0.0f);
    EXPECT_FALSE(hint->IsShown);
    // Longer than the second the fade in had left; a tween that survived the level end would have
    // raised the alpha again.
    StepSeconds(3.0f);
    EXPECT_FLOAT_EQ(panel->alpha, 0.0f);
    Drag({0, 5});  // nothing to hide
    GameC::Instance()->RestartLevel();
    // A level start kills a waiting fade in through OnLevelStart, so the run start is raised only
    // once the new level is active.
    ASSERT_TRUE(StepUntil([] { return GameC::isGameActive; }));
    EventManager::GameStarted();
    // Just past 4 s of delay plus 2 s of fade.
    StepSeconds(6.1f);
    EXPECT_FLOAT_EQ(panel->alpha, 1.0f);
}

class TutorialsPass : public Tutorials, public ::testing::WithParamInterface<bool> {};

TEST_P(TutorialsPass, ControllerAppendsExactlyOneNumberAndSavesWhateverTheFirstEnd) {
    Boot();
    world->BeginBatch();
    engine::GameObject* go = Make("Tutorials");
    auto* controller = go->AddComponent<TutorialController>();
    std::vector<TutorialItem*> items;
    for (int i = 0; i < 2; ++i)
        items.push_back(Make("Item", nullptr, &go->transform())->AddComponent<TutorialItem>());
    controller->tutorialItems = {items[0], items[1]};
    world->EndBatch();
    ASSERT_TRUE(StepUntil([] { return GameC::isGameActive; }));
    for (TutorialItem* item : items) EXPECT_FALSE(item->gameObject().activeSelf());

    GameC::Instance()->LevelEnd(GetParam());
    EXPECT_EQ(Data().TutorialData.Passed.Value(), (std::vector<int>{0}));
    // Looks in the stored text as well, since the list in memory alone would not prove that the
    // record was saved.
    EXPECT_NE(store->GetString(SaveLoadSystem::DataKey).find(R"("Passed":{"Value":[0]})"), std::string::npos);

    // Two more runs end with the opposite result; neither a repeated end nor the other outcome may
    // add a second number.
    for (int run = 0; run < 2; ++run) {
        GameC::Instance()->RestartLevel();
        ASSERT_TRUE(StepUntil([] { return GameC::isGameActive; }));
        GameC::Instance()->LevelEnd(!GetParam());
    }
    EXPECT_EQ(Data().TutorialData.Passed.Value(), (std::vector<int>{0}));
    for (TutorialItem* item : items) EXPECT_FALSE(item->gameObject().activeSelf()) << "no item is played";

    // Play is invoked by name on an item that is still inactive, and has to activate it.
    ASSERT_TRUE(engine::Methods::Invoke(*items[1], "Play"));
    EXPECT_TRUE(items[1]->gameObject().activeSelf());
}

INSTANTIATE_TEST_SUITE_P(WinOrLoss, TutorialsPass, ::testing::Bool(),
                         [](const auto& p) { return p.param ? std::string("Won") : std::string("Lost"); });

}  // namespace
}  // namespace skycrowd
