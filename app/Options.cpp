#include "app/Options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/sweep/SweepTable.h"

namespace skycrowd::app {

std::optional<int> Parse(int argc, char** argv, Options& o) {
    CLI::App cli{"skycrowd: lead a crowd of stick figures over gates and enemies to the boss"};
    cli.set_version_flag("--version", std::string("skycrowd ") + SKYCROWD_VERSION);
    cli.add_flag("--headless", o.headless, "run without a window at a fixed frame time and print a report");
    cli.add_option("--content", o.contentDir,
                   "folder with build.json, scenes and templates (default: beside the executable, or the "
                   "installed one)")
        ->check(CLI::ExistingDirectory);
    cli.add_option("--save-dir", o.saveDir, "folder of the save database (default: the user's data folder)");
    cli.add_option("--seed", o.seed, "seed of all randomness (runs with the same seed repeat exactly)")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--fps", o.fps, "frames per second of the headless run")->check(CLI::Range(1, 1000));
    cli.add_option("--max-seconds", o.maxSeconds, "stop after this much game time (seconds)")
        ->check(CLI::Range(0.0, 1.0e7));
    cli.add_option("--trace", o.tracePath, "write every gameplay event, save write and analytics call as JSON lines");
    cli.add_flag("--quiet", o.quiet, "print only the report");
    cli.add_flag("--bot", o.bot, "let the built-in bot play: start, steer towards the best gates, go on after each end");
    cli.add_option("--levels", o.levels, "with --bot: stop after this many levels have ended")->check(CLI::Range(1, 100000));
    cli.add_option("--record", o.recordPath, "with --bot: write the bot's taps and drags as an input script");
    cli.add_flag("--bot-merge", o.botMerge, "with --bot: merge every pair of equal units before each start");
    cli.add_option("--input", o.inputPath, "replay an input script (see docs/input-script.md)")->check(CLI::ExistingFile);
    cli.add_option("--report", o.report, "report format: text or json")->check(CLI::IsMember({"text", "json"}));
    cli.add_option("--screenshot", o.screenshots, "write what is on screen at the matching --at time to this PNG");
    cli.add_option("--at", o.screenshotTimes, "game seconds of each --screenshot (ascending)")
        ->check(CLI::Range(0.0, 1.0e6));
    std::string windowSize;
    cli.add_option("--window-size", windowSize, "window size in points, WxH (default 540x960)");
    cli.add_flag("--stats", o.stats, "print frame statistics of the window run as JSON");
    cli.add_flag("--uncapped", o.uncapped, "draw as fast as possible instead of at the target frame rate");
    cli.add_flag("--dev", o.dev, "show the developer overlays (QA console, log, inspector) from the start; F1 toggles them");
    cli.add_flag("--validate", o.validate,
                 "check every scene and template of the content without playing; one fault a line, exit 0 when sound");
    cli.add_flag("--sweep", o.sweep, "play every level with the bot from 1..--sweep-units units for each seed; CSV and PNG");
    cli.add_option("--sweep-units", o.sweepUnits, "with --sweep: largest starting crowd")->check(CLI::Range(1, 9));
    cli.add_option("--sweep-seeds", o.sweepSeeds, "with --sweep: the seeds, e.g. 1 2 3")->expected(1, 1000);
    cli.add_option("--sweep-out", o.sweepOut, "with --sweep: folder of sweep.csv and sweep.png");
    cli.add_flag("--resave", o.resave,
                 "rewrite every scene, template and data file of the content in the canonical form and exit");
    cli.add_flag("--watch", o.watch,
                 "reload the running level when its scene, a template or a data file changes on disk");
    cli.add_option("--jobs", o.jobs, "with --sweep: worker processes (default: one a core)")->check(CLI::Range(1, 4096));
    cli.add_option("--sweep-shard", o.sweepShard, "with --sweep: play only shard K/N (K from 0) into a shard file");
    cli.add_option("--sweep-merge", o.sweepMerge, "join shard files (or folders of them) into sweep.csv and sweep.png")
        ->expected(1, 1000000);
    cli.add_option("--sweep-timeout", o.sweepTimeout, "with --sweep: wall seconds one run may take (default 300)")
        ->check(CLI::Range(0.001, 1.0e6));
    cli.add_flag("--sweep-worker", o.sweepWorker)->group("");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e);
    }
    if (!windowSize.empty()) {
        int w = 0, h = 0;
        char tail = 0;
        if (std::sscanf(windowSize.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 64 || h < 64 || w > 16384 ||
            h > 16384) {
            std::fprintf(stderr, "--window-size: '%s' is not WxH with sides of 64 to 16384 points\n", windowSize.c_str());
            return 2;
        }
        o.windowWidth = w;
        o.windowHeight = h;
    }
    if (!std::is_sorted(o.screenshotTimes.begin(), o.screenshotTimes.end())) {
        std::fprintf(stderr, "--at: the times must be in ascending order\n");
        return 2;
    }
    if (!o.sweepShard.empty()) {
        SweepShard shard;
        std::string why;
        if (!SweepShard::Parse(o.sweepShard, shard, why)) {
            std::fprintf(stderr, "--sweep-shard: %s\n", why.c_str());
            return 2;
        }
        if (!o.sweep) {
            std::fprintf(stderr, "--sweep-shard: a shard is part of a sweep: add --sweep\n");
            return 2;
        }
    }
    if (o.sweep && !o.sweepMerge.empty()) {
        std::fprintf(stderr, "--sweep-merge: merges shards and plays nothing: leave out --sweep\n");
        return 2;
    }
    for (std::size_t i = 0; i < o.sweepSeeds.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (o.sweepSeeds[i] == o.sweepSeeds[j]) {
                std::fprintf(stderr, "--sweep-seeds: seed %llu is given twice\n",
                             static_cast<unsigned long long>(o.sweepSeeds[i]));
                return 2;
            }
    if (!std::isfinite(o.maxSeconds)) {
        std::fprintf(stderr, "--max-seconds: %f is not a number of seconds\n", o.maxSeconds);
        return 2;
    }
    return std::nullopt;
}

}  // namespace skycrowd::app
