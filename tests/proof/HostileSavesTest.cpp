// Save folders a hostile user (or a broken disk) leaves behind, one row each: what is planted, what the
// real binary does with it (exit status, what it says, which level it plays) and what the store holds
// afterwards. The sanitizer build runs the same rows: a value at its limits must not overflow anywhere.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <climits>
#include <optional>

#include "engine/platform/KeyValueStore.h"
#include "save/SaveLoadData.h"
#include "tests/proof/ProofSupport.h"

namespace {

using nlohmann::json;
using proof::fs::path;

constexpr int kAny = INT_MIN + 1;  // a field whose value the row does not fix (INT_MIN itself is a case)
constexpr int kAnyEvenNegative = INT_MIN + 2;  // coins only: planted negative, so any amount

struct Row {
    const char* name;
    // Planted under "Data" in a sound database; null: nothing planted.
    const char* document;
    // Options after the usual ones (a second --levels overrides nothing: rows give it only here).
    const char* options;
    int exit;
    const char* says;  // a text the run prints (stdout or stderr); null: no warning at all
    int firstLevel;    // the level the bot plays first, kAny: not checked
    // The store afterwards.
    int level, coins, bought;
    bool keptUnderCorrupt;  // "Data.corrupt" holds the planted text
};

// The first level played is the planted (negative) level's positive remainder over the shipped levels.
constexpr int kRemainder = INT_MIN + 3;

int ShippedLevels() {
    const json build = json::parse(proof::ReadText(path(SKYCROWD_CONTENT) / "build.json"));
    return int(build["scenes"].size()) - 1;  // less the persistent scene
}

const Row kRows[] = {
    // Wrong types: the default is used, the text is kept before the first write replaces it.
    {"coins not a number", R"({"Game":{"Level":{"Value":2},"Coins":{"Value":"lots"}}})", "--levels 1", 0,
     "Game.Coins.Value: expected an integer, found \"lots\"", 2, kAny, kAny, 1, true},
    {"coins a fraction", R"({"Game":{"Level":{"Value":2},"Coins":{"Value":300.5}}})", "--levels 1", 0,
     "Game.Coins.Value: expected an integer, found 300.5", 2, kAny, kAny, 1, true},
    {"sound not a flag",
     R"({"Game":{"Level":{"Value":1},"TutorialShown":{"Value":true}},"Settings":{"SoundEnabled":{"Value":1}}})",
     "--levels 1", 0, "Settings.SoundEnabled.Value: expected true or false", 1, kAny, kAny, 1, true},
    // Integers beyond 32 bits: no wrap (3000000000 used to read as -1294967296, 2^64 - 1 as -1).
    {"coins 3000000000", R"({"Game":{"Level":{"Value":2},"Coins":{"Value":3000000000}}})", "--levels 1", 0,
     "Game.Coins.Value: 3000000000 is outside the 32-bit integer range", 2, kAny, kAny, 1, true},
    {"coins 2^32 + 10", R"({"Game":{"Level":{"Value":2},"Coins":{"Value":4294967306}}})", "--levels 1", 0,
     "Game.Coins.Value: 4294967306 is outside", 2, kAny, kAny, 1, true},
    {"coins 2^64 - 1", R"({"Game":{"Level":{"Value":2},"Coins":{"Value":18446744073709551615}}})",
     "--levels 1", 0, "Game.Coins.Value: 18446744073709551615 is outside", 2, kAny, kAny, 1, true},
    {"level 2^63 - 1", R"({"Game":{"Level":{"Value":9223372036854775807}}})", "--levels 1", 0,
     "Game.Level.Value: 9223372036854775807 is outside", 0, kAny, kAny, 1, true},
    {"tutorial number 99999999999",
     R"({"Game":{"Level":{"Value":2}},"TutorialData":{"Passed":{"Value":[99999999999,3]}}})", "--levels 1", 0,
     "TutorialData.Passed.Value[0]: 99999999999 is outside", 2, kAny, kAny, 1, true},
    {"merge cell 2^40",
     R"({"Game":{"Level":{"Value":2}},"MergeData":{"SkinsIndexes":[{"Value":1099511627776}]}})", "--levels 1",
     0, "MergeData.SkinsIndexes[0].Value: 1099511627776 is outside", 2, kAny, kAny, 1, true},
    // A purchase count below 1 would make units free or pay for them.
    {"units bought -5",
     R"({"Game":{"Level":{"Value":2},"Coins":{"Value":100},"StickmansBought":{"Value":-5}}})", "--levels 1",
     0, "Game.StickmansBought.Value: -5 is below 1 (read as 1)", 2, kAny, kAny, kAny, true},
    // At the limits: rewards, prices, the next level and the label saturate; nothing to warn about.
    {"every value at INT_MAX",
     R"({"Game":{"Level":{"Value":2147483647},"Coins":{"Value":2147483647},"StickmansBought":{"Value":2147483647}},"MergeData":{"SkinsIndexes":[{"Value":2147483647}]}})",
     "--levels 3", 0, "stored merge level 2147483647 is not in MergeData.Levels", INT_MAX, INT_MAX, kAny,
     INT_MAX, false},
    // Negative levels play the level their positive remainder names, and that is stored.
    {"level -1", R"({"Game":{"Level":{"Value":-1},"TutorialShown":{"Value":true}}})", "--levels 1", 0,
     "Game.Level.Value: -1 is negative; playing level ", kRemainder, kAny, kAny, 1, false},
    {"level and coins at INT_MIN",
     R"({"Game":{"Level":{"Value":-2147483648},"Coins":{"Value":-2147483648},"TutorialShown":{"Value":true}}})",
     "--levels 1", 0, "Game.Level.Value: -2147483648 is negative; playing level ", kRemainder, kAny,
     kAnyEvenNegative, 1, false},
    // Missing fields: level 1 with 0 coins used to leave the merge tutorial waiting for a purchase for good.
    {"level only, 0 coins", R"({"Game":{"Level":{"Value":1}}})", "--levels 1", 0, nullptr, 1, kAny, kAny, 1,
     false},
    {"level only, full board",
     R"({"Game":{"Level":{"Value":1},"Coins":{"Value":1000}},"MergeData":{"SkinsIndexes":[{"Value":0},{"Value":1},{"Value":2},{"Value":3},{"Value":0},{"Value":1},{"Value":2},{"Value":3},{"Value":0}]}})",
     "--levels 1", 0, nullptr, 1, kAny, kAny, kAny, false},
    // Unreadable documents: kept, a fresh record plays.
    {"cut document", R"({"Game":{"Level":)", "--levels 1", 0, "the document is not valid JSON", 0, kAny, kAny,
     1, true},
    {"not an object", "[1,2,3]", "--levels 1", 0, "the document is not a JSON object", 0, kAny, kAny, 1,
     true},
    // Outputs that cannot be written whole: an error naming the file, the progress still saved.
    {"trace onto a full disk", R"({"Game":{"Level":{"Value":2}}})", "--levels 1 --trace /dev/full", 7,
     "--trace: /dev/full could not be written whole", 2, kAny, kAny, 1, false},
    {"record onto a full disk", R"({"Game":{"Level":{"Value":2}}})", "--levels 1 --record /dev/full", 7,
     "--record: /dev/full could not be written whole", 2, kAny, kAny, 1, false},
};

struct After {
    std::string data, corrupt;
};

After ReadAfter(const path& db) {
    After a;
    std::string error;
    auto store = engine::KeyValueStore::OpenReadOnly(db.string(), error);
    EXPECT_TRUE(store) << error;
    if (store) {
        a.data = store->GetString("Data");
        a.corrupt = store->GetString("Data.corrupt");
    }
    return a;
}

void Plant(const path& db, const std::string& document) {
    std::string error;
    auto store = engine::KeyValueStore::Open(db.string(), error);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(store->SetString("Data", document));
}

struct GameRun {
    int code = -1;
    std::string out;  // stdout and stderr
    json report;      // the JSON report (stdout), null when it does not parse
};

struct HostileSaves : proof::TempDirTest {
    GameRun Play(const path& saves, const std::string& options) {
        const path err = dir / "stderr.txt";
        const proof::RunResult r = proof::Skycrowd("--headless --bot --seed 3 --report json --content '" +
                                                       std::string(SKYCROWD_CONTENT) + "' --save-dir '" +
                                                       saves.string() + "' " + options,
                                                   "2>'" + err.string() + "'");
        GameRun run;
        run.code = r.code;
        run.report = json::parse(r.out, nullptr, false);
        run.out = r.out + proof::ReadText(err);
        return run;
    }
};

TEST_F(HostileSaves, EachPlantedDocumentPlaysOnAndLosesNothing) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const path saves = dir / "saves";
        proof::fs::remove_all(saves);
        proof::fs::create_directories(saves);
        if (row.document) Plant(saves / "skycrowd.db", row.document);

