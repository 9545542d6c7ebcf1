// The tester's level jump: saved level and build index from the typed number, and the refusal of numbers
// that name no level scene.
#include <gtest/gtest.h>

#include <string>

#include "engine/content/Methods.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponents.h"
#include "game/GameC.h"
#include "save/SaveLoadSystem.h"
#include "services/QAConsole.h"
#include "services/RegisterServicesComponents.h"
#include "tests/support/GameFixture.h"

namespace skycrowd {
namespace {

// Wires a QAConsole by hand into a booted game. The raw pointers stay null until Start() runs and
// refer to objects owned by the world, so each test calls Start() first and uses them only while
// that world lives.
class QA : public test::GameFixture {
  protected:
    QAConsole* console = nullptr;
    engine::Button* showButton = nullptr;
    engine::Button* loadButton = nullptr;
    engine::InputField* field = nullptr;
    engine::GameObject* panel = nullptr;

    void SetUp() override {
        GameFixture::SetUp();
        engine::RegisterUiComponents();
        RegisterServicesComponents();
    }

    /// The console in the persistent scene (panel closed), and the first level being played.
    void Start() {
        Boot();
        // The console's references are assigned after AddComponent returns, so creation and wiring
        // share one batch, which ends only when the last reference is set.
        world->BeginBatch();
        engine::GameObject* root = world->CreateObject("QA", world->scenes().GetSceneAt(0));
        showButton = world->CreateChild("Show QA", root->transform())->AddComponent<engine::Button>();
        panel = world->CreateChild("QA panel", root->transform());
        field = world->CreateChild("Level field", panel->transform())->AddComponent<engine::InputField>();
        loadButton = world->CreateChild("Load", panel->transform())->AddComponent<engine::Button>();
        console = root->AddComponent<QAConsole>();
        console->showQAConsoleButton = showButton;
        console->qaPanel = panel;
        console->levelInputField = field;
        console->loadLevelButton = loadButton;
        world->EndBatch();
        // Closing the panel once the batch is over gives the tests a fixed starting point: the
        // first click on the show button has to open it.
        panel->SetActive(false);
        // StepUntil gives up after 2000 frames, about 33 s of game time. A failure here returns
        // from Start() alone, not from the test that called it.
        ASSERT_TRUE(StepUntil([] { return GameC::isGameActive; }));
    }

