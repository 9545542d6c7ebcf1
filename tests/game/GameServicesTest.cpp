// The controller's calls to the services above it, through the interface the game library declares: what
// it asks and when, and a game that runs with none installed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/GameC.h"
#include "game/IGameServices.h"
#include "save/SaveLoadSystem.h"
#include "tests/support/GameFixture.h"

namespace skycrowd {
namespace {

// Records each call, with the controller's own events in between.
class Recorder : public IGameServices {
  public:
    // Interface calls and the controller's events share this one list, so comparing it whole
    // checks their order as well as their presence.
    std::vector<std::string> calls;
    void GameStarted(GameC& game) override {
        calls.push_back("GameStarted");
        // The subscriptions are made inside GameStarted, so the recorder sees only events raised
        // after that call.
        game.OnInitComplite.Add({this, nullptr}, [this] { calls.push_back("OnInitComplite"); });
        game.OnLevelStart.Add(
            {this, nullptr}, [this](int level) { calls.push_back("OnLevelStart " + std::to_string(level)); });
        game.OnLevelEnd.Add({this, nullptr}, [this](bool win) {
            calls.push_back(win ? "OnLevelEnd won" : "OnLevelEnd lost");
        });
    }
    void GameEnded(GameC&) override { calls.push_back("GameEnded"); }
    void LevelStarting() override { calls.push_back("LevelStarting"); }
    void LevelEnding(bool playerWin) override {
        calls.push_back(playerWin ? "LevelEnding won" : "LevelEnding lost");
    }
};

class GameServicesTest : public test::GameFixture {
  protected:
    void TearDown() override {
        GameFixture::TearDown();  // the controller goes first: its last call reaches the recorder
        GameC::SetServices(nullptr);
    }
    // As a member it outlives both steps of TearDown; a recorder local to a test body would be
    // gone before the services pointer is cleared.
    Recorder recorder;
};

TEST_F(GameServicesTest, EachCallComesBeforeTheEventItAnnounces) {
    GameC::SetServices(&recorder);
    Boot();
    Step(1);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"GameStarted"})) << "on the controller's first frame";
    Step(1);
    GameC::Instance()->LevelEnd(true);
    // No Step lies between these calls, so each must report before it returns: NextLevel adds the
    // two entries for level 1, then LevelEnd(false) adds the lost pair.
    GameC::Instance()->NextLevel();
    GameC::Instance()->LevelEnd(false);
    // Dropping the world ends the controller, which produces the final GameEnded, so this has to
    // come before the comparison.
    world.reset();
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"GameStarted", "OnInitComplite", "LevelStarting",
                                                        "OnLevelStart 0", "LevelEnding won", "OnLevelEnd won",
                                                        "LevelStarting", "OnLevelStart 1", "LevelEnding lost",
                                                        "OnLevelEnd lost", "GameEnded"}));
}

TEST_F(GameServicesTest, WithoutServicesTheGamePlaysAndSendsNothing) {
    GameC::SetServices(nullptr);
    Boot();
    ASSERT_TRUE(StepUntil([] { return GameC::isGameActive; }, 20));
    const int coins = SLS::Data()->Game.Coins.Value();
    GameC::Instance()->LevelEnd(true);
    // IndexOf gives -1 for an event that is not in the trace, so a missing OnLevelEnd fails this
    // check too: -1 is not greater than any index.
    EXPECT_GT(IndexOf("OnLevelEnd"), IndexOf("OnLevelStart"));
    EXPECT_EQ(SLS::Data()->Game.Coins.Value(),
              coins + LevelReward(GameC::Instance()->coinRewardPerLevel, 0, true));
    EXPECT_EQ(IndexOf("Analytics"), -1) << "no progression event without the analytics service";
}

}  // namespace
}  // namespace skycrowd
