// `skycrowd --sweep` on a content copy cut down to its first level: one CSV row a run, a chart of the runs.
#include <gmock/gmock.h>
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
    EXPECT_THAT(rows[0],
                testing::MatchesRegex(
                    "# skycrowd sweep: content fnv1a64:[0-9a-f]{16}, levels 1, units 1-2, seeds 4 5"));
    EXPECT_EQ(rows[1], "level,units,seed,result,unitsAtLanding,bossHp,seconds");
    const char* starts[] = {"1,1,4,", "1,1,5,", "1,2,4,", "1,2,5,"};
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
    EXPECT_NE(r.out.find("level 1, 1 unit, seed 4: level 1 could not be loaded: "), std::string::npos)
        << r.out;
    const std::vector<std::string> rows = proof::Lines(proof::ReadText(out / "sweep.csv"));
    ASSERT_EQ(rows.size(), 3u) << r.out;
    EXPECT_EQ(rows[2].rfind("2,1,4,", 0), 0u) << "only level 2's own run: " << rows[2];
}

}  // namespace