    // Slot 0 holds the persistent scene, so the level is whatever sits in slot 1. With no second
    // scene the result is -1, which equals no build index.
    int LevelScene() const {
        engine::Scene* s = world->scenes().GetSceneAt(1);
        return s ? s->buildIndex() : -1;
    }
    // A missing label and an empty one both read as "". Start() assigns no statusText, so the
    // refusal cases pass only if the console supplies a label itself.
    std::string Status() const { return console->statusText ? console->statusText->text() : std::string(); }
};

TEST_F(QA, JumpSavesTheNumberLoadsThatBuildIndexAndHidesThePanel) {
    Start();
    ASSERT_EQ(LevelScene(), 1);
    // The trace already holds what Start() produced, so the jump is judged by whether these counts
    // grow, not by their being zero.
    const std::size_t starts = Events("OnLevelStart").size();
    const std::size_t analytics = Events("Analytics").size();

    ASSERT_TRUE(showButton->Click());
    EXPECT_TRUE(panel->activeSelf());
    field->SetText("3");
    ASSERT_TRUE(loadButton->Click());
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(SLS::Data()->Game.Level.Value(), 3);
    // No frame has run since the click, so the raw store must already hold the new level; waiting
    // for the save delay of 1 s would fail here.
    EXPECT_NE(store->GetString(SaveLoadSystem::DataKey).find(R"("Level":{"Value":3})"), std::string::npos);
    Step(3);
    // Still two scenes: level 3 replaced level 1 instead of being loaded beside it.
    EXPECT_EQ(world->scenes().sceneCount(), 2);
    EXPECT_EQ(LevelScene(), 3);
    EXPECT_EQ(Events("OnLevelStart").size(), starts);  // the level flow is bypassed
    EXPECT_EQ(Events("Analytics").size(), analytics);

    // The show button is a toggle: one click opens the panel again and the next closes it.
    ASSERT_TRUE(showButton->Click());
    EXPECT_TRUE(panel->activeSelf());
    ASSERT_TRUE(showButton->Click());
    EXPECT_FALSE(panel->activeSelf());
}

// One typed text and its outcome. A negative `loads` selects the refusal branch of the test;
// accepted values lie between 1 and 3, the fixture's default level count.
struct TypedCase {
    const char* text;
    int loads;  // build index loaded, or -1: refused
};

class QATyped : public QA, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(QATyped, OnlyNumbersOfLevelScenesAreLoaded) {
    const TypedCase& c = GetParam();
    Start();
    showButton->Click();
    field->SetText(c.text);
    loadButton->Click();
    Step(3);
    if (c.loads < 0) {
        EXPECT_TRUE(panel->activeSelf()) << "stays open to show why";
        EXPECT_FALSE(Status().empty());
        // 0 is the level of a fresh save, so a refused number must not reach the saved data
        // either.
        EXPECT_EQ(SLS::Data()->Game.Level.Value(), 0);
        EXPECT_EQ(world->scenes().sceneCount(), 2);
        EXPECT_EQ(LevelScene(), 1);
        // Guards the persistent scene: typing "0" must not replace or reload the scene that holds
        // the console.
        EXPECT_EQ(world->scenes().GetSceneAt(0)->buildIndex(), 0);
        // A valid number afterwards still works and clears the message.
        field->SetText("2");
        // The panel was left open by the refusal, so the load button is pressed again without
        // going through the show button.
        loadButton->Click();
        Step(3);
        EXPECT_EQ(LevelScene(), 2);
        EXPECT_TRUE(Status().empty());
    } else {
        EXPECT_FALSE(panel->activeSelf());
        EXPECT_EQ(SLS::Data()->Game.Level.Value(), c.loads);
        EXPECT_EQ(LevelScene(), c.loads);
        EXPECT_TRUE(Status().empty());
    }
    EXPECT_EQ(world->scenes().sceneCount(), 2);
}

// The build list has indices 0 to 3, so "4" is one past the end and "0" is the persistent scene.
// Blanks around the number and a single plus are accepted, as in " +2 ".
INSTANTIATE_TEST_SUITE_P(Cases, QATyped,
                         ::testing::Values(TypedCase{"3", 3}, TypedCase{" +2 ", 2}, TypedCase{"\t1\n", 1},
                                           TypedCase{"4", -1}, TypedCase{"0", -1}, TypedCase{"abc", -1},
                                           TypedCase{"", -1}, TypedCase{"-1", -1}, TypedCase{"2x", -1},
                                           TypedCase{"+-2", -1}, TypedCase{"99999999999", -1}));

// 0 doubles as the failure result. The whole text must be a number: "1.5" gives 0, not 1, and a
// blank between sign and digit fails too. 2147483648 is one above the largest 32-bit int and gives
// 0 instead of wrapping round.
TEST(QAConsoleParse, DecimalWithBlanksAndOneSignElseZero) {
    const std::pair<const char*, int> cases[] = {{"12", 12}, {"  -7 ", -7}, {"+5", 5},
                                                 {"", 0},    {"1.5", 0},    {"--1", 0},
                                                 {"+ 1", 0}, {"0x1", 0},    {"2147483648", 0}};
    for (auto [text, value] : cases) EXPECT_EQ(QAConsole::ParseLevel(text), value) << '"' << text << '"';
}

// A plain TEST without the QA fixture, so it registers the components itself; the lookup goes by
// class and method name and needs no world.
TEST(QAConsoleRegistration, ButtonsCanBeBoundInScenes) {
    RegisterServicesComponents();
    EXPECT_TRUE(engine::Methods::Has("QAConsole", "OpenConsole"));
    EXPECT_TRUE(engine::Methods::Has("QAConsole", "LoadLevel"));
}

}  // namespace
}  // namespace skycrowd
