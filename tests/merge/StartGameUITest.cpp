// The start panel: the price of the next unit, the buy button's state, purchases through the button,
// the fade-out at the start of the run and the return to Preparing at the next level start.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/World.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "game/GameC.h"
#include "merge/MergeManager.h"
#include "merge/StartGameUI.h"
#include "save/SaveLoadSystem.h"
#include "tests/merge/MergeFixture.h"

namespace skycrowd::test {
namespace {

// Drives the start panel through its real buttons and checks button state, panel alpha, the save
// record and the recorded events. A click on buy goes through StartGameUI to the board and the
// save, after which label and fade follow. Tests set coins before StartGame or BootGame, which
// copy the value into the save. Interactable flags change at once while alpha needs stepped
// frames, so most alpha checks come after a wait. E marks an empty cell in the saved board.
constexpr int E = -1;

class StartPanel : public MergeFixture {
  protected:
    GameData& Game() const { return SLS::Data()->Game; }
    // The buy button's fade takes 0.1 s.
    void AfterFade() { Step(7); }
    // Call it after AfterFade: interactable switches at once, but alpha is still on its way to 1
    // or 0.5 until the fade ends.
    void ExpectBuyUsable(bool usable) {
        EXPECT_EQ(buyButton->interactable, usable);
        EXPECT_FLOAT_EQ(buyGroup->alpha, usable ? 1.0f : 0.5f);
    }
};

// The starting unit counts as bought, so the count is 1 and the price is 1 × 10. With 0 coins the
// click is refused and the count stays.
TEST_F(StartPanel, NewSaveShowsThePriceAndAFadedButtonWithoutCoins) {
    StartGame();
    EXPECT_EQ(costText->text(), "10");
    AfterFade();
    ExpectBuyUsable(false);
    EXPECT_FALSE(buyButton->Click());
    EXPECT_EQ(Game().StickmansBought.Value(), 1);
    EXPECT_TRUE(Events("OnBuyUnit").empty());
}

// The price is units bought times the reward of 10. From 35 coins, paying 10 leaves 25 and paying
// 20 leaves 5, which is short of the next price of 30.
TEST_F(StartPanel, EachPurchaseCostsTheNextMultipleOfTheRewardUntilTheCoinsRunOut) {
    coins = 35;
    StartGame();
    AfterFade();
    ExpectBuyUsable(true);
    // This local type hides the fixture's Step method inside the test, so frames are advanced
    // through AfterFade here.
    struct Step {
        int coinsAfter;
        int boughtAfter;
        const char* label;
        bool usable;
    };
    const Step steps[] = {{25, 2, "20", true}, {5, 3, "30", false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        ASSERT_TRUE(buyButton->Click());
        EXPECT_EQ(Game().Coins.Value(), s.coinsAfter);
        EXPECT_EQ(Game().StickmansBought.Value(), s.boughtAfter);
        EXPECT_EQ(costText->text(), s.label);
        AfterFade();
        ExpectBuyUsable(s.usable);
    }
    EXPECT_EQ(Events("OnBuyUnit").size(), 2u);
    EXPECT_EQ(Cells(), (std::vector<int>{0, 0, 0, E, E, E, E, E, E}));
    // Faded: a tap does nothing at all.
    EXPECT_FALSE(buyButton->Click());
    EXPECT_EQ(Game().Coins.Value(), 5);
    EXPECT_EQ(Events("OnBuyUnit").size(), 2u);
}

TEST_F(StartPanel, AFullBoardFadesTheButtonAndAMergeMakesItUsableAtOnce) {
    coins = 1000;
    BootGame();
    // Nine occupied cells leave no free plate, and 1000 coins rule out the price as the reason for
    // the faded button.
    SetCells({0, 0, 1, 2, 3, 1, 2, 3, 4});
    PlayLoadedLevel();
    AfterFade();
    ExpectBuyUsable(false);
    // Plates 0 and 1 both hold level 0, so the merge frees plate 0. The purchase below fills that
    // plate again, and the button fades once more.
    DragToPlate(0, 1);
    EXPECT_TRUE(buyButton->interactable) << "re-checked by the merge itself";
    AfterFade();
    ExpectBuyUsable(true);
    ASSERT_TRUE(buyButton->Click());
    EXPECT_EQ(Cells()[0], 0);
    AfterFade();
    ExpectBuyUsable(false);
}

TEST_F(StartPanel, StartFadesThePanelInFourTenthsAndStartsTheRunAtOnce) {
    coins = 100;
    StartGame();
    AfterFade();
    ASSERT_TRUE(startButton->Click());
    // Checked before any frame is stepped: the run starts with the click, not when the fade ends.
    EXPECT_EQ(Events("OnGameStarted").size(), 1u);
    EXPECT_FALSE(buyButton->interactable);
    EXPECT_FALSE(startButton->interactable);
    // Twelve frames fall inside the fade and twelve more complete it. The button objects stay
    // active until then, though they no longer take clicks.
    Step(12);
    EXPECT_GT(panelGroup->alpha, 0.0f);
    EXPECT_LT(panelGroup->alpha, 1.0f);
    EXPECT_TRUE(startButton->gameObject().activeSelf());
    Step(12);
    EXPECT_FLOAT_EQ(panelGroup->alpha, 0.0f);
    EXPECT_FALSE(startButton->gameObject().activeSelf());
    EXPECT_FALSE(buyButton->gameObject().activeSelf());
    EXPECT_EQ(Events("OnGameStarted").size(), 1u);
}

TEST_F(StartPanel, TheNextLevelStartRestoresThePanelEvenMidFade) {
    struct Case {
        const char* name;
        int framesAfterStart;
    };
    // Ten frames stop inside the fade, and forty go past its end, when the buttons have been
    // deactivated. Each case boots its own game, hence the Shutdown at the end of the loop body.
    for (const Case& c : {Case{"mid-fade", 10}, Case{"hidden", 40}}) {
        SCOPED_TRACE(c.name);
        coins = 100;
        StartGame();
        ASSERT_TRUE(startButton->Click());
        Step(c.framesAfterStart);
        GameC::Instance()->LevelEnd(true);
        GameC::Instance()->NextLevel();
        // At once, before the new level has loaded.
        EXPECT_FLOAT_EQ(panelGroup->alpha, 1.0f);
        EXPECT_TRUE(startButton->interactable);
        EXPECT_TRUE(startButton->gameObject().activeSelf());
        EXPECT_TRUE(buyButton->gameObject().activeSelf());
        EXPECT_FALSE(buyButton->interactable) << "left to the new board";
        PlayLoadedLevel();
        AfterFade();
        // The killed fade never finishes.
        Step(30);
        EXPECT_FLOAT_EQ(panelGroup->alpha, 1.0f);
        EXPECT_TRUE(startButton->gameObject().activeSelf());
        ExpectBuyUsable(true);
        // The level change built a new board, so the panel must have let go of the previous
        // manager and taken this one.
        EXPECT_EQ(StartGameUI::Instance()->currentManager.get(), board.get());
        Shutdown();
    }
}

}  // namespace
}  // namespace skycrowd::test
