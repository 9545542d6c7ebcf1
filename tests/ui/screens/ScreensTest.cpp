// The menu over level loads, the win and lose screens, the level label, the loading label and the widgets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/ParticleEffect.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/Methods.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/GameC.h"
#include "level/Boss.h"
#include "save/SaveLoadSystem.h"
#include "tests/ui/screens/ScreensFixture.h"
#include "ui/CanvasGroupUI.h"
#include "ui/LevelUI.h"
#include "ui/LoadingScreen.h"
#include "ui/LoseUI.h"
#include "ui/MenuUI.h"
#include "ui/ProgressBar.h"
#include "ui/RegisterScreens.h"
#include "ui/StageProgress.h"
#include "ui/StarsUI.h"
#include "ui/WinUI.h"

namespace skycrowd {
namespace {

// Fixture for the menu and widget tests. BuildMenu wires a whole menu in the persistent scene and
// hands back pointers to its parts, while the widget tests build the one component they need with
// Make and MakeImage.
class Screens : public test::ScreensFixture {
  protected:
    // Handles into the scene, filled by BuildMenu so that a test can click a button or read a
    // label without searching for it. A default one holds only nulls.
    struct Menu {
        MenuUI* menu = nullptr;
        engine::Image* black = nullptr;
        engine::Button* restart = nullptr;
        WinUI* win = nullptr;
        engine::Button* winButton = nullptr;
        engine::Text* reward = nullptr;
        engine::ParticleEffect* confetti = nullptr;
        LoseUI* lose = nullptr;
        engine::Button* loseButton = nullptr;
        engine::Text* loseTitle = nullptr;
        engine::Text* loseReward = nullptr;
        LevelUI* level = nullptr;
        engine::Text* levelText = nullptr;
    };

    // Builds one end screen as a child of `parent`: fully transparent, with its button disabled,
    // so a test can tell that showing the screen raised the alpha and enabled the button. `button`
    // is an out parameter, and Screen must have a `button` member of its own.
    template <class Screen>
    Screen* MakeScreen(const std::string& name, engine::Transform& parent, engine::Button*& button) {
        engine::GameObject* go = Make(name, nullptr, &parent);
        go->AddComponent<engine::CanvasGroup>()->alpha = 0.0f;
        auto* screen = go->AddComponent<Screen>();
        // The click is bound by the method's name, so "Hide" has to be a registered operation of
        // the Screen type; ScreenRegistration checks that for WinUI and LoseUI.
        button = MakeButton(name + " button", go->transform(), screen, "Hide");
        button->interactable = false;
        screen->button = button;
        return screen;
    }

    /// The menu of the persistent scene, as the scene file wires it; call right after Boot().
    Menu BuildMenu() {
        Menu m;
        // The components are created and linked to one another inside a single batch, and the menu
        // gets its references last, once the objects they point to exist.
        world->BeginBatch();
        engine::GameObject* root = Make("Menu");
        m.menu = root->AddComponent<MenuUI>();
        // Three different colour channels and zero alpha: the overlay test later reads them back
        // to prove that fading changes the alpha and leaves the tint alone.
        m.black = MakeImage("Black", root->transform(), {0.1f, 0.2f, 0.3f, 0.0f});
        m.win = MakeScreen<WinUI>("Win", root->transform(), m.winButton);
        m.reward = MakeText("Reward", m.win->transform());
        m.win->coinText = m.reward;
        m.confetti = Make("Confetti", nullptr, &m.win->transform())->AddComponent<engine::ParticleEffect>();
        m.win->effects = {m.confetti};
        m.lose = MakeScreen<LoseUI>("Lose", root->transform(), m.loseButton);
        m.loseTitle = MakeText("Lose title", m.lose->transform());
        m.lose->title = m.loseTitle;
        m.loseReward = MakeText("Consolation", m.lose->transform());
        m.lose->coinText = m.loseReward;
        engine::GameObject* label = Make("Level label", nullptr, &root->transform());
        m.levelText = label->AddComponent<engine::Text>();
        m.level = label->AddComponent<LevelUI>();
        m.level->levelText = m.levelText;
        // The click goes to the LevelUI component on the label object, so this line has to follow
        // the one that sets m.level.
        m.restart = MakeButton("Restart", root->transform(), m.level, "Restart");
        m.menu->winUI = m.win;
        m.menu->loseUI = m.lose;
        m.menu->levelUI = m.level;
        m.menu->blackImage = m.black;
        m.menu->restartButton = m.restart;
        world->EndBatch();
        // Both screens begin inactive, which is what lets ScreensEnd read activeSelf as proof that
        // the level's end opened the right one.
        m.win->gameObject().SetActive(false);
        m.lose->gameObject().SetActive(false);
        return m;
    }