        const GameRun run = Play(saves, row.options);
        ASSERT_EQ(run.code, row.exit) << run.out;
        ASSERT_FALSE(run.report.is_discarded()) << run.out;
        if (row.says) {
            EXPECT_NE(run.out.find(row.says), std::string::npos) << run.out;
        } else {
            EXPECT_EQ(run.out.find("[warning]"), std::string::npos) << run.out;
        }
        EXPECT_EQ(run.out.find("runtime error"), std::string::npos) << run.out;  // the sanitizer's report
        EXPECT_TRUE(run.report.value("saved", false)) << run.out;
        const json& levels = run.report["levels"];
        ASSERT_TRUE(levels.is_array() && !levels.empty()) << run.out;
        EXPECT_FALSE(run.report.contains("unfinished")) << run.out;
        if (row.firstLevel == kRemainder) {
            const long long planted = json::parse(row.document)["Game"]["Level"]["Value"];
            const int n = ShippedLevels();
            const int first = int(((planted % n) + n) % n);
            // Printed as the player counts levels, from 1; stored and reported as the index.
            EXPECT_NE(run.out.find(row.says + std::to_string(first + 1) + " instead"), std::string::npos)
                << run.out;
            EXPECT_EQ(levels[0]["level"], first) << run.out;
        } else if (row.firstLevel != kAny) {
            EXPECT_EQ(levels[0]["level"], row.firstLevel) << run.out;
        }

