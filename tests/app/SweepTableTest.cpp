// The sweep's table without playing: shards cut the runs without gap or overlap, a shard file reads back
// bit for bit, merging refuses what is not one whole sweep and names the file, and the content fingerprint
// follows every byte and name of the folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/sweep/Fingerprint.h"
#include "app/sweep/SweepTable.h"

namespace {

using namespace skycrowd::app;
namespace fs = std::filesystem;

// The plan the table tests share: 3 levels by 4 crowd sizes by 2 skills by 3 seeds make 72 runs.
// The seeds are deliberately not sorted, so a table that sorted them instead of keeping the given
// order would fail the order test. Changing a number here shifts the run indices and counts
// written out in the tests below.
SweepPlan Plan() {
    SweepPlan s;
    s.content = "fnv1a64:0123456789abcdef";
    s.levels = 3;
    s.maxUnits = 4;
    s.seeds = {7, 2, 9};
    s.skills = {BotSkill::Never, BotSkill::Good};
    return s;
}

// A whole run's table with values that a six-digit CSV would round, and one run that failed.
SweepTable WholeRun() {
    SweepTable t;
    t.plan = Plan();
    const std::vector<SweepRun> runs = t.plan.Runs();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // Index 5 is level 1, 1 unit, skill good, seed 9. It goes to the failures and gets no row,
        // so the table holds 71 rows and one failure, and from there on a row's position is one
        // less than its run's index.
        if (i == 5) {
            t.failures.push_back({runs[i], "the worker died of signal 9 (Killed)"});
            continue;
        }
        SweepRow r{runs[i], {}};
        // Indices divisible by 3 are lost and carry -1 for both the landing count and the boss
        // fight, so a shard file has to carry those values through as well as the ordinary ones.
        r.record.result = i % 3 ? "won" : "lost";
        r.record.atLanding = i % 3 ? int(i) : -1;
        // The first three runs come out below zero (index 0 gives -1) and index 3 gives exactly 0,
        // so the reader has to accept a finite negative bossHp.
        r.record.bossHp = float(i) / 3.0f - 1.0f;
        // The tiny addend sits far beyond the sixth digit but is still held by a double of this
        // size, so text written with too few digits reads back as a different number.
        r.record.seconds = double(i) * 17.0 / 60.0 + 1e-13;
        r.record.rows = 5;
        r.record.rowsPassed = int(i % 6);
        r.record.peakRow = i % 4 ? 0 : 5;
        r.record.takeoff = 3.0 + double(i) / 7.0;
        r.record.bossFight = i % 3 ? double(i) / 9.0 : -1;
        r.record.controlled = double(i) * 0.1 + 1e-12;
        t.rows.push_back(r);
    }
    return t;
}

// Cuts one shard out of a whole table. A row is placed by its run's index in the plan, not by its
// position among the rows, because the failed run leaves no row and would shift everything after
// it. The plan comes from the given table, so a table with an altered plan is cut by that altered
// plan.
SweepTable ShardOf(const SweepTable& whole, const SweepShard& shard) {
    SweepTable t;
    t.plan = whole.plan;
    const std::vector<SweepRun> runs = whole.plan.Runs();
    auto holds = [&](const SweepRun& run) {
        for (std::size_t i = 0; i < runs.size(); ++i)
            if (runs[i] == run) return shard.Holds(i);
        // A run the plan does not list belongs to no shard. With the seeds cut to 7 and 2, for
        // example, the rows of seed 9 are dropped here.
        return false;
    };
    for (const SweepRow& r : whole.rows)
        if (holds(r.run)) t.rows.push_back(r);
    for (const SweepFailure& f : whole.failures)
        if (holds(f.run)) t.failures.push_back(f);
    return t;
}

// Writes the table as a full set of shard files held in memory, with shard k at position k. The
// paths are only labels for the messages: shard 1 of 3 is called out/shard-1-of-3.csv.
std::vector<ShardInput> Shards(const SweepTable& whole, int count) {
    std::vector<ShardInput> out;
    for (int k = 0; k < count; ++k) {
        const SweepShard shard{k, count};
        out.push_back({"out/" + shard.FileName(), ShardFileText(ShardOf(whole, shard), shard)});
    }
    return out;
}

