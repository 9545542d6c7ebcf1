/*
 * Drives the game loop from boot to level end against a booted world, then checks the level
 * providers on small worlds of their own. The fixture-based tests boot the game, step frames until
 * GameC::isGameActive turns true, call GameC or a provider, and compare the recorded event trace,
 * the save data and the loaded scenes with what is expected. Settings such as the store contents,
 * withProvider and brokenLevels are made before Boot(), since the game reads them from there on.
 * Level numbers count from 0 while build index 0 is the persistent scene, so level n plays build
 * index n + 1. The plain tests cover the wrap and reward arithmetic without a world.
 */
#include <gtest/gtest.h>

#include <climits>

#include "engine/content/ComponentRegistry.h"
#include "engine/content/Fields.h"
#include "game/GameC.h"
#include "game/LevelProviders.h"
#include "game/LevelsController.h"
#include "save/SaveLoadSystem.h"
#include "tests/support/GameFixture.h"

namespace skycrowd {
namespace {

using GameFlow = test::GameFixture;

// The persistent scene sits at index 0 and the level is loaded beside it at index 1. The result is
// null while no level is loaded, which the failed-load test relies on.
engine::Scene* LevelScene(engine::World& w) {
    return w.scenes().GetSceneAt(1);
}

// Pins the start-up order frame by frame: nothing on the first frame, init complete on the second,
// then the analytics start, OnLevelStart and OnLevelLoadingStart, all within that same step.
TEST_F(GameFlow, InitCompleteOneFrameAfterFirstFrameThenLevelZeroLoads) {
    Boot();
    Step(1);  // GameC's first frame
    EXPECT_EQ(IndexOf("OnInitComplite"), -1);
    EXPECT_EQ(world->targetFrameRate(), 60);
    Step(1);
    const int init = IndexOf("OnInitComplite");
    ASSERT_GE(init, 0);
    EXPECT_EQ(trace[std::size_t(init)]["frame"], 2);
    // These searches begin at the init event, so an event recorded before it would not satisfy the
    // order checks.
    const int start = IndexOf("Analytics", init);
    const int levelStart = IndexOf("OnLevelStart", init);
    const int loading = IndexOf("OnLevelLoadingStart", init);
    ASSERT_GE(start, 0);
    EXPECT_EQ(trace[std::size_t(start)]["arg"]["status"], "start");
    // Analytics counts levels from 1, while OnLevelStart below carries the zero-based number 0 for
    // the same level.
    EXPECT_EQ(trace[std::size_t(start)]["arg"]["p2"], "Level_1");
    ASSERT_GT(levelStart, start);
    EXPECT_EQ(trace[std::size_t(levelStart)]["arg"], 0);
    ASSERT_GT(loading, levelStart);
    EXPECT_FALSE(GameC::isGameActive);

    // Loading is asynchronous, so the loaded event comes on a later frame than the start; the
    // limit of 20 frames keeps a stuck load from stepping on.
    ASSERT_TRUE(StepUntil([&] { return IndexOf("OnLevelLoaded") >= 0; }, 20));
    const auto loaded = trace[std::size_t(IndexOf("OnLevelLoaded"))];
    EXPECT_GT(loaded["frame"].get<int>(), 2);
    EXPECT_TRUE(GameC::isGameActive);
    ASSERT_EQ(world->scenes().sceneCount(), 2);
    EXPECT_EQ(LevelScene(*world)->buildIndex(), 1);
}

TEST_F(GameFlow, SubscribersOfInitCompleteRunBeforeTheFirstLevelStart) {
    Boot();
    std::vector<std::string> order;
    GameC* game = GameC::Instance();
    // The handlers go in after Boot(), when the GameC instance exists, and before the second
    // frame, on which both events are raised.
    game->OnInitComplite.Add({&order, nullptr}, [&] { order.push_back("init"); });
    game->OnLevelStart.Add({&order, nullptr}, [&](int) { order.push_back("start"); });
    Step(2);
    EXPECT_EQ(order, (std::vector<std::string>{"init", "start"}));
}

TEST(LevelsControllerWrap, LevelNumberWrapsAroundTheProviderCount) {
    struct Case {
        int level, count, index;
    };
    // The wrap is a plain C++ remainder: 7 % 5 is 2, and -1 % 3 stays -1 because the sign follows
    // the dividend, so a negative level reaches the provider as such. A count of 0 gives the level
    // back unchanged, which avoids dividing by zero; a count of -1 is still divided by, hence 4
    // gives 0.
    for (Case c :
         {Case{7, 5, 2}, Case{5, 5, 0}, Case{3, 0, 3}, Case{0, 3, 0}, Case{-1, 3, -1}, Case{4, -1, 0}})
        EXPECT_EQ(LevelsController::WrapLevel(c.level, c.count), c.index) << c.level << " % " << c.count;
}

TEST(LevelRewardTable, TruncatesTheScaledProduct) {
    struct Case {
        int level;
        bool win;
        int reward;
    };
    // The reward is the per-level amount times level + 1, with a quarter of it for a loss, cut
    // towards zero. For level 2 that is 5 * 3 = 15 on a win, and 15 * 0.25 = 3.75, so 3, on a
    // loss.
    for (Case c :
         {Case{0, true, 5}, Case{0, false, 1}, Case{2, true, 15}, Case{2, false, 3}, Case{3, false, 5}})
        EXPECT_EQ(LevelReward(5, c.level, c.win), c.reward) << c.level << (c.win ? " win" : " loss");
}

// At the ends of int the reward saturates (the sanitizer build aborts on a wrapping product, the plain one
// paid negative coins).
TEST(LevelRewardTable, SaturatesAtTheEndsOfInt) {
    struct Case {
        int perLevel, level;
        bool win;
        int reward;
    };
    // The product is clamped to int before the loss factor applies: INT_MAX coins at level 1 lost
    // gives a quarter of INT_MAX, 536870912 after float rounding, not a quarter of twice INT_MAX.
    // The scaled float needs its own clamp as well, since 5 * 429496729 = 2147483645 becomes
    // 2147483648 as a float, one past INT_MAX. Level + 1 must not be computed in int either,
    // because the level can be INT_MAX itself.
    for (Case c : {Case{5, INT_MAX, true, INT_MAX}, Case{5, INT_MAX, false, 536870912},
                   Case{5, INT_MAX - 1, true, INT_MAX}, Case{INT_MAX, 0, true, INT_MAX},
                   Case{INT_MAX, 1, false, 536870912},
                   Case{5, 429496728, true, INT_MAX} /* 2147483645 rounds up as a float */,
                   Case{5, INT_MIN, true, INT_MIN}})
        EXPECT_EQ(LevelReward(c.perLevel, c.level, c.win), c.reward) << c.perLevel << " x " << c.level;
}

TEST_F(GameFlow, LevelEndPaysAndNextLevelAdvancesBeforeItStarts) {
    Boot();
    ASSERT_TRUE(StepUntil([] { return GameC::isGameActive; }));
    GameC::Instance()->LevelEnd(true);
    EXPECT_FALSE(GameC::isGameActive);
    EXPECT_EQ(SLS::Data()->Game.Coins.Value(), 5);
    // Ending a level pays but leaves the saved number alone; NextLevel() is what advances it.
    EXPECT_EQ(SLS::Data()->Game.Level.Value(), 0);
    auto ends = Events("OnLevelEnd");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0]["arg"], true);