        const After after = ReadAfter(saves / "skycrowd.db");
        skycrowd::SaveLoadData stored;
        const auto read = stored.FromJson(after.data);
        ASSERT_TRUE(read.ok && read.warnings.empty())
            << "the store holds a document that does not read cleanly:\n"
            << after.data;
        // The report tells what is stored.
        EXPECT_EQ(run.report["level"], stored.Game.Level.Value());
        EXPECT_EQ(run.report["coins"], stored.Game.Coins.Value());
        EXPECT_GE(stored.Game.Level.Value(), 0);
        EXPECT_GE(stored.Game.StickmansBought.Value(), 1);
        if (row.level != kAny) {
            EXPECT_EQ(stored.Game.Level.Value(), row.level);
        }
        if (row.coins != kAnyEvenNegative) {
            EXPECT_GE(stored.Game.Coins.Value(), 0);
        }
        if (row.coins != kAny && row.coins != kAnyEvenNegative) {
            EXPECT_EQ(stored.Game.Coins.Value(), row.coins);
        }
        if (row.bought != kAny) {
            EXPECT_EQ(stored.Game.StickmansBought.Value(), row.bought);
        }
        if (row.keptUnderCorrupt) {
            EXPECT_EQ(after.corrupt, row.document);
        } else {
            EXPECT_EQ(after.corrupt, "");
        }
    }
}

