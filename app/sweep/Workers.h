#pragma once
// The sweep's runs played in worker processes: each worker is this binary started again with
// `--sweep-worker`, so every run has the game's singletons of one process to itself and a worker that
// crashes or hangs costs its own run only. The parent hands out one run at a time (a free worker takes the
// next), keeps the results in the runs' order, and starts a new worker in place of one that died.
//
// The parent and a worker talk in lines: the parent writes "level units seed" to the worker's stdin, the
// worker answers on its stdout "ok level units seed result unitsAtLanding bossHp seconds" (exact values)
// or "error level units seed why". The worker ends at the end of its stdin.
#include <functional>
#include <string>
#include <vector>

#include "app/sweep/SweepTable.h"

namespace skycrowd::app {

struct RunOutcome {
    bool ok = false;
    LevelRecord record;  // when ok
    std::string error;   // when not: why the run gave no result
};

struct WorkerPoolOptions {
    std::string binary;                   // the program to start (this one: /proc/self/exe)
    std::vector<std::string> workerArgs;  // its arguments; "--save-dir <savesRoot>/wN" is added per worker
    std::string savesRoot;                // a folder for the workers' save folders
    int jobs = 1;                         // [Limit: >= 1] workers at a time (no more than there are runs)
    double timeoutSeconds = 300;  // [Limit: > 0] wall-clock bound of one run; then the worker is killed
    int stopFd = -1;  // once readable, every worker is killed and the runs not yet played fail (-1: none)
};

/// Called in the parent after each run, in the order the runs end.
using RunDone = std::function<void(std::size_t runIndex, const RunOutcome& outcome)>;

/// Plays every run; outcomes[i] is the outcome of runs[i]. Returns when every run has an outcome, or at once
/// when `stopFd` becomes readable (the runs then unplayed have failed outcomes saying so).
std::vector<RunOutcome> PlayInWorkers(const WorkerPoolOptions& options, const std::vector<SweepRun>& runs,
                                      const RunDone& done);

/// Plays one run in this process: true with the level's record, or false with the reason.
using PlayRun = std::function<bool(const SweepRun& run, LevelRecord& record, std::string& error)>;

/// The worker's side: reads runs from stdin until its end, plays each with `play`, answers on stdout.
/// Anything else the game prints on stdout goes to /dev/null, so it cannot break the answers.
int ServeSweepRuns(const PlayRun& play);

}  // namespace skycrowd::app
