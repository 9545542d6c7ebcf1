// One action, one write: a session of purchases, merges, moves, swaps and drops on the board, with pauses
// long and short against the save's cool-down, and every document written on the way holds a state between
// two actions, never one in the middle of one.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "merge/MergeManager.h"
#include "save/SaveLoadSystem.h"
#include "tests/merge/MergeFixture.h"
#include "tests/support/BoardSession.h"

namespace skycrowd::test {
namespace {

constexpr int E = -1;

struct BoardAction {
    const char* name;
    enum Kind { Buy, Drop, DropOffBoard } kind;
    int from = 0;
    int to = 0;
    int framesAfter = 0;  // a pause over a second lets the cool-down run out, so the next write is at once
    std::vector<int> after;
};

// Prices at a reward of 10: 10, 20, 30, 40, 50.
const BoardAction kSession[] = {
    {"buy the 2nd unit", BoardAction::Buy, 0, 0, 70, {0, 0, E, E, E, E, E, E, E}},
    {"buy the 3rd unit at once", BoardAction::Buy, 0, 0, 1, {0, 0, 0, E, E, E, E, E, E}},
    {"buy the 4th unit", BoardAction::Buy, 0, 0, 30, {0, 0, 0, 0, E, E, E, E, E}},
    {"merge 0 onto 1", BoardAction::Drop, 0, 1, 70, {E, 1, 0, 0, E, E, E, E, E}},
    {"merge 2 onto 3", BoardAction::Drop, 2, 3, 5, {E, 1, E, 1, E, E, E, E, E}},
    {"merge 1 onto 3", BoardAction::Drop, 1, 3, 61, {E, E, E, 2, E, E, E, E, E}},
    {"move 3 to the empty 8", BoardAction::Drop, 3, 8, 90, {E, E, E, E, E, E, E, E, 2}},
    {"buy the 5th unit", BoardAction::Buy, 0, 0, 2, {0, E, E, E, E, E, E, E, 2}},
    {"swap 0 and 8", BoardAction::Drop, 0, 8, 75, {2, E, E, E, E, E, E, E, 0}},
    {"drop 8 off the board", BoardAction::DropOffBoard, 8, 0, 3, {2, E, E, E, E, E, E, E, 0}},
    {"drop 0 on its own plate", BoardAction::Drop, 0, 0, 70, {2, E, E, E, E, E, E, E, 0}},
    {"buy the 6th unit", BoardAction::Buy, 0, 0, 80, {2, 0, E, E, E, E, E, E, 0}},
    {"merge 1 onto 8", BoardAction::Drop, 1, 8, 1, {2, E, E, E, E, E, E, E, 1}},
    {"move 0 to 4", BoardAction::Drop, 0, 4, 64, {E, E, E, E, 2, E, E, E, 1}},
    {"swap 4 and 8", BoardAction::Drop, 4, 8, 20, {E, E, E, E, 1, E, E, E, 2}},
};

using BoardSaves = MergeFixture;

TEST_F(BoardSaves, EveryDocumentWrittenInASessionHoldsAStateBetweenTwoActions) {
    coins = 300;
    StartGame();
    Settle();
    const BoardSessionStart start = StartOf(*SLS::Data(), reward);
    ASSERT_EQ(start.worth, 1);
    const std::size_t firstLine = trace.size();
    // The record after every action: the states the store may hold.
    std::set<std::string> between{SLS::Data()->ToJson()};
    for (const BoardAction& a : kSession) {
        SCOPED_TRACE(a.name);
        switch (a.kind) {
            case BoardAction::Buy:
                ASSERT_TRUE(buyButton->Click());
                break;
            case BoardAction::Drop:
                DragToPlate(a.from, a.to);
                break;
            case BoardAction::DropOffBoard:
                Drag(a.from, Screen(kBoard + engine::Vec3(4.4f, 0.0f, 5.0f)));
                break;
        }
        ASSERT_EQ(BoardLevels(), a.after);
        ASSERT_EQ(Cells(), a.after);
        between.insert(SLS::Data()->ToJson());
        Step(a.framesAfter);
    }
    Step(90);  // the last cool-down ends
    ASSERT_FALSE(SaveLoadSystem::Instance()->pendingSave());
    EXPECT_EQ(store->GetString("Data"), SLS::Data()->ToJson());

    int writes = 0;
    for (std::size_t i = firstLine; i < trace.size(); ++i) {
        if (trace[i]["event"] != "SaveWrite") continue;
        ++writes;
        const std::string doc = trace[i]["doc"];
        const std::string where = "the write at frame " + trace[i]["frame"].dump() + ":\n" + doc;
        EXPECT_TRUE(between.count(doc)) << where << "\nis no state between two actions";
        EXPECT_EQ(BoardSessionFault(doc, start), "") << where;
    }
    EXPECT_GT(writes, 0);
    // Bought 5 units for 10 + 20 + 30 + 40 + 50.
    EXPECT_EQ(BoardSessionFault(store->GetString("Data"), start), "");
    EXPECT_EQ(SLS::Data()->Game.Coins.Value(), 300 - 150);
}

// The checker itself: a document from the middle of each kind of action is told apart.
TEST(BoardSession, AHalfDoneActionIsFound) {
    const BoardSessionStart start{0, 100, 1, 1, 10};
    struct Case {
        const char* name;
        int coins;
        int bought;
        std::vector<int> cells;
        bool consistent;
    };
    const Case cases[] = {
        {"the start", 100, 1, {0, E, E, E, E, E, E, E, E}, true},
        {"a whole purchase", 90, 2, {0, 0, E, E, E, E, E, E, E}, true},
        {"a whole merge", 90, 2, {E, 1, E, E, E, E, E, E, E}, true},
        {"coins paid, nothing else", 90, 1, {0, E, E, E, E, E, E, E, E}, false},
        {"coins paid and counted, the unit not on the board", 90, 2, {0, E, E, E, E, E, E, E, E}, false},
        {"a merge with the dragged unit still on its plate", 90, 2, {0, 1, E, E, E, E, E, E, E}, false},
        {"a move with the unit lifted", 90, 2, {0, E, E, E, E, E, E, E, E}, false},
        {"a swap with one unit on both plates", 90, 2, {1, 1, E, E, E, E, E, E, E}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveLoadData d;
        d.Game.Coins.Load(c.coins);
        d.Game.StickmansBought.Load(c.bought);
        for (std::size_t i = 0; i < 9; ++i) d.MergeData.SkinsIndexes[i]->Load(c.cells[i]);
        EXPECT_EQ(BoardSessionFault(d.ToJson(), start).empty(), c.consistent)
            << BoardSessionFault(d.ToJson(), start);
    }
}

}  // namespace
}  // namespace skycrowd::test