    GameC::Instance()->NextLevel();
    // No frame is stepped in between, so OnLevelStart has to be raised inside NextLevel(), already
    // carrying the advanced number.
    auto starts = Events("OnLevelStart");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1]["arg"], 1);
    ASSERT_TRUE(StepUntil([] { return GameC::isGameActive; }));
    ASSERT_EQ(world->scenes().sceneCount(), 2);
    EXPECT_EQ(LevelScene(*world)->buildIndex(), 2);

    GameC::Instance()->LevelEnd(false);
    EXPECT_EQ(SLS::Data()->Game.Coins.Value(), 5 + 2);  // 10 * 0.25 truncated
    GameC::Instance()->RestartLevel();
    // A restart raises OnLevelStart again with the same number, and the same build index is
    // loaded.
    EXPECT_EQ(Events("OnLevelStart").back()["arg"], 1);
    ASSERT_TRUE(StepUntil([] { return GameC::isGameActive; }));
    EXPECT_EQ(LevelScene(*world)->buildIndex(), 2);
}

// A level's end and a level change are each one write, with what their listeners store (the tutorials
// passed, as the tutorial controller does at a level's end) in the same document, written at once.
void PassTutorial(bool) {
    // Saves on its own from inside the OnLevelEnd event, so the test also shows that a nested
    // Save() does not add a second write.
    SLS::Data()->TutorialData.Passed.Edit().push_back(4);
    SLS::Save();
}
// Changes a setting without calling Save(); the value still has to be part of the write that the
// level change makes.
void MuteAtStart(int) { SLS::Data()->Settings.SoundEnabled.Value(false); }