// The seed varies fastest, then the skill, the crowd and the level, so the strides are 1, 3, 6 and
// 24. The last run is 2*24 + 3*6 + 1*3 + 2 = 71.
TEST(SweepTable, RunsAreInLevelCrowdSkillSeedOrderAndShardsCutThemWithoutGapOrOverlap) {
    constexpr BotSkill never = BotSkill::Never, good = BotSkill::Good;
    const std::vector<SweepRun> runs = Plan().Runs();
    ASSERT_EQ(runs.size(), 72u);
    EXPECT_EQ(runs[0], (SweepRun{1, 1, never, 7}));
    EXPECT_EQ(runs[1], (SweepRun{1, 1, never, 2}));
    EXPECT_EQ(runs[3], (SweepRun{1, 1, good, 7}));
    EXPECT_EQ(runs[6], (SweepRun{1, 2, never, 7}));
    EXPECT_EQ(runs[24], (SweepRun{2, 1, never, 7}));
    EXPECT_EQ(runs.back(), (SweepRun{3, 4, good, 9}));
    // 5 does not divide 72, so its shards are uneven; 72 allows one run a shard; with 100 at least
    // 28 shards hold nothing, which must be fine too.
    for (int count : {1, 2, 5, 36, 72, 100}) {
        std::vector<int> holders(runs.size(), 0);
        // Each shard that holds a run adds one, so 0 would be a gap and 2 an overlap.
        for (int k = 0; k < count; ++k)
            for (std::size_t i = 0; i < runs.size(); ++i) holders[i] += SweepShard{k, count}.Holds(i);
        for (std::size_t i = 0; i < runs.size(); ++i)
            EXPECT_EQ(holders[i], 1) << "run " << i << " of " << count;
    }
}

// The index counts from 0, so 3/4 is the last of four shards and 4/4 is refused. The whole text
// has to match: a leading space, a third part or an empty count fails.
TEST(SweepTable, ShardTextsParse) {
    struct Case {
        const char* text;
        bool ok;
        int index, count;
    } cases[] = {{"0/1", true, 0, 1},  {"3/4", true, 3, 4},  {"4/4", false, 0, 0}, {"-1/4", false, 0, 0},
                 {"1/0", false, 0, 0}, {"1", false, 0, 0},   {"a/b", false, 0, 0}, {"1/2/3", false, 0, 0},
                 {"1/", false, 0, 0},  {" 1/2", false, 0, 0}};
    for (const Case& c : cases) {
        SweepShard s;
        std::string error;
        EXPECT_EQ(SweepShard::Parse(c.text, s, error), c.ok) << c.text;
        // The index and count are compared only after a successful parse; the zeros in the refused
        // cases are never looked at. A refusal has to quote the text it was given.
        if (c.ok) {
            EXPECT_EQ(s.index, c.index) << c.text;
            EXPECT_EQ(s.count, c.count) << c.text;
        } else {
            EXPECT_NE(error.find(c.text), std::string::npos) << error;
        }
    }
}

TEST(SweepTable, AShardFileReadsBackBitForBit) {
    const SweepTable whole = WholeRun();
    const SweepShard shard{0, 1};
    SweepTable back;
    SweepShard backShard;
    std::string error;
    ASSERT_TRUE(ParseShardFile(ShardFileText(whole, shard), "s.csv", back, backShard, error)) << error;
    EXPECT_EQ(back.plan, whole.plan);
    EXPECT_EQ(backShard.count, 1);
    // The sizes must stop the test when they differ, since the loop indexes both tables in step.
    ASSERT_EQ(back.rows.size(), whole.rows.size());
    for (std::size_t i = 0; i < whole.rows.size(); ++i) {
        EXPECT_EQ(back.rows[i].run, whole.rows[i].run);
        EXPECT_EQ(back.rows[i].record.result, whole.rows[i].record.result);
        EXPECT_EQ(back.rows[i].record.atLanding, whole.rows[i].record.atLanding);
        // The numbers are compared exactly, not within a tolerance. Comparing the two CSVs alone
        // would not do, because that text is rounded to six digits and would hide a small loss.
        EXPECT_EQ(back.rows[i].record.bossHp, whole.rows[i].record.bossHp);
        EXPECT_EQ(back.rows[i].record.seconds, whole.rows[i].record.seconds);
        EXPECT_EQ(back.rows[i].record.rows, whole.rows[i].record.rows);
        EXPECT_EQ(back.rows[i].record.rowsPassed, whole.rows[i].record.rowsPassed);
        EXPECT_EQ(back.rows[i].record.peakRow, whole.rows[i].record.peakRow);
        EXPECT_EQ(back.rows[i].record.takeoff, whole.rows[i].record.takeoff);
        EXPECT_EQ(back.rows[i].record.bossFight, whole.rows[i].record.bossFight);
        EXPECT_EQ(back.rows[i].record.controlled, whole.rows[i].record.controlled);
    }
    ASSERT_EQ(back.failures.size(), 1u);
    EXPECT_EQ(back.failures[0].error, whole.failures[0].error);
    EXPECT_EQ(SweepCsv(back), SweepCsv(whole));
}

