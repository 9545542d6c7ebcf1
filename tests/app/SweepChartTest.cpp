// The sweep's chart says in words what its colours say: axes, title, each cell's wins and units, a legend.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/SweepChart.h"

namespace {

using skycrowd::app::SweepChartRun;

// A plain substring search. Needles such as ">level</text>" include the closing tag, so they match
// a whole label end and not a word inside a longer one.
bool Has(const std::string& svg, const std::string& text) {
    return svg.find(text) != std::string::npos;
}

TEST(SweepChart, NamesAxesTitleCellsAndLegend) {
    const std::vector<SweepChartRun> runs{
        {1, 1, 1, "won", 12},  {1, 1, 2, "lost", 3}, {1, 1, 3, "won", 13},  // 2 of 3, 28/3 at the boss
        {1, 2, 1, "lost", -1},                                              // nobody reached the boss
        {2, 2, 1, "won", 20},
    };
    // The plan spans 2 levels by up to 3 starting units, so the grid has 2 x 3 = 6 cells while the
    // runs fill just three of them. The ampersand in the content name has to come out as an
    // entity, because SVG is XML.
    const std::string svg = skycrowd::app::SweepChartSvg(runs, {"content & more", {1, 2, 3}, 2, 3});
    EXPECT_TRUE(Has(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\""));
    EXPECT_TRUE(Has(svg, ">starting units</text>"));
    EXPECT_TRUE(Has(svg, ">level</text>"));
    EXPECT_TRUE(Has(svg, "content: content &amp; more · seeds: 1, 2, 3 · 5 runs"));
    EXPECT_TRUE(Has(svg, ">2/3 won</text>"));
    // The mean takes in the lost run as well: (12 + 3 + 13) / 3 = 9.33, shown with one decimal,
    // while a whole mean such as 20 below is shown without one.
    EXPECT_TRUE(Has(svg, ">9.3 at boss</text>"));
    EXPECT_TRUE(Has(svg, ">0/1 won</text>"));
    EXPECT_TRUE(Has(svg, ">none at boss</text>"));
    EXPECT_TRUE(Has(svg, ">1/1 won</text>"));
    EXPECT_TRUE(Has(svg, ">20 at boss</text>"));
    // Levels 1..2 by units 1..3: three cells had no run.
    std::size_t noRun = 0;
    // Each search starts one character past the last hit, so every label is counted once.
    for (std::size_t at = svg.find(">no run</text>"); at != std::string::npos;
         at = svg.find(">no run</text>", at + 1))
        ++noRun;
    EXPECT_EQ(noRun, 3u + 1u);  // and the legend's own
    EXPECT_TRUE(Has(svg, "share of runs won"));
    EXPECT_TRUE(Has(svg, ">0%</text>"));
    EXPECT_TRUE(Has(svg, ">100%</text>"));
}

TEST(SweepChart, DrawsOneCurveASkillAndTheGridOfTheGoodBot) {
    using skycrowd::app::BotSkill;
    constexpr BotSkill never = BotSkill::Never, good = BotSkill::Good;
    // Level 1: good wins from 1 unit, never from 2; level 2: good from 2, never not at all.
    const std::vector<SweepChartRun> runs{
        {1, 1, 1, "won", 12, good},   {1, 2, 1, "won", 20, good},  {1, 1, 1, "lost", 2, never},
        {1, 2, 1, "won", 7, never},   {2, 1, 1, "lost", -1, good}, {2, 2, 1, "won", 9, good},
        {2, 1, 1, "lost", -1, never}, {2, 2, 1, "lost", 1, never},
    };
    const std::string svg = skycrowd::app::SweepChartSvg(runs, {"c", {1}, 2, 2, {never, good}});
    EXPECT_TRUE(Has(svg, "(good bot) and by skill"));
    EXPECT_TRUE(Has(svg, ">never bot</text>"));
    EXPECT_TRUE(Has(svg, ">good bot</text>"));
    EXPECT_TRUE(Has(svg, "smallest crowd that wins every seed"));
    // The grid holds the good bot's runs only: level 1 from 1 unit is 1/1 won, not 1/2.
    EXPECT_FALSE(Has(svg, ">1/2 won</text>"));
    EXPECT_TRUE(Has(svg, ">12 at boss</text>"));
    EXPECT_FALSE(Has(svg, ">7 at boss</text>"));
    // Two curves in each of the two panels, one point a level each and a step between the two levels.
    std::size_t points = 0, steps = 0;
    for (std::size_t at = svg.find("<circle"); at != std::string::npos; at = svg.find("<circle", at + 1))
        ++points;
    for (std::size_t at = svg.find("stroke-width=\"2.5\""); at != std::string::npos;
         at = svg.find("stroke-width=\"2.5\"", at + 1))
        ++steps;
    EXPECT_EQ(points, 2u * 2u * 2u);
    EXPECT_EQ(steps, 2u * 2u);
    EXPECT_TRUE(Has(svg, "<title>never, level 2</title>"));
    EXPECT_TRUE(Has(svg, "<title>good, level 2</title>"));
}

TEST(SweepChart, ReportFromTheCsvAndItsErrors) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("skycrowd-chart-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream(dir / "sweep.csv") << "level,units,seed,result,unitsAtLanding,bossHp,seconds\n"
                                         << "1,1,1,won,12,0,30.5\n1,2,1,lost,-1,10,20\n";
    }
    std::string error;
    ASSERT_TRUE(skycrowd::app::WriteSweepReport((dir / "sweep.csv").string(), {"content", {1}, 1, 2}, error))
        << error;
    std::stringstream html;
    html << std::ifstream(dir / "sweep.html").rdbuf();
    EXPECT_TRUE(Has(html.str(), "<!doctype html>"));
    EXPECT_TRUE(Has(html.str(), ">1/1 won</text>"));
    EXPECT_TRUE(std::filesystem::exists(dir / "sweep.svg"));

    // The sweep's own columns, a skill on each row.
    {
        std::ofstream(dir / "sweep.csv")
            << "# skycrowd sweep: content c, levels 1, units 1-1, seeds 1, skills random\n"
            << "level,units,skill,seed,result,unitsAtLanding,bossHp,seconds,rows,rowsPassed,peakRow,takeoff,"
               "bossFight,controlled\n"
            << "1,1,random,1,lost,3,2,30,5,5,0,3.2,4,20\n";
    }
    std::vector<SweepChartRun> read;
    ASSERT_TRUE(skycrowd::app::ReadSweepCsv((dir / "sweep.csv").string(), read, error)) << error;
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].skill, skycrowd::app::BotSkill::Random);
    EXPECT_EQ(read[0].unitsAtLanding, 3);
    EXPECT_EQ(read[0].result, "lost");

    {
        std::ofstream(dir / "sweep.csv")
            << "level,units,seed,result,unitsAtLanding\n1,1,1,won,12\n1,x,1,won,3\n";
    }
    std::vector<SweepChartRun> runs;
    EXPECT_FALSE(skycrowd::app::ReadSweepCsv((dir / "sweep.csv").string(), runs, error));
    EXPECT_TRUE(Has(error, "line 3")) << error;
    std::filesystem::remove_all(dir);
}

}  // namespace