TEST_F(GameFlow, ALevelsEndAndALevelChangeAreEachOneWriteWithTheirListenersChanges) {
    struct Case {
        const char* name;
        void (*act)(GameC&);
        bool (*holdsAll)(const SaveLoadData&);
    };
    // Each case pairs an action with a check that both the game's own change and the listener's
    // change are in the written document.
    const Case cases[] = {
        {"a won level's end", [](GameC& g) { g.LevelEnd(true); },
         [](const SaveLoadData& d) { return d.Game.Coins.Value() == 5 && d.TutorialData.Passed.Value().size() == 1; }},
        {"the next level", [](GameC& g) { g.NextLevel(); },
         [](const SaveLoadData& d) { return d.Game.Level.Value() == 1 && !d.Settings.SoundEnabled.Value(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store before each Boot() lets both cases begin without progress; otherwise the
        // coins and level of the first case would carry over into the second.
        store = engine::KeyValueStore::OpenInMemory();
        Boot();
        ASSERT_TRUE(StepUntil([] { return GameC::isGameActive; }));
        GameC& game = *GameC::Instance();
        game.OnLevelEnd.Add(&PassTutorial);
        game.OnLevelStart.Add(&MuteAtStart);
        Step(90);  // quiet: the next change would be written at once
        const std::size_t before = Events("SaveWrite").size();
        c.act(game);
        // Read straight after the action with no step in between, so the write must have happened
        // within the call.
        const auto writes = Events("SaveWrite");
        ASSERT_EQ(writes.size(), before + 1);
        // The document is parsed into a separate object, so the check sees what was written and
        // not the live data in memory.
        SaveLoadData written;
        ASSERT_TRUE(written.FromJson(writes.back()["doc"]).ok);
        EXPECT_TRUE(c.holdsAll(written)) << writes.back()["doc"];
        // A change held back during the action would show up as a second write in these frames.
        Step(90);
        EXPECT_EQ(Events("SaveWrite").size(), before + 1) << "nothing was left for the cool-down";
        game.OnLevelEnd.Remove(&PassTutorial);
        game.OnLevelStart.Remove(&MuteAtStart);
        Shutdown();
    }
}

TEST_F(GameFlow, LevelsWrapAroundTheBuild) {
    // The saved level must be in the store before Boot() reads it. With three levels, 4 % 3 = 1,
    // and adding 1 for the persistent scene gives build index 2.
    store->SetString("Data", R"({"Game":{"Level":{"Value":4}}})");
    Boot();
    ASSERT_TRUE(StepUntil([] { return GameC::isGameActive; }));
    // Three level scenes: level 4 plays the second one.
    EXPECT_EQ(LevelScene(*world)->buildIndex(), 2);
    EXPECT_EQ(LevelsController::Instance()->LevelsCount(), 3);
}

TEST_F(GameFlow, WithoutProviderNothingLoadsAndAWarningIsLogged) {
    withProvider = false;
    Boot();
    // The message says that no provider is selected and that it does not work this way. It is
    // logged during Boot(), before any frame is stepped.
    EXPECT_TRUE(LoggedContaining("Провайдер не выбран! Так это не работает"));
    Step(30);
    // The level start still runs up to the loading event; without a provider the loaded event
    // never follows, so the game stays inactive.
    EXPECT_GE(IndexOf("OnLevelLoadingStart"), 0);
    EXPECT_EQ(IndexOf("OnLevelLoaded"), -1);
    EXPECT_FALSE(GameC::isGameActive);
    EXPECT_EQ(LevelsController::Instance()->LevelsCount(), 0);
}

TEST_F(GameFlow, ExtraScenesAreUnloadedBeforeTheNewLevelLoads) {
    Boot();
    ASSERT_TRUE(StepUntil([] { return GameC::isGameActive; }));
    // Loads a scene directly, past the levels controller, so three are open: the persistent one,
    // the level and this extra one. The next level change must leave just the persistent scene and
    // the new level.
    world->scenes().LoadSceneAsync(3);
    Step(2);
    ASSERT_EQ(world->scenes().sceneCount(), 3);
    GameC::Instance()->NextLevel();
    ASSERT_TRUE(StepUntil([] { return GameC::isGameActive; }));
    ASSERT_EQ(world->scenes().sceneCount(), 2);
    EXPECT_EQ(LevelScene(*world)->buildIndex(), 2);
}

TEST_F(GameFlow, SceneProviderRefusesThePersistentSceneAndIndicesOutsideTheBuild) {
    Boot();
    ASSERT_TRUE(StepUntil([] { return GameC::isGameActive; }));
    // The scene provider is a component on the first root object of the persistent scene.
    auto* provider = world->scenes().GetSceneAt(0)->rootObjects()[0]->GetComponent<SceneLevelsProvider>();
    ASSERT_NE(provider, nullptr);
    const int loadedBefore = int(Events("OnLevelLoaded").size());
    provider->LoadLevel(-1);  // build index 0: the persistent scene
    provider->LoadLevel(3);   // build index 4: not in the build
    Step(10);
    // A refused request raises nothing and leaves the level that is already loaded in place.
    EXPECT_EQ(int(Events("OnLevelLoaded").size()), loadedBefore);
    ASSERT_EQ(world->scenes().sceneCount(), 2);
    EXPECT_EQ(LevelScene(*world)->buildIndex(), 1);
    EXPECT_TRUE(LoggedContaining("is the persistent scene"));
    EXPECT_TRUE(LoggedContaining("is not in the build"));
}

// A level that does not load is not played: no OnLevelLoaded, the game stays inactive while the loading
// screen says so, then the next level of the build is started (the saved number moves past the broken one).
TEST_F(GameFlow, AFailedLoadIsSkippedForTheNextLevel) {
    // Broken levels are named by build index, so 1 here is level 0, the number that the skipped
    // list reports below.
    brokenLevels = {1};
    Boot();
    ASSERT_TRUE(StepUntil([] { return !LevelsController::Instance()->skipped().empty(); }));
    EXPECT_EQ(IndexOf("OnLevelLoaded"), -1);
    EXPECT_FALSE(GameC::isGameActive);
    EXPECT_EQ(LevelScene(*world), nullptr) << "nothing of the broken level is loaded";
    EXPECT_TRUE(LoggedContaining("level1: broken on purpose"));
    const auto& skipped = LevelsController::Instance()->skipped();
    EXPECT_EQ(skipped[0].level, 0);
    EXPECT_EQ(skipped[0].why, "level1: broken on purpose");
    // The pause is in seconds and is turned into frames at 60 per second; stopping 10 frames short
    // leaves room for frames that StepUntil has already used.
    Step(int(LevelsController::kFailedLevelPause * 60.0f) - 10);
    EXPECT_FALSE(GameC::isGameActive) << "the message stays up for the pause";
    ASSERT_TRUE(StepUntil([] { return GameC::isGameActive; }));
    EXPECT_EQ(LevelScene(*world)->buildIndex(), 2);
    EXPECT_EQ(SLS::Data()->Game.Level.Value(), 1);
    const auto starts = Events("OnLevelStart");
    // One start for the broken level 0 and one for level 1, which took its place.
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1]["arg"], 1);
    EXPECT_FALSE(LevelsController::Instance()->noLevelLoads());
}

// Every level broken: each is tried once, then nothing more.
TEST_F(GameFlow, WhenNoLevelLoadsEachIsTriedOnceThenNothingMore) {
    // These are the build indices of all three levels, so there is none left to fall back on.
    brokenLevels = {1, 2, 3};
    Boot();
    ASSERT_TRUE(StepUntil([] { return LevelsController::Instance()->noLevelLoads(); }));
    EXPECT_EQ(LevelsController::Instance()->skipped().size(), 3u);
    // Leaves plenty of frames in which a wrap back to level 0 would show up as a fourth
    // OnLevelStart.
    Step(600);
    EXPECT_EQ(Events("OnLevelStart").size(), 3u);
    EXPECT_EQ(IndexOf("OnLevelLoaded"), -1);
    EXPECT_FALSE(GameC::isGameActive);
}

// Marks a level object with a number and counts its Start() calls, so a test can tell which
// template an instance came from and whether it has had its first frame.
class LevelMark : public engine::Component {
  public:
    ENGINE_COMPONENT(LevelMark)
    int id = 0;
    int starts = 0;
    void Start() override { ++starts; }
    // The id is listed so that a copy keeps its template's number; starts is a running count and
    // is left out.
    void Reflect(engine::Fields& f) override { f.Field("id", id); }
};

// The live level instances: every active root object that carries a LevelMark.
std::vector<LevelMark*> LiveLevels(engine::Scene& s) {
    std::vector<LevelMark*> out;
    // Looking at root objects alone keeps the templates out, since they are children of the
    // holder.
    for (engine::GameObject* r : s.rootObjects())
        if (LevelMark* m = r->GetComponent<LevelMark>(); m && r->activeSelf()) out.push_back(m);
    return out;
}

TEST(Providers, TemplateProviderReplacesTheInstanceAndRaisesLoadedInTheSameCall) {
    engine::Log::SetStderr(false);
    engine::ComponentRegistry::Get().Register<LevelMark>("LevelMark");  // the provider copies its templates
    engine::World w;
    engine::Scene* s = w.scenes().CreateScene("main");
    w.scenes().SetActiveScene(s);
    // Templates live under an inactive holder so they never wake.
    engine::GameObject* holder = w.CreateObject("templates", s);
    // The holder is switched off before the templates are created under it, so they are inactive
    // from the beginning.
    holder->SetActive(false);
    engine::GameObject* host = w.CreateObject("host", s);
    auto* provider = host->AddComponent<TemplateLevelsProvider>();
    for (int i = 0; i < 3; ++i) {
        engine::GameObject* t = w.CreateChild("level" + std::to_string(i), holder->transform());
        t->AddComponent<LevelMark>()->id = i;
        provider->levels.emplace_back(t);
    }
    EXPECT_EQ(provider->LevelsCount(), 3);

    // Each raise records which level was current and whether it had already had its first frame.
    std::vector<std::pair<int, int>> raised;
    // The handler reads current(), so the provider has to set the new instance before it raises
    // the event; -1 would stand for no instance or no mark.
    provider->OnLevelLoaded().Add({&raised, nullptr}, [&] {
        const LevelMark* m = provider->current() ? provider->current()->GetComponent<LevelMark>() : nullptr;
        raised.emplace_back(m ? m->id : -1, m ? m->starts : -1);
    });

    provider->LoadLevel(1);
    ASSERT_EQ(raised, (std::vector<std::pair<int, int>>{{1, 0}}));  // in the call, before its first frame
    engine::GameObject* first = provider->current();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, provider->levels[1].get());  // an instance, not the template
    w.Step(1.0f / 60.0f);
    EXPECT_EQ(first->GetComponent<LevelMark>()->starts, 1);

    provider->Reload();
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(raised[1], (std::pair<int, int>{1, 0}));  // a fresh instance of the same template
    EXPECT_NE(provider->current(), first);
    w.Step(1.0f / 60.0f);
    // Counted after a step, so the old instance need not vanish within the Reload() call itself.
    auto live = LiveLevels(*s);
    ASSERT_EQ(live.size(), 1u);  // the old instance is gone
    EXPECT_EQ(live[0]->id, 1);

    provider->LoadLevel(2);
    EXPECT_EQ(raised.back().first, 2);
    w.Step(1.0f / 60.0f);
    ASSERT_EQ(LiveLevels(*s).size(), 1u);
    EXPECT_EQ(LiveLevels(*s)[0]->id, 2);

    // Outside the list: the old instance goes, no new one comes, nothing is raised.
    provider->LoadLevel(3);
    // Four calls so far, LoadLevel(1), Reload(), LoadLevel(2) and LoadLevel(3), of which the last
    // raised nothing.
    EXPECT_EQ(raised.size(), 4u - 1u);
    EXPECT_EQ(provider->current(), nullptr);
    w.Step(1.0f / 60.0f);
    EXPECT_TRUE(LiveLevels(*s).empty());
    // The templates themselves never woke.
    for (const auto& t : provider->levels) EXPECT_EQ(t->GetComponent<LevelMark>()->starts, 0);
    engine::Log::SetStderr(true);
}

// This provider loads nothing itself and accepts numbers the others refuse, such as 12 or -3. Its
// count of 0 fits WrapLevel, which passes a level through unchanged for that count.
TEST(Providers, CustomProviderRaisesLoadedAtOnceForAnyNumber) {
    engine::World w;
    engine::Scene* s = w.scenes().CreateScene("main");
    engine::GameObject* host = w.CreateObject("host", s);
    auto* custom = host->AddComponent<CustomLevelsProvider>();
    int customLoaded = 0;
    custom->OnLevelLoaded().Add({&customLoaded, nullptr}, [&] { ++customLoaded; });
    custom->LoadLevel(12);
    EXPECT_EQ(customLoaded, 1);
    custom->LoadLevel(-3);
    custom->Reload();
    // One raise each for LoadLevel(12), LoadLevel(-3) and Reload(), all without stepping the
    // world.
    EXPECT_EQ(customLoaded, 3);
    EXPECT_EQ(custom->LevelsCount(), 0);
}

}  // namespace
}  // namespace skycrowd
