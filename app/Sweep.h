#pragma once
// `skycrowd --sweep`: every level played by the bot from starting crowds of 1..N units, once per skill and
// seed (docs/sweep.md). Writes <out>/sweep.csv (one row a run), <out>/sweep.png (a chart of the share of
// wins, one row of cells a level, one column a starting crowd, one block a skill) and the same chart
// labelled as sweep.svg and in sweep.html; a progress bar on a terminal. The runs are
// played in worker processes (--jobs); a shard (--sweep-shard K/N) plays every N-th run into a shard file,
// and --sweep-merge joins the shards of one sweep into the files of the whole run.
#include <cstdint>
#include <string>
#include <vector>

#include "app/Bot.h"

namespace skycrowd::app {

struct Options;

/// The files a whole sweep writes (a run or a merge), as the help and the closing message name them.
inline constexpr const char* kSweepFiles = "sweep.csv, sweep.png, sweep.svg, sweep.html";

struct SweepOptions {
    std::string contentDir = "content";
    std::string outDir = "sweep";
    int maxUnits = 9;  // 1..9: the board has 9 plates
    std::vector<std::uint64_t> seeds{1, 2, 3};
    std::vector<BotSkill> skills{BotSkill::Good};
    double maxSeconds = 600;         // game time cap of one run
    int jobs = 0;                    // worker processes; 0: one a usable core
    std::string shard;               // "K/N": play only shard K of N into <out>/shard-K-of-N.csv
    std::vector<std::string> merge;  // shard files or folders of them to join (no runs are played)
    double runTimeout = 300;         // wall-clock seconds one run may take before its worker is killed
    bool worker = false;             // serve runs on stdin/stdout (started by a sweep, not by hand)
    std::string saveDir;             // the worker's save folder
};

SweepOptions SweepOptionsFrom(const Options& options);

/// 0 when every run played to a level end; 1 when a run could not start or finish, the content could not
/// be read, or shards were refused; messages on stderr.
int RunSweep(const SweepOptions& options);

}  // namespace skycrowd::app
