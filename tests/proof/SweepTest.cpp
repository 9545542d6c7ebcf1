// `skycrowd --sweep` on a content copy cut down to its first level: one CSV row a run, a chart of the runs.
#include <gmock/gmock.h>
#include <algorithm>
#include <fstream>
#include <set>

#include "tests/proof/ProofSupport.h"

namespace {

struct Sweep : proof::TempDirTest {};

TEST_F(Sweep, WritesOneRowARunAndAChart) {
    const proof::fs::path content = CopyContent();
    nlohmann::json build = proof::ReadJson(content / "build.json");
    build["scenes"] = nlohmann::json::array({build["scenes"][0], build["scenes"][1]});
    proof::WriteJson(content / "build.json", build);
    const proof::fs::path out = dir / "sweep";
    proof::RunResult r = proof::Skycrowd("--sweep --sweep-units 2 --sweep-seeds 4 5 --content " +
                                         content.string() + " --sweep-out " + out.string());
    ASSERT_EQ(r.code, 0) << r.out;

    const std::vector<std::string> rows = proof::Lines(proof::ReadText(out / "sweep.csv"));
    ASSERT_EQ(rows.size(), 6u) << r.out;
    // What was measured heads the table: the content's fingerprint, the levels, crowds and seeds.
    EXPECT_THAT(
        rows[0],
        testing::MatchesRegex(
            "# skycrowd sweep: content fnv1a64:[0-9a-f]{16}, levels 1, units 1-2, seeds 4 5, skills good"));
    EXPECT_EQ(rows[1],
              "level,units,skill,seed,result,unitsAtLanding,bossHp,seconds,rows,rowsPassed,peakRow,takeoff,"
              "bossFight,controlled");
    const char* starts[] = {"1,1,good,4,", "1,1,good,5,", "1,2,good,4,", "1,2,good,5,"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i + 2].rfind(starts[i], 0), 0u) << rows[i + 2];
        EXPECT_TRUE(rows[i + 2].find(",won,") != std::string::npos ||
                    rows[i + 2].find(",lost,") != std::string::npos)
            << rows[i + 2];
    }
    // A PNG of one row of two cells (40 px each, 4 px gaps): 92 x 48.
    const std::string png = proof::ReadText(out / "sweep.png");
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    auto be32 = [&](std::size_t at) {
        return (unsigned(std::uint8_t(png[at])) << 24) | (unsigned(std::uint8_t(png[at + 1])) << 16) |
               (unsigned(std::uint8_t(png[at + 2])) << 8) | unsigned(std::uint8_t(png[at + 3]));
    };
    EXPECT_EQ(be32(16), 92u);
    EXPECT_EQ(be32(20), 48u);
    // The saves of the runs are not left behind.
    const std::set<std::string> written{"sweep.csv", "sweep.png", "sweep.svg", "sweep.html"};
    std::set<std::string> found;
    for (const auto& e : proof::fs::directory_iterator(out)) found.insert(e.path().filename().string());
    EXPECT_EQ(found, written);
    // The closing message and the help name the same files as were written.
    auto named = [](const std::string& text) {
        std::set<std::string> files;
        for (std::size_t at = text.find("sweep."); at != std::string::npos;
             at = text.find("sweep.", at + 1)) {
            const std::size_t end = text.find_first_of(", )\n", at);
            const std::string name = text.substr(at, end - at);
            if (name.find('.') + 1 < name.size()) files.insert(name);
        }
        return files;
    };
    const std::string said = r.out.substr(r.out.find(" runs in "));
    EXPECT_EQ(named(said.substr(0, said.find('\n'))), written) << r.out;
    const std::string help = proof::Skycrowd("--help").out;
    const std::size_t line = help.find("  --sweep ");
    ASSERT_NE(line, std::string::npos) << help;
    EXPECT_EQ(named(help.substr(line, help.find('\n', line) - line)), written) << help;
}

