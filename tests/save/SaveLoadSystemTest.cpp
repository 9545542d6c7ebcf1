#include <gtest/gtest.h>

#include <optional>

#include "engine/platform/KeyValueStore.h"
#include "engine/platform/Platform.h"
#include "save/SaveLoadSystem.h"
#include "tests/support/GameFixture.h"

namespace skycrowd {
namespace {

using SaveLoadSystemTest = test::GameFixture;

int Writes(const test::GameFixture& f) { return int(f.Events("SaveWrite").size()); }

TEST_F(SaveLoadSystemTest, FreshInstallStartsWithDefaults) {
    Boot();
    SaveLoadData* d = SLS::Data();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Game.Level.Value(), 0);
    EXPECT_EQ(d->Game.Coins.Value(), 0);
    EXPECT_EQ(d->Game.StickmansBought.Value(), 1);
    EXPECT_TRUE(d->Settings.SoundEnabled.Value());
    EXPECT_TRUE(d->Settings.VibrationEnabled.Value());
    EXPECT_EQ(d->MergeData.SkinsIndexes.size(), 9u);
    EXPECT_EQ(Writes(*this), 0);
}

TEST_F(SaveLoadSystemTest, EqualValueWritesNothing) {
    Boot();
    SLS::Data()->Game.Coins.Value(0);
    Step(5);
    EXPECT_EQ(Writes(*this), 0);
}

TEST_F(SaveLoadSystemTest, ChangesInsideTheCoolDownAreWrittenTogetherWhenItEnds) {
    Boot();
    Step(3);
    SaveLoadData* d = SLS::Data();
    d->Game.Coins.Value(10);
    ASSERT_EQ(Writes(*this), 1);  // at once
    EXPECT_EQ(store->GetString("Data"), d->ToJson());
    const std::uint64_t first = Events("SaveWrite")[0]["frame"];
    Step(10);
    d->Game.Level.Value(2);
    EXPECT_EQ(Writes(*this), 1);  // waits for the cool-down
    ASSERT_TRUE(StepUntil([&] { return Writes(*this) == 2; }, 200));
    const auto second = Events("SaveWrite")[1];
    const double waited = (double(second["frame"]) - double(first)) / 60.0;
    EXPECT_NEAR(waited, 1.0, 2.5 / 60.0);
    SaveLoadData reread;
    ASSERT_TRUE(reread.FromJson(store->GetString("Data")).ok);
    EXPECT_EQ(reread.Game.Coins.Value(), 10);
    EXPECT_EQ(reread.Game.Level.Value(), 2);
}

TEST_F(SaveLoadSystemTest, ZeroDelayWritesEveryChangeAtOnce) {
    saveDelay = 0;
    Boot();
    SLS::Data()->Game.Coins.Value(1);
    SLS::Data()->Game.Coins.Value(2);
    SLS::Data()->Game.Level.Value(1);
    EXPECT_EQ(Writes(*this), 3);
}

TEST_F(SaveLoadSystemTest, ExplicitSaveDuringCoolDownWritesAtOnceAndRestartsIt) {
    Boot();
    SLS::Data()->Game.Coins.Value(1);
    Step(30);
    SLS::Data()->TutorialData.Passed.Edit().push_back(0);
    SLS::Save();
    EXPECT_EQ(Writes(*this), 2);
    // The restarted cool-down holds the next change back for a full second from now.
    SLS::Data()->Game.Coins.Value(2);
    Step(50);
    EXPECT_EQ(Writes(*this), 2);
    ASSERT_TRUE(StepUntil([&] { return Writes(*this) == 3; }, 30));
}

TEST_F(SaveLoadSystemTest, RecordSurvivesARestart) {
    Boot();
    SLS::Data()->Game.Coins.Value(42);
    Reboot();
    EXPECT_EQ(SLS::Data()->Game.Coins.Value(), 42);
}

TEST_F(SaveLoadSystemTest, CorruptDocumentIsKeptAndPlayGoesOn) {
    const std::string corrupt = "{\"Game\":{\"Coins\":{\"Value\":77}";
    store->SetString("Data", corrupt);
    Boot();
    EXPECT_EQ(SLS::Data()->Game.Coins.Value(), 0);
    EXPECT_EQ(store->GetString("Data.corrupt"), corrupt);
    EXPECT_TRUE(LoggedContaining("cannot be read"));
    // Saving the fresh record does not touch the kept text.
    SLS::Data()->Game.Coins.Value(5);
    EXPECT_EQ(store->GetString("Data.corrupt"), corrupt);
    // A second, different corruption goes beside the first one.
    store->SetString("Data", "garbage");
    Reboot();
    EXPECT_EQ(store->GetString("Data.corrupt"), corrupt);
    EXPECT_EQ(store->GetString("Data.corrupt.1"), "garbage");
}

// A document that reads but holds values the record cannot (a wrong type, a number beyond int) is kept
// as its text before the first write replaces it, like an unreadable one.
TEST_F(SaveLoadSystemTest, ADocumentWithUnusableValuesIsKeptBeforeTheFirstWrite) {
    const std::string planted = R"({"Game":{"Level":{"Value":3},"Coins":{"Value":"lots"}}})";
    store->SetString("Data", planted);
    Boot();
    EXPECT_EQ(SLS::Data()->Game.Level.Value(), 3);
    EXPECT_EQ(SLS::Data()->Game.Coins.Value(), 0);
    EXPECT_TRUE(LoggedContaining("Game.Coins.Value: expected an integer"));
    EXPECT_EQ(store->GetString("Data.corrupt"), planted);
    SLS::Data()->Game.Coins.Value(5);
    EXPECT_EQ(store->GetString("Data.corrupt"), planted);
    SaveLoadData reread;
    ASSERT_TRUE(reread.FromJson(store->GetString("Data")).ok);
    EXPECT_EQ(reread.Game.Level.Value(), 3);
    EXPECT_EQ(reread.Game.Coins.Value(), 5);
    // A clean document keeps nothing more.
    Reboot();
    EXPECT_FALSE(store->HasKey("Data.corrupt.1"));
}

// Without a database the run knows its progress was not stored, and why.
TEST_F(SaveLoadSystemTest, ARefusedWriteIsRememberedWithItsReason) {
    Boot();
    EXPECT_TRUE(SaveLoadSystem::Instance()->notSavedWhy().empty());
    engine::Platform::Get().SetStore(nullptr);
    SLS::Data()->Game.Coins.Value(5);
    EXPECT_TRUE(SaveLoadSystem::Instance()->pendingSave());
    EXPECT_EQ(SaveLoadSystem::Instance()->notSavedWhy(), "there is no save database");
    engine::Platform::Get().SetStore(store.get());
    SaveLoadSystem::Instance()->FlushPending();
    EXPECT_FALSE(SaveLoadSystem::Instance()->pendingSave());
    EXPECT_TRUE(SaveLoadSystem::Instance()->notSavedWhy().empty());
}

// One action, one write: the changes made inside a SaveScope reach the store together, never some of them
// without the others, whatever asks for the write (a change, an explicit save, a flush) and whether or not a
// cool-down runs; the throttle still holds the write back when one does.
struct ScopeCase {
    const char* name;
    float saveDelay;
    bool inCoolDown;  // a write has just been made, so the cool-down runs when the scope opens
    void (*inside)(SaveLoadData&);
    int writesAtEnd;  // written when the scope ends (else when the cool-down ends)
};

void CoinsAndLevel(SaveLoadData& d) {
    d.Game.Coins.Value(10);
    d.Game.Level.Value(2);
}

const ScopeCase kScopeCases[] = {
    {"two changes, no cool-down running", 1.0f, false, CoinsAndLevel, 1},
    {"two changes while the cool-down runs", 1.0f, true, CoinsAndLevel, 0},
    {"two changes with no cool-down at all", 0.0f, false, CoinsAndLevel, 1},
    {"an explicit save between them while the cool-down runs", 1.0f, true,
     [](SaveLoadData& d) {
         d.Game.Coins.Value(10);
         d.TutorialData.Passed.Edit().push_back(7);
         SLS::Save();
         d.Game.Level.Value(2);
     },
     1},
    {"a flush between them while the cool-down runs", 1.0f, true,
     [](SaveLoadData& d) {
         d.Game.Coins.Value(10);
         SaveLoadSystem::Instance()->FlushPending();
         d.Game.Level.Value(2);
     },
     1},
    {"a nested scope", 1.0f, false,
     [](SaveLoadData& d) {
         {
             const SaveScope inner;
             d.Game.Coins.Value(10);
         }
         d.Game.Level.Value(2);
     },
     1},
};

TEST_F(SaveLoadSystemTest, AScopesChangesAreWrittenTogetherAtItsEndOrTheCoolDownsEnd) {
    for (const ScopeCase& c : kScopeCases) {
        SCOPED_TRACE(c.name);
        store = engine::KeyValueStore::OpenInMemory();
        saveDelay = c.saveDelay;
        Boot();
        Step(3);
        SaveLoadData* d = SLS::Data();
        if (c.inCoolDown) d->Settings.SoundEnabled.Value(false);
        const int before = Writes(*this);
        {
            const SaveScope action;
            c.inside(*d);
            EXPECT_EQ(Writes(*this), before) << "written inside the action";
        }
        EXPECT_EQ(Writes(*this), before + c.writesAtEnd);
        Step(90);
        EXPECT_EQ(Writes(*this), before + 1) << "one write for the action, no more";
        EXPECT_FALSE(SaveLoadSystem::Instance()->pendingSave());
        SaveLoadData reread;
        ASSERT_TRUE(reread.FromJson(store->GetString("Data")).ok);
        EXPECT_EQ(reread.Game.Coins.Value(), 10);
        EXPECT_EQ(reread.Game.Level.Value(), 2);
        Shutdown();
    }
}

// A scope that lives across frames keeps the cool-down's own write back until it ends; an empty one writes
// nothing.
TEST_F(SaveLoadSystemTest, AScopeAcrossTheCoolDownsEndHoldsItsWriteAndAnEmptyOneWritesNothing) {
    Boot();
    Step(3);
    SaveLoadData* d = SLS::Data();
    d->Settings.SoundEnabled.Value(false);
    ASSERT_EQ(Writes(*this), 1);
    {
        std::optional<SaveScope> action(std::in_place);
        d->Game.Coins.Value(10);
        Step(120);
        EXPECT_EQ(Writes(*this), 1);
        d->Game.Level.Value(2);
        action.reset();
        ASSERT_EQ(Writes(*this), 2);
    }
    SaveLoadData reread;
    ASSERT_TRUE(reread.FromJson(store->GetString("Data")).ok);
    EXPECT_EQ(reread.Game.Coins.Value(), 10);
    EXPECT_EQ(reread.Game.Level.Value(), 2);
    Step(120);
    { const SaveScope nothing; }
    Step(120);
    EXPECT_EQ(Writes(*this), 2);
}

}  // namespace
}  // namespace skycrowd
