// The merge board: restoring from the save record, drags (move, swap, merge, glide back), the held unit,
// purchases, the merge effect, and saves that do not hold nine cells or hold unknown levels.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "crowd/Stickman.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "game/GameC.h"
#include "merge/MergeManager.h"
#include "merge/MergePlate.h"
#include "merge/StickmanMergeController.h"
#include "save/SaveLoadSystem.h"
#include "tests/merge/MergeFixture.h"

namespace skycrowd::test {
namespace {

using engine::Vec3;
// Plays the merge board with pointer presses, drags and purchases, and compares the plates, the
// save record and the unit objects in the level. Boards are written as lists of levels indexed by
// plate, 0 to 8, in the same form as the record. A test stores such a list, loads the level so
// that the board restores it, acts, waits for glides to settle and reads both sides back.
// Restoring only reads the record; drops, merges and purchases change it.
constexpr int E = -1;  // an empty cell

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

class MergeBoard : public MergeFixture {
  protected:
    // The cells must be stored after the boot and before the level loads, because the board is
    // filled from the record at that point. The list may have any length.
    void StartWith(const std::vector<int>& cells) {
        BootGame();
        SetCells(cells);
        PlayLoadedLevel();
    }
    // Every unit stands on its plate, and the record mirrors the board.
    void ExpectSettled() {
        for (int i = 0; i < 9; ++i)
            if (StickmanMergeController* unit = UnitOn(i))
                ExpectNear(unit->transform().position(), Plate(i).StandPosition(), 1e-4f,
                           "unit on plate " + std::to_string(i));
        // Holds only for records of exactly nine cells, so the tests with shorter or longer saves
        // compare the cells themselves.
        EXPECT_EQ(Cells(), BoardLevels());
        EXPECT_TRUE(Events("OnGameStarted").empty()) << "a board press reached the start button";
    }
};

TEST_F(MergeBoard, NewSaveStartsWithOneLevelZeroUnitOnTheFirstPlateInTheLevelScene) {
    StartGame();
    EXPECT_EQ(BoardLevels(), (std::vector<int>{0, E, E, E, E, E, E, E, E}));
    EXPECT_EQ(Cells(), BoardLevels());
    StickmanMergeController* unit = UnitOn(0);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->gameObject().scene(), Board().gameObject().scene());
    ExpectNear(unit->transform().position(), Plate(0).transform().position() + Vec3(0, 0.5f, 0), 1e-4f,
               "unit");
    // The copy's stickman is its own, not the template's.
    ASSERT_TRUE(unit->stickman);
    // A copy still pointing at the template's stickman would hand the crowd a unit that is not on
    // the board.
    EXPECT_EQ(&unit->stickman->gameObject(), &unit->gameObject());
}

TEST_F(MergeBoard, RestoredFromTheSaveRecordAfterEveryKindOfLevelChange) {
    const std::vector<int> cells{E, 2, E, 0, 4, E, E, 1, E};
    StartWith(cells);
    EXPECT_EQ(BoardLevels(), cells);
    for (int i = 0; i < 9; ++i)
        if (StickmanMergeController* unit = UnitOn(i)) {
            EXPECT_EQ(unit->transform().rotation(), Plate(i).transform().rotation());
            // The level is also the index of the prototype, whose scale the restored unit has to
            // keep.
            EXPECT_EQ(unit->transform().localScale(),
                      prototypes[std::size_t(unit->Index)]->transform().localScale());
        }
    // The crowd gets the units in plate order; the board keeps them and the record is untouched.
    const std::vector<engine::Ref<Stickman>> units = Board().GetUnits();
    ASSERT_EQ(units.size(), 4u);
    // The plates that hold a unit in the list above; the k-th unit returned must come from the
    // k-th of them.
    const int occupied[] = {1, 3, 4, 7};
    for (std::size_t k = 0; k < units.size(); ++k) EXPECT_EQ(units[k], UnitOn(occupied[k])->stickman);
    EXPECT_EQ(BoardLevels(), cells);
    EXPECT_EQ(Cells(), cells);

    struct Change {
        const char* name;
        void (*end)(GameC&);
    };
    // Three ways of leaving a level. Each must bring the same board back from the record, whether
    // the run was lost, won or broken off.
    const Change changes[] = {
        {"lost and restarted",
         [](GameC& g) {
             g.LevelEnd(false);
             g.RestartLevel();
         }},
        {"won and next level",
         [](GameC& g) {
             g.LevelEnd(true);
             g.NextLevel();
         }},
        {"next level mid-run", [](GameC& g) { g.NextLevel(); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // Taken before the level goes, so it can show afterwards that the unit was destroyed and
        // not carried over.
        const engine::Ref<StickmanMergeController> old = UnitOn(1);
        change.end(*GameC::Instance());
        PlayLoadedLevel();
        EXPECT_FALSE(old) << "the old level's units go with its scene";
        EXPECT_EQ(BoardLevels(), cells);
        // Four again, so restoring neither doubles the units nor leaves old ones behind.
        EXPECT_EQ(UnitsInLevel(), 4);
    }
}

// One drag: the stored board, the plates it goes from and to, and the board expected afterwards.
// The starting plate must hold a unit. A case with sameObjects false expects a single unit left in
// the level, so its board may hold only the two that merge.
struct DropCase {
    const char* name;
    std::vector<int> cells;
    int from;
    int to;  // a plate, or -1 for a point over no plate
    std::vector<int> after;
    bool sameObjects;  // the units keep their objects (no merge)
};

// Found by the test library when it prints a parameter, so a failure shows the case's name.
void PrintTo(const DropCase& c, std::ostream* os) {
    *os << c.name;
}

class MergeDrops : public MergeBoard, public ::testing::WithParamInterface<DropCase> {};

TEST_P(MergeDrops, EndAsTheRulesSayAndTheRecordFollows) {
    const DropCase& c = GetParam();
    StartWith(c.cells);
    const engine::Ref<StickmanMergeController> held = UnitOn(c.from);
    // Null for a free plate or a drop over nothing; for a drop on its own plate it is the held
    // unit itself.
    const engine::Ref<StickmanMergeController> target = c.to >= 0 ? UnitOn(c.to) : nullptr;
    // Off the plates but on the drag surface, inside the view.
    const engine::Vec2 drop = c.to >= 0 ? PlateScreen(c.to) : Screen(kBoard + Vec3(4.4f, 0.0f, 5.0f));
    Drag(c.from, drop);
    // The hold ends with the release itself, before the glide has finished.
    EXPECT_FALSE(Board().dragPeople);
    Settle();
    EXPECT_EQ(BoardLevels(), c.after);
    ExpectSettled();
    if (c.sameObjects) {
        // A release over no plate must bring the unit back to where it came from.
        const int heldAt = c.to >= 0 ? c.to : c.from;
        EXPECT_EQ(UnitOn(heldAt), held.get());
        // Only a swap sends the other unit to the starting plate; on its own plate the held unit
        // is the target and nothing changes places.
        if (target && c.to != c.from) {
            EXPECT_EQ(UnitOn(c.from), target.get());
        }
    } else {
        // A merge replaces both units with a new one a level higher: 1 and 1 leave a single unit
        // of level 2.
        EXPECT_FALSE(held);
        EXPECT_FALSE(target);
        EXPECT_EQ(UnitsInLevel(), 1);
    }
}

// Level 4 is the highest: two units of level 3 still merge, two of level 4 swap. That swap leaves
// the levels looking the same, so only the check on the objects tells it from a drop that did
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeDrops,
    ::testing::Values(
        DropCase{"MoveToFreePlate", {0, E, E, E, E, E, E, E, E}, 0, 4, {E, E, E, E, 0, E, E, E, E}, true},
        DropCase{"DropOnOwnPlate", {E, E, 3, E, E, E, E, E, E}, 2, 2, {E, E, 3, E, E, E, E, E, E}, true},
        DropCase{"SwapDifferentLevels", {0, 1, E, E, E, E, E, E, E}, 0, 1, {1, 0, E, E, E, E, E, E, E}, true},
        DropCase{"MergeSameLevel", {1, E, E, E, 1, E, E, E, E}, 0, 4, {E, E, E, E, 2, E, E, E, E}, false},
        DropCase{"MergeIntoTopLevel", {E, 3, E, E, E, E, E, 3, E}, 7, 1, {E, 4, E, E, E, E, E, E, E}, false},
        DropCase{
            "TopLevelSwapsInstead", {4, 4, E, E, E, E, E, E, E}, 0, 1, {4, 4, E, E, E, E, E, E, E}, true},
        DropCase{"ReleaseOverNothingGlidesBack",
                 {E, E, E, 2, E, E, E, E, E},
                 3,
                 -1,
                 {E, E, E, 2, E, E, E, E, E},
                 true}),
    [](const ::testing::TestParamInfo<DropCase>& param) { return std::string(param.param.name); });

TEST_F(MergeBoard, ADroppedUnitGlidesToItsPlateInATenthOfASecond) {
    StartWith({0, E, E, E, E, E, E, E, E});
    Press(PlateScreen(0));
    MoveTo(PlateScreen(8));
    // Ten held frames draw the unit away from its plate, so the glide starts from a point between
    // the two plates.
    Step(10);
    StickmanMergeController* unit = UnitOn(0);
    const Vec3 from = unit->transform().position();
    ReleaseAt(PlateScreen(8));
    // The release frame sets the start; each later frame covers dt / 0.1 of the way.
    const Vec3 end = Plate(8).StandPosition();
    Step();
    ExpectNear(unit->transform().position(), from + (end - from) * (1.0f / 6.0f), 1e-3f, "one frame in");
    // With the first frame these make six, each a sixth of the way, which completes the 0.1 s.
    Step(5);
    ExpectNear(unit->transform().position(), end, 1e-4f, "after 0.1 s");
    EXPECT_EQ(Cells()[8], 0);
    EXPECT_EQ(Cells()[0], E);
}

TEST_F(MergeBoard, APressOnAnEmptyPlateStartsNoDrag) {
    StartWith({0, E, E, E, E, E, E, E, E});
    const Vec3 before = UnitOn(0)->transform().position();
    Press(PlateScreen(5));
    EXPECT_FALSE(Board().dragPeople);
    // The pointer now passes over an occupied plate with the button still down; a drag may begin
    // only with the press, so that unit must stay.
    MoveTo(PlateScreen(0));
    Step(10);
    ReleaseAt(PlateScreen(0));
    Settle();
    EXPECT_EQ(BoardLevels(), (std::vector<int>{0, E, E, E, E, E, E, E, E}));
    // Compared exactly, since the unit must not have moved at all.
    EXPECT_EQ(UnitOn(0)->transform().position(), before);
    EXPECT_EQ(Cells(), BoardLevels());
}

TEST_F(MergeBoard, TheHeldUnitFollowsThePointerInsideTheRectangleAtPeopleUpCoef) {
    StartWith({E, E, E, E, 1, E, E, E, E});
    StickmanMergeController* unit = UnitOn(4);
    Press(PlateScreen(4));
    EXPECT_EQ(Board().dragPeople.get(), unit);
    EXPECT_EQ(Board().startPlate.get(), &Plate(4));
    // Far outside the rectangle of half-sizes (3, 3) around the board.
    const Vec3 start = unit->transform().position();
    // The pointer's offsets of 4.6 and 7.5 are both cut to 3, and the height is fixed at 1.5 above
    // the board whatever the pointer hits.
    const Vec3 target = kBoard + Vec3(3.0f, 1.5f, 3.0f);
    MoveTo(Screen(kBoard + Vec3(4.6f, -0.45f, 7.5f)));
    // Each frame covers 0.05 of the distance still left, so the unit slows down as it gets near.
    const float k = (1.0f / 60.0f) * 3.0f;
    ExpectNear(unit->transform().position(), start + (target - start) * k, 1e-3f, "first held frame");
    // After 240 frames about 0.95 to the power of 240 of the distance is left, some five
    // millionths, well inside the tolerance.
    Step(240);
    ExpectNear(unit->transform().position(), target, 1e-3f, "clamped");
    // Inside the rectangle the pointer's point on the drag surface is the target.
    MoveTo(Screen(kBoard + Vec3(-1.0f, -0.45f, 0.5f)));
    Step(240);
    ExpectNear(unit->transform().position(), kBoard + Vec3(-1.0f, 1.5f, 0.5f), 2e-2f, "inside");
    // While the drag surface is not under the pointer the unit stays put.
    const Vec3 here = unit->transform().position();
    // An empty mask matches no layer, so the pointer's ray finds no drag surface.
    Board().holdMask.value = 0;
    MoveTo(Screen(kBoard + Vec3(2.0f, -0.45f, 2.0f)));
    Step(10);
    EXPECT_EQ(unit->transform().position(), here);
    // Held all along: the plate keeps the unit and the record is unchanged.
    EXPECT_EQ(UnitOn(4), unit);
    EXPECT_EQ(Cells()[4], 1);
}

TEST_F(MergeBoard, BuyingFillsTheFirstFreePlateAndWithNinePlatesTakenAddsNothingButStillRaisesOnBuyUnit) {
    StartWith({0, 1, E, 2, E, E, E, E, E});
    // Counts all purchase events recorded so far, so the later figures are totals.
    const auto bought = [this] { return Events("OnBuyUnit").size(); };
    Board().BuyUnit();
    EXPECT_EQ(BoardLevels(), (std::vector<int>{0, 1, 0, 2, E, E, E, E, E}));
    ExpectSettled();
    EXPECT_EQ(bought(), 1u);
    // Five more purchases skip the taken plate 3 and fill plates 4 to 8, which makes the board
    // full after six.
    for (int i = 0; i < 5; ++i) Board().BuyUnit();
    EXPECT_EQ(BoardLevels(), (std::vector<int>{0, 1, 0, 2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(UnitsInLevel(), 9);
    Board().BuyUnit();
    Step();
    EXPECT_EQ(UnitsInLevel(), 9);
    EXPECT_EQ(BoardLevels(), (std::vector<int>{0, 1, 0, 2, 0, 0, 0, 0, 0}));
    // One, then five, then the one that found no room: seven events for six new units.
    EXPECT_EQ(bought(), 7u);
}

TEST_F(MergeBoard, TheFirstMergeCreatesTheEffectAndLaterMergesReplayIt) {
    // Four units of the lowest level allow two separate merges, one to create the effect and one
    // to replay it.
    StartWith({0, 0, 0, 0, E, E, E, E, E});
    DragToPlate(0, 1);
    engine::ParticleEffect* effect = Board().mergeParticle.get();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->transform().parent(), &Board().transform());
    ExpectNear(effect->transform().position(), UnitOn(1)->transform().position(), 1e-4f, "first effect");
    ExpectNear(effect->transform().eulerAngles(), Vec3(270.0f, 0.0f, 0.0f), 1e-2f, "rotation");
    EXPECT_TRUE(effect->isPlaying());
    EXPECT_EQ(effect->playCount(), 1);
    DragToPlate(3, 2);
    // The same pointer and a play count of 2 show that the effect was moved and played again, not
    // created anew.
    EXPECT_EQ(Board().mergeParticle.get(), effect);
    EXPECT_EQ(effect->playCount(), 2);
    ExpectNear(effect->transform().position(), UnitOn(2)->transform().position(), 1e-4f, "second effect");
    EXPECT_EQ(Events("OnMergedUnit").size(), 2u);
    EXPECT_EQ(BoardLevels(), (std::vector<int>{E, 1, 1, E, E, E, E, E, E}));
}

TEST_F(MergeBoard, ASaveWithFewerCellsReadsTheMissingOnesAsEmptyAndGrowsWhenTheyAreUsed) {
    // Without a delay the changes are stored before the restart below reads them back.
    saveDelay = 0.0f;
    StartWith({1, E, 0, E, 2});
    EXPECT_EQ(BoardLevels(), (std::vector<int>{1, E, 0, E, 2, E, E, E, E}));
    EXPECT_EQ(Cells().size(), 5u) << "restoring writes nothing";
    DragToPlate(0, 7);
    Settle();
    // The record grows only as far as the plate used: cell 7 makes it eight long, cells 5 and 6
    // are filled as empty, and plate 8 still has no cell.
    EXPECT_EQ(Cells(), (std::vector<int>{E, E, 0, E, 2, E, E, 1}));
    Board().BuyUnit();
    // The drag freed plate 0, so the purchase goes there and the length stays at eight.
    EXPECT_EQ(Cells(), (std::vector<int>{0, E, 0, E, 2, E, E, 1}));
    RestartGame();
    EXPECT_EQ(BoardLevels(), (std::vector<int>{0, E, 0, E, 2, E, E, 1, E}));
}

TEST_F(MergeBoard, ASaveWithExtraCellsKeepsThemUntouched) {
    saveDelay = 0.0f;
    StartWith({0, E, E, E, E, E, E, E, E, 3, 7, E});
    EXPECT_EQ(BoardLevels(), (std::vector<int>{0, E, E, E, E, E, E, E, E}));
    DragToPlate(0, 8);
    Board().BuyUnit();
    Settle();
    // The drag writes cells 0 and 8 and the purchase refills cell 0; the three cells past the
    // board come through as they were.
    EXPECT_EQ(Cells(), (std::vector<int>{0, E, E, E, E, E, E, E, 0, 3, 7, E}));
    RestartGame();
    EXPECT_EQ(Cells(), (std::vector<int>{0, E, E, E, E, E, E, E, 0, 3, 7, E}));
    // The stored 3 and 7 lie beyond the last plate and create no units.
    EXPECT_EQ(UnitsInLevel(), 2);
}

TEST_F(MergeBoard, AStoredLevelAboveTheHighestRestoresTheHighestWithAWarning) {
    StartWith({E, E, E, 9, E, E, E, E, E});
    ASSERT_NE(UnitOn(3), nullptr);
    // The levels run from 0 to 4, so a stored 9 is restored as 4.
    EXPECT_EQ(UnitOn(3)->Index, 4);
    EXPECT_EQ(UnitOn(3)->transform().localScale(), prototypes[4]->transform().localScale());
    EXPECT_TRUE(LoggedContaining("stored merge level 9"));
    EXPECT_EQ(Cells()[3], 9) << "restoring writes nothing";
    // It behaves as a top-level unit from then on.
    Board().BuyUnit();
    // Plate 0 holds the unit just bought, at level 0, so this drop is a swap and not a merge. It
    // also rewrites both cells, which replaces the stored 9 and makes the record match the board
    // again.
    DragToPlate(3, 0);
    Settle();
    EXPECT_EQ(BoardLevels(), (std::vector<int>{4, E, E, 0, E, E, E, E, E}));
    ExpectSettled();
}

}  // namespace
}  // namespace skycrowd::test