// The bot's skills are an axis of their own: one row a skill in the order given, one block of cells each.
TEST_F(Sweep, PlaysEachSkillInTheOrderGiven) {
    const proof::fs::path content = CopyContent();
    nlohmann::json build = proof::ReadJson(content / "build.json");
    build["scenes"] = nlohmann::json::array({build["scenes"][0], build["scenes"][1]});
    proof::WriteJson(content / "build.json", build);
    const proof::fs::path out = dir / "sweep";
    proof::RunResult r = proof::Skycrowd(
        "--sweep --sweep-units 1 --sweep-seeds 4 --sweep-skills random never good "
        "--content " +
        content.string() + " --sweep-out " + out.string());
    ASSERT_EQ(r.code, 0) << r.out;
    const std::vector<std::string> rows = proof::Lines(proof::ReadText(out / "sweep.csv"));
    ASSERT_EQ(rows.size(), 5u) << r.out;
    EXPECT_THAT(rows[0], testing::EndsWith(", skills random never good"));
    const char* starts[] = {"1,1,random,4,", "1,1,never,4,", "1,1,good,4,"};
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(rows[i + 2].rfind(starts[i], 0), 0u) << rows[i + 2];
    // Every row has all fourteen columns, whatever the skill.
    for (std::size_t i = 2; i < 5; ++i)
        EXPECT_EQ(std::count(rows[i].begin(), rows[i].end(), ','), 13) << rows[i];
    const std::string png = proof::ReadText(out / "sweep.png");
    ASSERT_GE(png.size(), 24u);
    const unsigned width = (unsigned(std::uint8_t(png[16])) << 24) | (unsigned(std::uint8_t(png[17])) << 16) |
                           (unsigned(std::uint8_t(png[18])) << 8) | unsigned(std::uint8_t(png[19]));
    EXPECT_EQ(width, 4u + 3u * 44u + 2u * 24u);  // three blocks of one cell, wider gaps between them
    EXPECT_THAT(proof::ReadText(out / "sweep.svg"), testing::HasSubstr(">random bot</text>"));
}

// The bot's skills as a player would show them on the glass: `never` touches it once (the start), the
// random one slides as its seed says, the same for the same seed and otherwise for another.
TEST_F(Sweep, EachSkillSteersItsOwnWayAndTheRandomOneByItsSeed) {
    auto record = [&](const std::string& skill, int seed) {
        const proof::fs::path file = dir / ("input-" + skill + "-" + std::to_string(seed) + ".jsonl");
        const proof::RunResult r = proof::Skycrowd(
            "--headless --bot --quiet --bot-skill " + skill + " --seed " + std::to_string(seed) +
            " --save-dir " + (dir / ("save-" + skill + std::to_string(seed))).string() + " --content " +
            std::string(SKYCROWD_CONTENT) + " --record " + file.string());
        EXPECT_EQ(r.code, 0) << r.out;
        return proof::Lines(proof::ReadText(file));
    };
    const auto moves = [](const std::vector<std::string>& lines) {
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.find("\"move\"") != std::string::npos; });
    };
    const std::vector<std::string> never = record("never", 3), good = record("good", 3);
    const std::vector<std::string> random3 = record("random", 3), again = record("random", 3),
                                   random4 = record("random", 4);
    EXPECT_EQ(moves(never), 0) << "the never bot slid its finger";
    EXPECT_GT(moves(good), 0);
    EXPECT_GT(moves(random3), 0);
    EXPECT_EQ(random3, again) << "one seed, two different games";
    EXPECT_NE(random3, random4) << "two seeds, the same slides";
    EXPECT_NE(random3, good);
}

// A level that cannot be loaded is skipped by the game for the next one; the sweep says so and records
// nothing for it, rather than the next level's play under its number.
TEST_F(Sweep, ALevelThatCannotBeLoadedIsReportedAndNotRecordedAsTheNextOne) {
    const proof::fs::path content = CopyContent();
    nlohmann::json build = proof::ReadJson(content / "build.json");
    build["scenes"] = nlohmann::json::array({build["scenes"][0], build["scenes"][1], build["scenes"][2]});
    proof::WriteJson(content / "build.json", build);
    std::ofstream(content / build["scenes"][1].get<std::string>()) << "{ broken";
    const proof::fs::path out = dir / "sweep";
    proof::RunResult r = proof::Skycrowd("--sweep --sweep-units 1 --sweep-seeds 4 --content " +
                                         content.string() + " --sweep-out " + out.string());
    EXPECT_NE(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("level 1, 1 unit, skill good, seed 4: level 1 could not be loaded: "),
              std::string::npos)
        << r.out;
    const std::vector<std::string> rows = proof::Lines(proof::ReadText(out / "sweep.csv"));
    ASSERT_EQ(rows.size(), 3u) << r.out;
    EXPECT_EQ(rows[2].rfind("2,1,good,4,", 0), 0u) << "only level 2's own run: " << rows[2];
}

}  // namespace