TEST(SweepTable, ShardsMergeIntoTheWholeRunInAnyOrder) {
    const SweepTable whole = WholeRun();
    for (int count : {1, 2, 3, 7}) {
        std::vector<ShardInput> shards = Shards(whole, count);
        // The last shard comes first, so a merge that merely appended the rows in the order given
        // would produce a CSV in the wrong order.
        std::reverse(shards.begin(), shards.end());
        SweepTable merged;
        std::string error;
        ASSERT_TRUE(MergeShards(shards, merged, error)) << error;
        EXPECT_EQ(SweepCsv(merged), SweepCsv(whole)) << count << " shards";
        ASSERT_EQ(merged.failures.size(), 1u);
        EXPECT_EQ(merged.failures[0].run, whole.failures[0].run);
    }
}

// Each case starts from three good shards, spoils one thing, and expects the merge to fail with a
// message that names the file and the reason.
TEST(SweepTable, MergeRefusesWhatIsNotOneWholeSweepNamingTheFile) {
    const SweepTable whole = WholeRun();
    SweepTable otherContent = whole, otherSeeds = whole, otherLevels = whole, otherSkills = whole;
    otherContent.plan.content = "fnv1a64:fedcba9876543210";
    // The same skills in another order make another sweep, because the order decides which run
    // stands at which index and so which shard holds it.
    otherSkills.plan.skills = {BotSkill::Good, BotSkill::Never};
    otherSeeds.plan.seeds = {7, 2};
    otherLevels.plan.levels = 4;
    // Swaps the middle shard for one cut from another plan. Its path differs from the others, so
    // the message has to name the odd file itself and not just its shard number.
    auto replaceShard1 = [&](const SweepTable& t) {
        std::vector<ShardInput> s = Shards(whole, 3);
        s[1] = {"elsewhere/shard-1-of-3.csv", ShardFileText(ShardOf(t, {1, 3}), {1, 3})};
        return s;
    };
    // Builds a fresh set for every case, so no change leaks into the next one.
    auto edit = [&](auto change) {
        std::vector<ShardInput> s = Shards(whole, 3);
        change(s);
        return s;
    };
    // Shard 1 without its last line: the final newline is dropped, then the text is kept up to and
    // including the newline before it. "a\nb\n" becomes "a\nb" and then "a\n". What remains is
    // well formed, so only the count of runs can give it away.
    const std::string lastRowOf1 = [&] {
        std::string t = Shards(whole, 3)[1].text;
        t.pop_back();
        return t.substr(0, t.rfind('\n') + 1);
    }();
    // Shard 2 with one field of its first row replaced, and that row's line as the message names it.
    auto rowField = [&](std::size_t field, const std::string& value) {
        std::vector<ShardInput> s = Shards(whole, 3);
        std::vector<std::string> lines;
        std::istringstream in(s[2].text);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        // Starts at the fourth line, past the head of the file, and then skips further lines that
        // begin with #. The index counts from 0 and the message from 1, hence the row + 1 below.
        std::size_t row = 3;
        while (lines[row][0] == '#') ++row;
        std::vector<std::string> fields;
        std::istringstream cells(lines[row]);
        for (std::string f; std::getline(cells, f, ',');) fields.push_back(f);
        // A field number beyond the row throws here instead of quietly leaving the shard
        // unspoiled.
        fields.at(field) = value;
        lines[row].clear();
        // Puts the commas back between the fields only, so the row differs from the good one in
        // the chosen field alone.
        for (std::size_t i = 0; i < fields.size(); ++i) lines[row] += (i ? "," : "") + fields[i];
        s[2].text.clear();
        for (const std::string& l : lines) s[2].text += l + "\n";
        return std::make_pair(s, "out/shard-2-of-3.csv: line " + std::to_string(row + 1) + ": ");
    };
    // After level, units, skill and seed: result, unitsAtLanding, bossHp, seconds, ..., takeoff, bossFight.
    const auto banana = rowField(4, "banana"), nanHp = rowField(6, "nan"), infHp = rowField(6, "-inf"),
               negative = rowField(7, "-2.5"), nanSeconds = rowField(7, "nan"), empty = rowField(4, ""),
               beforeNever = rowField(11, "-3"), infFight = rowField(12, "inf");
    struct Case {
        const char* what;
        std::vector<ShardInput> shards;
        std::vector<std::string> said;  // each in the message
    } cases[] = {
        // Values no run can produce, in a shard that is otherwise whole and of this sweep.
        {"a result no run ends with",
         banana.first,
         {banana.second, "result 'banana' is not won, lost or unfinished"}},
        {"boss hp not a number", nanHp.first, {nanHp.second, "bossHp 'nan' is not a finite number"}},
        {"boss hp infinite", infHp.first, {infHp.second, "bossHp '-inf'"}},
        {"negative seconds", negative.first, {negative.second, "seconds '-2.5'"}},
        {"seconds not a number", nanSeconds.first, {nanSeconds.second, "seconds 'nan'"}},
        {"a take-off before never", beforeNever.first, {beforeNever.second, "takeoff '-3'"}},
        {"an endless boss fight", infFight.first, {infFight.second, "bossFight 'inf'"}},
        {"no result", empty.first, {empty.second, "not a row"}},
        {"missing", edit([](auto& s) { s.erase(s.begin() + 1); }), {"shards missing: shard-1-of-3.csv"}},
        {"doubled",
         edit([](auto& s) {
             // The same shard under a second path; the message has to name both files so that the
             // user can tell which copy to drop.
             s.push_back({"copy/shard-2-of-3.csv", s[2].text});
         }),
         {"copy/shard-2-of-3.csv", "given twice", "out/shard-2-of-3.csv"}},
        {"other content",
         replaceShard1(otherContent),
         {"elsewhere/shard-1-of-3.csv", "another sweep", "content"}},
        {"other seeds", replaceShard1(otherSeeds), {"elsewhere/shard-1-of-3.csv", "seeds 7 2, not 7 2 9"}},
        {"other levels", replaceShard1(otherLevels), {"elsewhere/shard-1-of-3.csv", "4 levels, not 3"}},
        {"other skills",
         replaceShard1(otherSkills),
         {"elsewhere/shard-1-of-3.csv", "skills good never, not never good"}},
        {"other shard count",
         edit([&](auto& s) { s[0] = Shards(whole, 2)[0]; }),
         {"out/shard-0-of-2.csv", "one of 3 shards"}},
        {"cut short", edit([&](auto& s) { s[1].text = lastRowOf1; }), {"out/shard-1-of-3.csv", "missing"}},
        {"a run of another shard",
         edit([&](auto& s) {
             // Appends shard 0's text from its first run's row to its end. The search includes the
             // newline before the row so that it matches at the start of a line, and the + 1
             // leaves that newline out. Both texts of shard 0 are equal, so a position found in
             // one is valid in the other.
             s[1].text += Shards(whole, 3)[0].text.substr(s[0].text.find("\n1,1,never,7,") + 1);
         }),
         {"out/shard-1-of-3.csv", "level 1, 1 unit, skill never, seed 7 belongs to shard 0/3"}},
        {"a whole sweep's CSV",
         edit([&](auto& s) { s[0].text = SweepCsv(whole); }),
         {"out/shard-0-of-3.csv: line 2", "not a shard"}},
        {"not a sweep file",
         edit([](auto& s) { s[2].text = "level,units\n1,2\n"; }),
         {"out/shard-2-of-3.csv: line 1"}},
        {"a broken row",
         edit([](auto& s) { s[2].text += "2,1,good,7,won,12,abc,3,5,2,0,3.5,-1,20\n"; }),
         {"out/shard-2-of-3.csv: line ", "not a row"}},
        {"a row of an unknown skill",
         edit([](auto& s) { s[2].text += "2,1,clever,7,won,12,0,3,5,2,0,3.5,-1,20\n"; }),
         {"out/shard-2-of-3.csv: line ", "not a row"}},
        {"a row without the newer columns",
         edit([](auto& s) { s[2].text += "2,1,good,7,won,12,0,3\n"; }),
         {"out/shard-2-of-3.csv: line ", "not a row"}},
        {"nothing", {}, {"no shard files"}},
    };
    for (const Case& c : cases) {
        SweepTable merged;
        std::string error;
        EXPECT_FALSE(MergeShards(c.shards, merged, error)) << c.what;
        // The fragments are looked up one by one, so the wording between them may change without
        // breaking the test.
        for (const std::string& s : c.said)
            EXPECT_NE(error.find(s), std::string::npos) << c.what << ": " << error;
    }
}

