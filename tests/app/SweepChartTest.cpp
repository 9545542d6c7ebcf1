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

TEST(SweepChart, ReportFromTheCsvAndItsErrors) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("skycrowd-chart-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        // The unnamed stream is destroyed at the end of its statement, which flushes and closes
        // the file before the report reads it.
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

    { std::ofstream(dir / "sweep.csv") << "level,units,seed,result\n1,1,1,won,12\n1,x,1,won,3\n"; }
    std::vector<SweepChartRun> runs;
    EXPECT_FALSE(skycrowd::app::ReadSweepCsv((dir / "sweep.csv").string(), runs, error));
    EXPECT_TRUE(Has(error, "line 3")) << error;
    std::filesystem::remove_all(dir);
}

}  // namespace
