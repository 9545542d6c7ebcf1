// The sweep's worker pool with stand-in workers (shell scripts), so that what a worker does wrong can be
// chosen: the pool must end, with every run's outcome, whatever its workers do.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "app/sweep/Workers.h"

namespace {

using namespace skycrowd::app;
namespace fs = std::filesystem;

std::vector<SweepRun> Runs(int n) {
    std::vector<SweepRun> runs;
    for (int i = 0; i < n; ++i) runs.push_back({1, 1 + i % 3, BotSkill::Good, std::uint64_t(i + 1)});
    return runs;
}

// Every stand-in answers each run it is given as failed (an answer the pool accepts), then does what
// `afterInput` says once its input ends.
WorkerPoolOptions StandIns(const std::string& afterInput, const fs::path& saves) {
    WorkerPoolOptions o;
    o.binary = "/bin/sh";
    o.workerArgs = {"-c", "while read -r run; do echo \"error $run failed on purpose\"; done; " + afterInput};
    o.savesRoot = saves.string();
    o.jobs = 2;
    o.timeoutSeconds = 1;
    return o;
}

TEST(SweepWorkers, ThePoolEndsWithEveryOutcomeWhateverItsIdleWorkersDoOnceTheirInputEnds) {
    const fs::path saves = fs::temp_directory_path() / ("skycrowd-workers-" + std::to_string(::getpid()));
    fs::create_directories(saves);
    struct Case {
        const char* what;
        const char* afterInput;
    } cases[] = {
        {"exits", "exit 0"},
        {"fails", "exit 3"},
        // Neither may hold the sweep: both are killed once a run's bound has passed.
        {"hangs on its way out", "exec sleep 600"},
        {"stops itself", "kill -STOP $$"},
    };
    for (const Case& c : cases) {
        const std::vector<SweepRun> runs = Runs(5);
        std::vector<std::size_t> told;
        const std::vector<RunOutcome> outcomes =
            PlayInWorkers(StandIns(c.afterInput, saves), runs,
                          [&](std::size_t i, const RunOutcome&) { told.push_back(i); });
        ASSERT_EQ(outcomes.size(), runs.size()) << c.what;
        for (const RunOutcome& outcome : outcomes) {
            EXPECT_FALSE(outcome.ok) << c.what;
            EXPECT_EQ(outcome.error, "failed on purpose") << c.what;
        }
        EXPECT_EQ(told.size(), runs.size()) << c.what;
        // No worker is left behind, running or unreaped.
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << c.what;
        EXPECT_EQ(errno, ECHILD) << c.what;
    }
    fs::remove_all(saves);
}

}  // namespace