    // Number of OnLevelStart events logged so far. It counts loads begun, not finished, so tests
    // take a reading before an action and compare afterwards.
    int LevelStarts() const { return int(Events("OnLevelStart").size()); }
};

// Follows the black overlay through two loads: the first one, then one started by the restart
// button while the overlay is still clearing. The button has to be disabled during both loads and
// enabled again once play begins.
TEST_F(Screens, OverlayCoversEveryLoadIncludingARestartDuringItsFadeOut) {
    Boot();
    Menu m = BuildMenu();
    // Stops at the start event, before the game is active, so the next two checks see the menu in
    // the middle of the load.
    ASSERT_TRUE(StepUntil([&] { return LevelStarts() == 1; }));
    EXPECT_FLOAT_EQ(m.black->color().a, 1.0f);
    EXPECT_FALSE(m.restart->interactable);
    ASSERT_TRUE(StepUntil([] { return GameC::isGameActive; }));
    EXPECT_TRUE(m.restart->interactable);

    Step(6);  // about half of the 0.2 s fade out
    // The bounds are wide because the exact curve does not matter here; the restart just has to
    // arrive while the overlay is clearly neither opaque nor clear.
    const float halfway = m.black->color().a;
    EXPECT_GT(halfway, 0.3f);
    EXPECT_LT(halfway, 0.7f);

    // The restart control mid-fade: opaque at once, and kept opaque until the new load is done.
    ASSERT_TRUE(m.restart->Click());
    // There is no step between the click and this check, so the load has to begin inside the click
    // itself.
    EXPECT_EQ(LevelStarts(), 2);
    EXPECT_FALSE(m.restart->Click());  // disabled while loading
    int loadingFrames = 0;
    // The overlay is checked before each step, so the first pass covers the very frame of the
    // click. The limit of 60 keeps a load that never finishes from hanging the test; the assertion
    // after the loop then fails instead.
    while (!GameC::isGameActive && loadingFrames < 60) {
        EXPECT_FLOAT_EQ(m.black->color().a, 1.0f) << "frame " << loadingFrames << " of the load";
        Step();
        ++loadingFrames;
    }
    ASSERT_TRUE(GameC::isGameActive);
    // Without at least one pass the loop would have checked nothing about the overlay.
    EXPECT_GE(loadingFrames, 1);
    EXPECT_TRUE(m.restart->interactable);
    EXPECT_EQ(Data().Game.Level.Value(), 0);  // a restart keeps the level

    // A 0.2 s fade takes 12 frames at 60 per second, so 14 leaves two to spare. The comparison is
    // exact: the fade has to finish on zero, not merely near it.
    EXPECT_TRUE(StepUntil([&] { return m.black->color().a == 0.0f; }, 14));
    EXPECT_FLOAT_EQ(m.black->color().r, 0.1f);
    EXPECT_FLOAT_EQ(m.black->color().g, 0.2f);
    EXPECT_FLOAT_EQ(m.black->color().b, 0.3f);
}

// One way for a level to end and what must follow. A win moves the saved level on by one and a
// loss keeps it; the label shows the saved level plus one, so winning on level 9 saves 10 and
// reads "Level 11".
struct EndCase {
    const char* name;
    int savedLevel;
    bool win;
    const char* rewardText;  // what the level's end paid, on its screen
    int levelAfterTap;
    const char* labelAfterTap;
    // This field and loseTitle come last with defaults so that the win rows can omit them; the
    // title is compared for losses only.
    bool bossFought = false;  // a loss: the boss fight had begun
    const char* loseTitle = "";
};

// Screens already brings gtest's Test base, so just the parameter interface is added;
// TestWithParam would bring in a second one.
class ScreensEnd : public Screens, public ::testing::WithParamInterface<EndCase> {};

// Plays one end from LevelEnd to the finished fade out: the right screen opens, shows its reward,
// and its button starts exactly one new load however often it is tapped.
TEST_P(ScreensEnd, ScreenShowsFadesAndItsButtonWorksOnce) {
    const EndCase& c = GetParam();
    Boot();
    Menu m = BuildMenu();
    ASSERT_TRUE(StepUntil([] { return GameC::isGameActive; }));
    EXPECT_EQ(m.levelText->text(), "Level 1");  // saved level 0
    // The saved number is changed while the first level is still loaded. The reward and the next
    // level are expected to follow the save, so 9 pays "+50" and leads to level 10 without nine
    // levels being played.
    Data().Game.Level.Value(c.savedLevel);
    // A fight begun before the level ends is what makes the lose title name the boss instead of
    // the enemies.
    if (c.bossFought) Make("Boss", &Level())->AddComponent<Boss>()->StartFight();
    const int startsBeforeEnd = LevelStarts();
    GameC::Instance()->LevelEnd(c.win);

    // WinUI and LoseUI pointers have no common type for the conditional operator, so one side is
    // cast to the shared base; the checks below then serve both outcomes.
    CanvasGroupUI* screen = c.win ? static_cast<CanvasGroupUI*>(m.win) : m.lose;
    CanvasGroupUI* other = c.win ? static_cast<CanvasGroupUI*>(m.lose) : m.win;
    engine::Button* button = c.win ? m.winButton : m.loseButton;
    // From the level's end to the next load the in-level restart does nothing.
    EXPECT_FALSE(m.restart->Click());
    // Called directly as well, because a refused click proves only that the button is disabled.
    // LevelUI itself has to ignore a restart at this point.
    m.level->Restart();
    EXPECT_EQ(LevelStarts(), startsBeforeEnd);
    if (!c.win) {
        // The last unit is seen to fall before the screen comes.
        StepSeconds(float(MenuUI::kLoseScreenDelay) * 0.8f);
        EXPECT_FALSE(screen->gameObject().activeSelf());
        // 0.8 and 0.25 of the delay add up to 1.05: the screen must still be hidden at 80 percent
        // and be open just after the full delay.
        StepSeconds(float(MenuUI::kLoseScreenDelay) * 0.25f);
    }
    // A win gets here without a single step since LevelEnd, so its screen has to open within that
    // call.
    ASSERT_TRUE(screen->gameObject().activeSelf());
    EXPECT_FALSE(other->gameObject().activeSelf());
    EXPECT_TRUE(button->interactable);
    EXPECT_FALSE(m.restart->interactable);
    if (c.win) {
        EXPECT_EQ(m.reward->text(), c.rewardText);
        EXPECT_EQ(m.confetti->playCount(), 1);
    } else {
        EXPECT_EQ(m.loseTitle->text(), c.loseTitle);
        EXPECT_EQ(m.loseReward->text(), c.rewardText);
    }
    // Slightly longer than the 0.2 s fade, so the screen is fully opaque before the tap.
    StepSeconds(0.25f);
    EXPECT_FLOAT_EQ(screen->canvasGroup->alpha, 1.0f);

    const int starts = LevelStarts();
    // The button is bound to Hide, so this one click starts the fade out, settles the saved level
    // and begins the next load, all before the next step.
    ASSERT_TRUE(button->Click());
    EXPECT_EQ(Data().Game.Level.Value(), c.levelAfterTap);
    EXPECT_EQ(LevelStarts(), starts + 1);
    EXPECT_EQ(m.levelText->text(), c.labelAfterTap);
    // The next load covers the screen while it is still fading out.
    EXPECT_FLOAT_EQ(m.black->color().a, 1.0f);
    // One frame is enough to show that the fade out has begun, while the object has to stay active
    // until it ends.
    Step();
    EXPECT_TRUE(screen->gameObject().activeSelf());
    EXPECT_LT(screen->canvasGroup->alpha, 1.0f);

    // A second tap during the fade out must be refused; otherwise a win on level 0 could skip to
    // level 2.
    EXPECT_FALSE(button->Click());
    EXPECT_EQ(Data().Game.Level.Value(), c.levelAfterTap);
    EXPECT_EQ(LevelStarts(), starts + 1);

    StepSeconds(0.25f);
    EXPECT_FALSE(screen->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(screen->canvasGroup->alpha, 0.0f);
}

// The last argument names each case after its row. gtest requires such names to be unique and made
// of letters, digits and underscores, so a new row's name must have no spaces.
INSTANTIATE_TEST_SUITE_P(Cases, ScreensEnd,
                         ::testing::Values(EndCase{"WinOnLevel0", 0, true, "+5", 1, "Level 2"},
                                           EndCase{"WinOnLevel9", 9, true, "+50", 10, "Level 11"},
                                           EndCase{"LossInFlightOnLevel4", 4, false, "+6", 4, "Level 5", false,
                                                   "THE ENEMIES WON"},
                                           EndCase{"LossToTheBossOnLevel0", 0, false, "+1", 0, "Level 1", true,
                                                   "THE BOSS WON"}),
                         [](const auto& p) { return std::string(p.param.name); });

struct FadeCase {
    const char* name;
    bool startShown;
    bool firstShow;  // the first call is Show (else Hide); the second is the other one
    bool endActive;
    float endAlpha;
};

// Built like ScreensEnd; these cases need just a bare CanvasGroupUI, not the menu.
class ScreensFade : public Screens, public ::testing::WithParamInterface<FadeCase> {};

// Starts a fade, reverses it about half way, and checks that the alpha turns round without a jump
// and ends where the second call leads.
TEST_P(ScreensFade, InterruptedFadeTurnsBackFromTheAlphaReached) {
    const FadeCase& c = GetParam();
    Boot();
    engine::GameObject* go = Make("Screen");
    go->AddComponent<engine::CanvasGroup>()->alpha = c.startShown ? 1.0f : 0.0f;
    auto* screen = go->AddComponent<CanvasGroupUI>();
    // A hidden start means both zero alpha and an inactive object, so in that case Show has to
    // activate the object as well as fade it in.
    go->SetActive(c.startShown);
    const auto call = [&](bool show) { show ? screen->Show() : screen->Hide(); };

    call(c.firstShow);
    Step(6);  // about half of the default 0.2 s
    const float reached = screen->canvasGroup->alpha;
    // Asserted rather than expected: from an alpha of 0 or 1 there would be no interrupted fade,
    // and the checks below would prove little.
    ASSERT_GT(reached, 0.2f);
    ASSERT_LT(reached, 0.8f);

    call(!c.firstShow);
    // Read before any step, so the reversing call itself must leave the alpha untouched.
    EXPECT_FLOAT_EQ(screen->canvasGroup->alpha, reached);
    float last = reached;
    // 30 frames are about half a second, well past the 0.2 s fade, so anything left over from the
    // cancelled fade would show up as well.
    for (int i = 0; i < 30; ++i) {
        Step();
        const float a = screen->canvasGroup->alpha;
        // When the first call was Show the second is Hide, so the alpha may only fall, and
        // otherwise only rise. Equality is allowed because it rests once the fade is over.
        if (c.firstShow) {
            EXPECT_LE(a, last) << "frame " << i;
        } else {
            EXPECT_GE(a, last) << "frame " << i;
        }
        // A hide ends by deactivating the object. Once Show has interrupted it, that final step
        // must not happen in any later frame.
        if (c.endActive) {
            EXPECT_TRUE(go->activeSelf()) << "deactivated by the cancelled hide, frame " << i;
        }
        last = a;
    }
    EXPECT_EQ(go->activeSelf(), c.endActive);
    EXPECT_FLOAT_EQ(screen->canvasGroup->alpha, c.endAlpha);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreensFade,
                         ::testing::Values(FadeCase{"HideDuringShow", false, true, false, 0.0f},
                                           FadeCase{"ShowDuringHide", true, false, true, 1.0f}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Screens, LoadingLabelStepsThroughFourDotCountsEveryHalfSecondAtSpeed2) {
    Boot();
    engine::GameObject* go = Make("Loading");
    auto* label = go->AddComponent<engine::Text>();
    auto* loading = go->AddComponent<LoadingScreen>();
    loading->loadingTMP = label;
    loading->dotsSpeed = 2.0f;
    std::vector<std::string> seen;
    std::vector<double> changedAt;
    // 160 frames are about 2.67 s: room for the changes at 0.5, 1, 1.5, 2 and 2.5 s but not the
    // one at 3 s, hence six texts in the expected list.
    for (int i = 0; i < 160; ++i) {
        Step();
        // Compares with the last recorded text only, so repeated frames collapse into one entry
        // while the wrap from three dots back to none is still recorded.
        if (seen.empty() || seen.back() != label->text()) {
            seen.push_back(label->text());
            changedAt.push_back(world->time());
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Loading", "Loading.", "Loading..", "Loading...", "Loading",
                                              "Loading."}));
    // Entry 0 is the first text seen rather than a change, so timing starts at 1. A change can be
    // noticed up to one frame late, which sets the tolerance.
    for (std::size_t i = 1; i < changedAt.size(); ++i)
        EXPECT_NEAR(changedAt[i], 0.5 * double(i), 1.0 / 60.0 + 1e-6);
}

TEST_F(Screens, StarsFillTheFirstCountSlots) {
    Boot();
    engine::GameObject* go = Make("Stars");
    auto* stars = go->AddComponent<StarsUI>();
    stars->starIcon = "star";
    stars->starBackgroundIcon = "slot";
    std::vector<engine::Image*> images;
    for (int i = 0; i < 3; ++i) images.push_back(MakeImage("Star " + std::to_string(i), go->transform()));
    stars->stars = {images[0], images[1], images[2]};
    const struct {
        int count;
        std::vector<std::string> sprites;
    } cases[] = {
        {2, {"star", "star", "slot"}},
        {0, {"slot", "slot", "slot"}},
        {7, {"star", "star", "star"}},
        {-1, {"slot", "slot", "slot"}},
    };
    // The same component goes through all the counts, so going from 2 to 0 also proves that filled
    // slots are cleared. 7 and -1 lie outside the three slots and have to act like 3 and 0.
    for (const auto& c : cases) {
        stars->SetCount(c.count);
        std::vector<std::string> got;
        for (auto* image : images) got.push_back(image->sprite);
        EXPECT_EQ(got, c.sprites) << "count " << c.count;
    }
}

// EndStage(n) makes the first n stages done and the one after them current: 1 gives done, now,
// off. With three stages, EndStage(3) leaves no current one and must not reach past the list.
TEST_F(Screens, StageProgressMarksDoneAndNextAndStopsAtTheLastStage) {
    Boot();
    engine::GameObject* go = Make("Stages");
    auto* progress = go->AddComponent<StageProgress>();
    std::vector<engine::Image*> images;
    for (int i = 0; i < 3; ++i) {
        images.push_back(MakeImage("Stage " + std::to_string(i), go->transform()));
        progress->stages.push_back({images.back(), "off", "now", "done"});
    }
    const auto sprites = [&] {
        std::vector<std::string> out;
        for (auto* image : images) out.push_back(image->sprite);
        return out;
    };
    using S = std::vector<std::string>;
    // Invoked by name, as a scene binding would do it, which also proves that Reset is registered;
    // the later call uses the method directly.
    ASSERT_TRUE(engine::Methods::Invoke(*progress, "Reset"));
    EXPECT_EQ(sprites(), (S{"now", "off", "off"}));
    progress->EndStage(1);
    EXPECT_EQ(sprites(), (S{"done", "now", "off"}));
    progress->EndStage(2);
    EXPECT_EQ(sprites(), (S{"done", "done", "now"}));
    progress->EndStage(3);
    EXPECT_EQ(sprites(), (S{"done", "done", "done"}));
    progress->Reset();
    EXPECT_EQ(sprites(), (S{"now", "off", "off"}));
}

TEST_F(Screens, ProgressBarFillsAndFormatsPercentOrCount) {
    Boot();
    engine::GameObject* go = Make("Bar");
    auto* bar = go->AddComponent<ProgressBar>();
    bar->bar = MakeImage("Fill", go->transform());
    bar->text = MakeText("Label", go->transform());
    bar->SetProgress(0.375f);
    EXPECT_FLOAT_EQ(bar->bar->fillAmount, 0.375f);
    EXPECT_EQ(bar->text->text(), "37.5 %");
    bar->SetProgress(3, 4);
    EXPECT_FLOAT_EQ(bar->bar->fillAmount, 0.75f);
    EXPECT_EQ(bar->text->text(), "3 %");
    // With a count and a total, {0} takes the count and {1} the total, so 3 of 4 reads "3/4".
    bar->format = "{0}/{1}";
    bar->SetProgress(3, 4);
    EXPECT_EQ(bar->text->text(), "3/4");
    bar->Reset();
    EXPECT_FLOAT_EQ(bar->bar->fillAmount, 0.0f);
}

// Runs without the fixture and its world, so it has to register the components itself.
TEST(ScreenRegistration, SceneNamesAndBoundOperationsAreKnown) {
    RegisterScreenComponents();
    for (const char* type :
         {"MenuUI", "CanvasGroupUI", "WinUI", "LoseUI", "LevelUI", "LoadingScreen", "ProgressBar", "StarsUI",
          "StageProgress", "StartForm", "StageDemoForm", "CoinsForm", "CrowdCounter", "EnemyCounter",
          "CounterScaler", "SettingsUI", "FlyTutorial", "TutorialController", "TutorialItem"})
        EXPECT_TRUE(engine::ComponentRegistry::Get().Has(type)) << type;
    // Bindings find methods by string, so renaming one in C++ still compiles and would otherwise
    // surface as a button that does nothing. The first three pairs are those BuildMenu relies on.
    const std::pair<const char*, const char*> bound[] = {
        {"WinUI", "Hide"},
        {"LoseUI", "Hide"},
        {"LevelUI", "Restart"},
        {"SettingsUI", "OnClickOnSettings"},
        {"SettingsUI", "OnSoundClick"},
        {"SettingsUI", "OnVibrationClick"},
        {"SettingsUI", "ShowSettingsButton"},
        {"SettingsUI", "HideSettingsButton"},
        {"TutorialItem", "Play"},
    };
    for (auto [type, method] : bound)
        EXPECT_TRUE(engine::Methods::Has(type, method)) << type << "." << method;
}

}  // namespace
}  // namespace skycrowd