// Six significant digits, as a stream prints by default: 211/60 = 3.51666... becomes 3.51667, and
// 1500/60 becomes 25 with no decimal point. The table holds one of the plan's 72 runs, so the CSV
// can be written from an incomplete table.
TEST(SweepTable, TheCsvNamesWhatWasMeasuredAndRoundsLikeTheStream) {
    SweepTable t;
    t.plan = Plan();
    SweepRow r{{2, 3, BotSkill::Good, 9}, {}};
    r.record.result = "won";
    r.record.atLanding = 40;
    r.record.bossHp = -0.5f;
    r.record.seconds = 2253.0 / 60.0;
    r.record.rows = 6;
    r.record.rowsPassed = 6;
    r.record.peakRow = 6;
    r.record.takeoff = 211.0 / 60.0;
    r.record.bossFight = 4.0 + 1.0 / 60.0;
    r.record.controlled = 1500.0 / 60.0;
    t.rows.push_back(r);
    EXPECT_EQ(SweepCsv(t),
              "# skycrowd sweep: content fnv1a64:0123456789abcdef, levels 3, units 1-4, seeds 7 2 9, skills "
              "never good\n"
              "level,units,skill,seed,result,unitsAtLanding,bossHp,seconds,rows,rowsPassed,peakRow,takeoff,"
              "bossFight,controlled\n"
              "2,3,good,9,won,40,-0.5,37.55,6,6,6,3.51667,4.01667,25\n");
    // The header line has to carry the whole plan, in order, since it is parsed back into an equal
    // one.
    SweepPlan back;
    std::string error;
    ASSERT_TRUE(SweepPlan::ParseHeaderLine(t.plan.HeaderLine(), back, error)) << error;
    EXPECT_EQ(back, t.plan);
}

