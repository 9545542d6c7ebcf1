// The merge tutorial: shown on level 1 only and once, an ordinary purchase ends its first step, the board
// ignores the pointer while it runs, and a restart after the purchase resumes it at its second step.
#include <gtest/gtest.h>

#include <vector>

#include "engine/content/Methods.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "game/GameC.h"
#include "merge/MergeManager.h"
#include "merge/MergeTutorial.h"
#include "save/SaveLoadSystem.h"
#include "tests/merge/MergeFixture.h"

namespace skycrowd::test {
namespace {

constexpr int E = -1;

class MergeTutorialFlow : public MergeFixture {
  protected:
    GameData& Game() const { return SLS::Data()->Game; }
    void StartOnLevel(int level) {
        BootGame();
        Game().Level.Value(level);
        PlayLoadedLevel();
        Step(5);
    }
    void Restart() {
        RestartGame();
        Step(5);
    }
    bool InTutorial() const { return GameC::Instance()->InMergeTutorial; }
    bool Dimmed() const { return blackBG->activeSelf(); }
    bool Explaining() const { return tutorialObjects->activeSelf(); }
    // A drag that moves the unit on plate 0 when the board listens.
    bool DragMoves() {
        const std::vector<int> before = BoardLevels();
        const int to = UnitOn(4) ? 5 : 4;
        DragToPlate(0, to);
        Settle();
        return BoardLevels() != before;
    }
};

TEST_F(MergeTutorialFlow, LevelZeroNeverShowsIt) {
    coins = 100;
    StartOnLevel(0);
    Step(10);
    EXPECT_FALSE(InTutorial());
    EXPECT_FALSE(Dimmed());
    EXPECT_TRUE(DragMoves());
}

TEST_F(MergeTutorialFlow, LevelOneShowsItOnceWithAnOrdinaryPurchaseAndTheBoardDeaf) {
    saveDelay = 0.0f;
    coins = 100;
    StartOnLevel(1);
    EXPECT_TRUE(InTutorial());
    EXPECT_TRUE(Dimmed());
    EXPECT_TRUE(buttonCanvas->gameObject().activeSelf());
    EXPECT_TRUE(buttonCanvas->overrideSorting);
    EXPECT_TRUE(tutorial->WaitForMerge);
    EXPECT_FALSE(Explaining());
    EXPECT_FALSE(DragMoves());
    EXPECT_FALSE(Board().dragPeople);

    ASSERT_TRUE(buyButton->Click());
    EXPECT_EQ(Game().Coins.Value(), 90);
    EXPECT_EQ(Game().StickmansBought.Value(), 2);
    EXPECT_EQ(Cells(), (std::vector<int>{0, 0, E, E, E, E, E, E, E}));
    Step(2);
    EXPECT_FALSE(buttonCanvas->overrideSorting);
    EXPECT_TRUE(Game().SecondStickmanBought.Value());
    EXPECT_FALSE(Game().TutorialShown.Value());
    EXPECT_TRUE(Explaining());
    EXPECT_TRUE(InTutorial());
    EXPECT_FALSE(DragMoves());

    ASSERT_TRUE(engine::Methods::Invoke(*tutorial, "CompleteTutorial"));
    Step(2);
    EXPECT_FALSE(Explaining());
    EXPECT_FALSE(Dimmed());
    EXPECT_TRUE(Game().TutorialShown.Value());
    EXPECT_FALSE(tutorial->gameObject().activeSelf());
    EXPECT_FALSE(InTutorial());
    EXPECT_TRUE(DragMoves());

    // Level 1 again: nothing.
    GameC::Instance()->RestartLevel();
    PlayLoadedLevel();
    Step(10);
    EXPECT_FALSE(InTutorial());
    EXPECT_FALSE(Dimmed());
    Restart();
    EXPECT_FALSE(InTutorial());
    EXPECT_FALSE(Dimmed());
}

TEST_F(MergeTutorialFlow, ARestartAfterThePurchaseResumesWithoutWaiting) {
    saveDelay = 0.0f;
    coins = 100;
    StartOnLevel(1);
    ASSERT_TRUE(buyButton->Click());
    Step(2);
    ASSERT_TRUE(Explaining());

    Restart();
    EXPECT_TRUE(InTutorial());
    EXPECT_TRUE(Dimmed());
    EXPECT_TRUE(Explaining()) << "no second purchase needed";
    EXPECT_FALSE(buttonCanvas->overrideSorting);
    EXPECT_EQ(Game().StickmansBought.Value(), 2);
    EXPECT_FALSE(DragMoves());
    tutorial->CompleteTutorial();
    Step(2);
    EXPECT_FALSE(InTutorial());
    EXPECT_TRUE(Game().TutorialShown.Value());
}

// The purchase the tutorial waits for is stored whole with the step it ends, in the one write made at the
// tap: a game that dies right after it resumes at the explanation with the unit paid, counted and on the board.
TEST_F(MergeTutorialFlow, ThePurchaseAndTheStepItEndsAreOneWriteThatARestartResumesFrom) {
    coins = 100;
    StartOnLevel(1);
    Step(150);  // quiet (the level's start was written at the last cool-down's end): written at once
    const std::size_t before = Events("SaveWrite").size();
    ASSERT_TRUE(buyButton->Click());
    const auto writes = Events("SaveWrite");
    ASSERT_EQ(writes.size(), before + 1);
    SaveLoadData written;
    ASSERT_TRUE(written.FromJson(writes.back()["doc"]).ok);
    EXPECT_EQ(written.Game.Coins.Value(), 90);
    EXPECT_EQ(written.Game.StickmansBought.Value(), 2);
    EXPECT_EQ(written.MergeData.SkinsIndexes[1]->Value(), 0);
    EXPECT_TRUE(written.Game.SecondStickmanBought.Value());

    Restart();  // no cool-down's end, no flush: as after a kill
    EXPECT_TRUE(InTutorial());
    EXPECT_TRUE(Explaining()) << "no second purchase needed";
    EXPECT_EQ(Game().Coins.Value(), 90);
    EXPECT_EQ(Cells(), (std::vector<int>{0, 0, E, E, E, E, E, E, E}));
}

TEST_F(MergeTutorialFlow, ARestartBeforeThePurchaseWaitsForItAgain) {
    saveDelay = 0.0f;
    coins = 100;
    StartOnLevel(1);
    ASSERT_TRUE(InTutorial());
    Restart();
    EXPECT_TRUE(InTutorial());
    EXPECT_TRUE(tutorial->WaitForMerge);
    EXPECT_FALSE(Explaining());
}

// A record that makes the purchase impossible (too few coins, a full board) must not leave the player
// waiting for it: the tutorial goes straight on to its explanation.
TEST_F(MergeTutorialFlow, NoWaitForAPurchaseThatCannotBeMade) {
    saveDelay = 0.0f;
    coins = 0;
    StartOnLevel(1);
    EXPECT_TRUE(InTutorial());
    EXPECT_TRUE(Explaining()) << "waiting for a purchase at 0 coins";
    EXPECT_TRUE(Game().SecondStickmanBought.Value());
    EXPECT_EQ(Game().Coins.Value(), 0);
    tutorial->CompleteTutorial();
    Step(2);
    EXPECT_FALSE(InTutorial());
    EXPECT_TRUE(Game().TutorialShown.Value());
}

TEST_F(MergeTutorialFlow, EnoughCoinsAndAFreePlateStillWaitForThePurchase) {
    saveDelay = 0.0f;
    coins = 10;  // the price of the first unit
    StartOnLevel(1);
    Step(30);
    EXPECT_TRUE(tutorial->WaitForMerge);
    EXPECT_FALSE(Explaining());
}

}  // namespace
}  // namespace skycrowd::test