// Planted units bought below 1: buying costs coins and never adds any.
TEST_F(HostileSaves, APurchaseCountBelowOneNeverPaysOut) {
    const path saves = dir / "saves";
    proof::fs::create_directories(saves);
    Plant(
        saves / "skycrowd.db",
        R"({"Game":{"Level":{"Value":3},"Coins":{"Value":100},"StickmansBought":{"Value":-5},"TutorialShown":{"Value":true}}})");
    const GameRun run = Play(saves, "--levels 1 --max-seconds 3");  // the purchases, not the level
    ASSERT_EQ(run.code, 3) << run.out;                              // 3: the time limit came first
    skycrowd::SaveLoadData stored;
    ASSERT_TRUE(stored.FromJson(ReadAfter(saves / "skycrowd.db").data).ok);
    const int bought = stored.Game.StickmansBought.Value() - 1;
    ASSERT_GE(bought, 1) << "the bot bought nothing: " << run.out;
    // Prices 5, 10, 15, ...: the n-th purchase since the count read as 1 costs 5n.
    EXPECT_EQ(stored.Game.Coins.Value(), 100 - 5 * bought * (bought + 1) / 2);
}

// Stores the game cannot use at all, or may not use now.
TEST_F(HostileSaves, AStoreThatCannotBeUsedIsLeftAsItWas) {
    const path saves = dir / "saves";
    proof::fs::create_directories(saves);

    // A junk file where the database should be: played without saving, said so, exit 5, file untouched.
    const std::string junk = "this is not a database\n";
    std::ofstream(saves / "skycrowd.db", std::ios::binary) << junk;
    GameRun run = Play(saves, "--levels 1");
    EXPECT_EQ(run.code, 5) << run.out;
    EXPECT_FALSE(run.report.value("saved", true)) << run.out;
    EXPECT_NE(run.report.value("notSaved", "").find("cannot open the save database"), std::string::npos)
        << run.out;
    EXPECT_EQ(proof::ReadText(saves / "skycrowd.db"), junk);
    const proof::RunResult text =
        proof::Skycrowd("--headless --bot --levels 1 --quiet --content '" + std::string(SKYCROWD_CONTENT) +
                        "' --save-dir '" + saves.string() + "'");
    EXPECT_EQ(text.code, 5);
    EXPECT_NE(text.out.find("\nnot saved: cannot open the save database"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find("\nsaved: "), std::string::npos) << text.out;
    proof::fs::remove_all(saves);
    proof::fs::create_directories(saves);

    // A folder another game holds: refused at once with exit 6; the stored record is not touched.
    const std::string doc = R"({"Game":{"Level":{"Value":4},"Coins":{"Value":70}}})";
    Plant(saves / "skycrowd.db", doc);
    const int fd = ::open((saves / "skycrowd.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    run = Play(saves, "--levels 1");
    EXPECT_EQ(run.code, 6) << run.out;
    EXPECT_NE(run.out.find("is in use by another copy of the game"), std::string::npos) << run.out;
    EXPECT_EQ(ReadAfter(saves / "skycrowd.db").data, doc);
    EXPECT_FALSE(proof::fs::exists(saves / "analytics.jsonl")) << "the refused game wrote into the folder";
    ::close(fd);
    // Free again: the next start plays on from the stored record.
    run = Play(saves, "--levels 1");
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(run.report["levels"][0]["level"], 4);
}

// The analytics level counter is a stored integer of its own, beside the document.
TEST_F(HostileSaves, TheAnalyticsCounterAtItsLimitStaysThere) {
    const path saves = dir / "saves";
    proof::fs::create_directories(saves);
    {
        std::string error;
        auto store = engine::KeyValueStore::Open((saves / "skycrowd.db").string(), error);
        ASSERT_TRUE(store) << error;
        ASSERT_TRUE(store->SetInt("AH_GA_Level", INT_MAX));
    }
    const GameRun run = Play(saves, "--levels 1");
    ASSERT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(run.out.find("runtime error"), std::string::npos) << run.out;
    std::string error;
    auto store = engine::KeyValueStore::OpenReadOnly((saves / "skycrowd.db").string(), error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(store->GetInt("AH_GA_Level"), INT_MAX);
}

}  // namespace