TEST(SweepFingerprint, Fnv1aGivesThePublishedValues) {
    EXPECT_EQ(Fnv1a64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(Fnv1a64("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(Fnv1a64("foobar"), 0x85944171f73967e8ull);
    // The second argument carries the hash so far, so data fed in pieces gives the same value as
    // data hashed at once.
    EXPECT_EQ(Fnv1a64("bar", Fnv1a64("foo")), Fnv1a64("foobar"));
}

TEST(SweepFingerprint, FollowsEveryNameAndByteOfTheFolder) {
    const fs::path dir = fs::temp_directory_path() / ("skycrowd-fingerprint-" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id may have left, as a stray file would change
    // the fingerprint.
    fs::remove_all(dir);
    auto write = [&](const fs::path& folder, const std::string& name, const std::string& text) {
        // A name may lie in a folder that does not exist yet, such as templates/t.json.
        fs::create_directories((folder / name).parent_path());
        // Binary mode keeps the bytes as given. The stream is a temporary that closes at the end
        // of the statement, so the file is complete before it is fingerprinted.
        std::ofstream(folder / name, std::ios::binary | std::ios::trunc) << text;
    };
    // Builds a new folder with the same three files, applies the change and returns the word. It
    // uses EXPECT because ASSERT can only return from a function without a result.
    auto make = [&](const std::string& name, auto change) {
        const fs::path f = dir / name;
        write(f, "build.json", "{\"scenes\":[]}");
        write(f, "scenes/a.json", "ab");
        write(f, "scenes/b.json", "c");
        change(f);
        std::string word, error;
        EXPECT_TRUE(ContentFingerprint(f.string(), word, error)) << error;
        return word;
    };
    const std::string base = make("base", [](const fs::path&) {});
    // The prefix has 8 characters, and 64 bits take 16 hex digits.
    EXPECT_EQ(base.size(), 8u + 16u);
    EXPECT_EQ(base.rfind("fnv1a64:", 0), 0u);
    // The two folders differ only in their own name, which therefore must not count.
    EXPECT_EQ(make("same", [](const fs::path&) {}), base);
    // A set drops duplicates, so a size of 5 proves that the five words differ from each other,
    // not just from the base. The added file is empty, so its name alone has to change the word.
    const std::set<std::string> changed = {
        make("edited", [&](const fs::path& f) { write(f, "scenes/b.json", "d"); }),
        make("moved byte",
             [&](const fs::path& f) {
                 // The files held "ab" and "c" and now hold "a" and "bc". Joined, both read "abc",
                 // so the word has to depend on where one file ends and the next begins.
                 write(f, "scenes/a.json", "a");
                 write(f, "scenes/b.json", "bc");
             }),
        make("renamed", [&](const fs::path& f) { fs::rename(f / "scenes/b.json", f / "scenes/c.json"); }),
        make("added", [&](const fs::path& f) { write(f, "templates/t.json", ""); }),
        make("removed", [&](const fs::path& f) { fs::remove(f / "scenes/b.json"); }),
    };
    EXPECT_EQ(changed.size(), 5u);
    EXPECT_EQ(changed.count(base), 0u);
    std::string word, error;
    EXPECT_FALSE(ContentFingerprint((dir / "absent").string(), word, error));
    EXPECT_NE(error.find("absent"), std::string::npos) << error;
    fs::remove_all(dir);
}

TEST(SweepFingerprint, CountsLinksInsideAndRefusesLinksOut) {
    const fs::path dir =
        fs::temp_directory_path() / ("skycrowd-fingerprint-links-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const fs::path outside = dir / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "gate.json") << "{}";
    // Returns the folder and not its word, because the cases below need folders whose fingerprint
    // is refused.
    auto make = [&](const std::string& name, auto change) {
        const fs::path f = dir / name;
        fs::create_directories(f / "templates");
        std::ofstream(f / "build.json") << "{\"scenes\":[]}";
        std::ofstream(f / "templates/gate.json") << "{}";
        change(f);
        return f;
    };
    const auto word = [](const fs::path& f) {
        std::string w, error;
        EXPECT_TRUE(ContentFingerprint(f.string(), w, error)) << error;
        return w;
    };
    const std::string base = word(make("base", [](const fs::path&) {}));
    // A link inside counts as its name and where it leads: adding one, or pointing it elsewhere, changes the
    // word.
    const std::string linked = word(make(
        "linked", [](const fs::path& f) { fs::create_symlink("gate.json", f / "templates/other.json"); }));
    const std::string relinked = word(make("relinked", [](const fs::path& f) {
        // A relative link is resolved from the folder it lies in, so from templates this leads to
        // the build.json of the same content folder and stays inside.
        fs::create_symlink("../build.json", f / "templates/other.json");
    }));
    EXPECT_NE(linked, base);
    EXPECT_NE(relinked, linked);
    // Two folders at different paths with the same link to a folder must agree, so the word may
    // not contain the absolute path the link resolves to.
    EXPECT_EQ(
        word(make("folder linked", [](const fs::path& f) { fs::create_symlink("templates", f / "t"); })),
        word(make("folder linked again",
                  [](const fs::path& f) { fs::create_symlink("templates", f / "t"); })));

    // Links out are refused by name, and nothing behind them is read (a link to a huge tree costs nothing).
    struct Out {
        const char* name;
        fs::path target;
    };
    // A file link, an absolute folder, the parent folder and a target that does not exist. The
    // last is refused with the same message as the others: where a link leads decides, not whether
    // anything is there.
    const Out outs[] = {{"templates/out.json", outside / "gate.json"},
                        {"system", "/usr"},
                        {"up", ".."},
                        {"dangling", outside / "none.json"}};
    for (const Out& o : outs) {
        // The case's position names its folder, out-0 to out-3, since a link name may contain a
        // slash. The subtraction works only while the loop takes the cases by reference.
        const fs::path f = make(std::string("out-") + std::to_string(&o - outs),
                                [&](const fs::path& at) { fs::create_symlink(o.target, at / o.name); });
        std::string w, error;
        EXPECT_FALSE(ContentFingerprint(f.string(), w, error)) << o.name;
        // The link is named by its path within the content folder, for example
        // 'templates/out.json'.
        EXPECT_NE(error.find(std::string("'") + o.name + "' leads out of the content folder"),
                  std::string::npos)
            << error;
    }
    // Removing the tree deletes the links themselves and does not follow them, so /usr and the
    // parent folder are left alone.
    fs::remove_all(dir);
}

}  // namespace
