#pragma once
// The balance chart of `skycrowd --sweep`, for a designer: levels (rows) against starting units
// (columns), each cell coloured by its share of wins and labelled with that share and the units that
// reached the boss, under a title naming the content and the seeds, with named axes and a legend; beside
// it, one curve a bot skill: the smallest starting crowd that wins a level in every seed, and the share of
// runs won, level by level. Written as SVG, alone (sweep.svg) and inside an HTML report (sweep.html).
#include <cstdint>
#include <string>
#include <vector>

#include "app/Bot.h"

namespace skycrowd::app {

struct SweepChartRun {
    int level = 0;  // from 1
    int units = 0;  // starting units
    std::uint64_t seed = 0;
    std::string result;       // "won", "lost", "unfinished"
    int unitsAtLanding = -1;  // units that reached the boss; -1 when none got there
    BotSkill skill = BotSkill::Good;
};

struct SweepChartInfo {
    std::string content;  // the content folder swept
    std::vector<std::uint64_t> seeds;
    int levels = 0;
    int units = 0;
    std::vector<BotSkill> skills{BotSkill::Good};  // the grid shows `good` when swept, else the first
};

/// Reads the rows of sweep.csv by its column names (a table without a skill column is of the good bot);
/// false with `error` naming the line that does not fit.
bool ReadSweepCsv(const std::string& path, std::vector<SweepChartRun>& runs, std::string& error);

/// The chart as a standalone SVG document.
std::string SweepChartSvg(const std::vector<SweepChartRun>& runs, const SweepChartInfo& info);

/// Reads `csvPath` and writes sweep.svg and sweep.html beside it; false with `error`.
bool WriteSweepReport(const std::string& csvPath, const SweepChartInfo& info, std::string& error);

}  // namespace skycrowd::app
