#pragma once
// `skycrowd --sweep`: every level played by the bot from starting crowds of 1..N units, once per seed
// (docs/validate.md, "Sweeps"). Writes <out>/sweep.csv (one row a run) and <out>/sweep.png (a chart of the
// share of wins, one row of cells a level, one column a starting crowd); a progress bar on a terminal.
#include <cstdint>
#include <string>
#include <vector>

namespace skycrowd::app {

struct SweepOptions {
    std::string contentDir = "content";
    std::string outDir = "sweep";
    int maxUnits = 9;  // 1..9: the board has 9 plates
    std::vector<std::uint64_t> seeds{1, 2, 3};
    double maxSeconds = 600;  // game time cap of one run
};

/// 0 when every run played to a level end; 1 when a run could not start or finish; messages on stderr.
int RunSweep(const SweepOptions& options);

}  // namespace skycrowd::app
