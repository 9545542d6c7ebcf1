/*
 * Plays levels with the bot over a range of starting crowds, seeds and skills, and gathers the
 * results into one table. RunSweep takes one of three roles: a worker that serves runs through
 * PlayOne, a merge of shard files, or the parent that plans the runs and hands them to worker
 * processes. The parent collects outcomes by run index and turns them into rows and failures. A
 * whole sweep and a merge both end in WriteSweepFiles, while a shard writes only its own file for
 * a later merge.
 */
#include "app/Sweep.h"

#include "app/SweepChart.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>

#include <stb_image_write.h>

#include "app/Bot.h"
#include "app/Game.h"
#include "app/Options.h"
#include "app/Signals.h"
#include "app/sweep/Fingerprint.h"
#include "app/sweep/SweepTable.h"
#include "app/sweep/Workers.h"
#include "engine/content/Content.h"
#include "engine/core/Cpus.h"
#include "engine/core/Log.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/scene/World.h"
#include "game/LevelsController.h"

namespace skycrowd::app {
namespace {

namespace fs = std::filesystem;

// A save in which `level` is next, with `units` level-0 units on the board and the tutorials behind.
std::string StartDocument(int level, int units) {
    // The board has nine cells, filled from the first: 2 units give two cells of 0 and seven of
    // -1.
    std::string cells;
    for (int i = 0; i < 9; ++i)
        cells += std::string(i ? "," : "") + "{\"Value\":" + (i < units ? "0" : "-1") + "}";
    // `level` counts from 0 here, so PlayOne passes run.level - 1.
    return "{\"Game\":{\"Level\":{\"Value\":" + std::to_string(level) +
           "},\"Coins\":{\"Value\":0},\"StickmansBought\":{\"Value\":" + std::to_string(units) +
           "},\"TutorialShown\":{\"Value\":true},\"SecondStickmanBought\":{\"Value\":true}},"
           "\"MergeData\":{\"SkinsIndexes\":[" +
           cells + "]}}";
}

void Progress(int done, int total, const std::string& what) {
    // When stderr is not a terminal nothing is drawn, which keeps the control codes out of logs.
    if (!isatty(2)) return;
    const int width = 30;
    // 10 of 40 runs fill 10 * 30 / 40 = 7 places and leave 23 dots; a total of 0 shows a full bar
    // instead of dividing by zero.
    const int filled = total ? done * width / total : width;
    // The bar is redrawn in place: \r goes back to the line's start and \033[K clears what a
    // longer text left behind.
    std::fprintf(stderr, "\r[%s%s] %d/%d %s\033[K", std::string(std::size_t(filled), '#').c_str(),
                 std::string(std::size_t(width - filled), '.').c_str(), done, total, what.c_str());
    if (done == total) std::fprintf(stderr, "\n");
}

// Plays one run from a newly written save, so that nothing an earlier run stored can affect it.
// `saves` is deleted with its contents first and must therefore be a folder that holds nothing
// else of worth. False comes with `error` set by the step that failed, and `record` is assigned
// only on success.
bool PlayOne(const SweepOptions& s, const fs::path& saves, const SweepRun& run, LevelRecord& record,
             std::string& error) {
    std::error_code ec;
    fs::remove_all(saves, ec);
    fs::create_directories(saves, ec);
    {
        // The inner scope drops this handle to the store before Game starts on the same folder.
        auto store = engine::KeyValueStore::Open((saves / "skycrowd.db").string(), error);
        if (!store || !store->SetString("Data", StartDocument(run.level - 1, run.units))) return false;
    }
    Options o;
    o.headless = true;
    o.contentDir = s.contentDir;
    o.saveDir = saves.string();
    o.seed = run.seed;
    Game game;
    game.SetSoundless();
    if (!game.Start(o, error)) return false;
    Bot bot(game.world(), 1);
    bot.SetSkill(run.skill, run.seed);
    // Ends when the bot is done or at the limit of game time; the limit does not measure wall
    // time.
    while (!bot.done() && game.world().time() < s.maxSeconds) {
        bot.BeforeStep();
        // BeforeStep may itself finish the bot, and the game must not be stepped past that point.
        if (bot.done()) break;
        // A fixed step keeps the run's game time independent of how fast the machine is.
        game.Step(1.0f / 60.0f);
    }
    // A level that does not load is skipped for the next one: what the bot played then is not this level.
    if (const LevelsController* levels = LevelsController::Instance(); levels && !levels->skipped().empty()) {
        // Levels count from 0 in the controller and from 1 in messages. Only the first line of the
        // reason is kept, so the error stays on one line.
        const std::string& why = levels->skipped().front().why;
        error = "level " + std::to_string(levels->skipped().front().level + 1) +
                " could not be loaded: " + why.substr(0, why.find('\n'));
        return false;
    }
    // No record means that no level end was noted, for instance because the time ran out; the
    // bot's own error is preferred when it has one.
    if (bot.records().empty()) {
        error = bot.error().empty() ? "the level never started" : bot.error();
        return false;
    }
    // Keeps another level's result from being filed under this run. The record counts levels from
    // 0 and the run from 1.
    if (bot.records().front().level != run.level - 1) {
        error = "level " + std::to_string(bot.records().front().level + 1) + " was played instead";
        return false;
    }
    record = bot.records().front();
    return true;
}

void WriteChart(const fs::path& file, const SweepTable& table) {
    const int levels = table.plan.levels, units = table.plan.maxUnits;
    const int skills = int(table.plan.skills.size());
    // One cell a (level, starting crowd): red for no win, green for wins in every seed, grey for no run; one
    // block of cells a skill, in the sweep's order, a wider gap between the blocks.
    const int cell = 40, gap = 4, blockGap = 24;
    // A block includes the gap after its last cell. With 9 units it is 9 * 44 = 396 pixels wide,
    // so two skills need 4 + 792 + 24 = 820.
    const int block = units * (cell + gap);
    const int w = gap + skills * block + (skills - 1) * blockGap, h = gap + levels * (cell + gap);
    std::vector<unsigned char> pixels(std::size_t(w * h * 3), 255);
    std::map<std::tuple<int, int, int>, std::pair<int, int>> wins;  // (skill, level, units) -> (wins, runs)
    for (const SweepRow& r : table.rows) {
        // The skill's position in the plan picks its block; a skill not in the plan gets an index
        // past the last block and is not drawn.
        const int k = int(std::find(table.plan.skills.begin(), table.plan.skills.end(), r.run.skill) -
                          table.plan.skills.begin());
        // The first row of a cell creates its pair as 0 wins and 0 runs.
        auto& [won, runs] = wins[{k, r.run.level, r.run.units}];
        won += r.record.result == "won";
        ++runs;
    }
    for (int k = 0; k < skills; ++k)
        for (int l = 1; l <= levels; ++l) {
            for (int u = 1; u <= units; ++u) {
                unsigned char rgb[3] = {200, 200, 200};
                if (auto it = wins.find({k, l, u}); it != wins.end() && it->second.second > 0) {
                    // Blends from red to green by the share of wins: 1 win in 2 runs gives (125,
                    // 115, 50).
                    const float share = float(it->second.first) / float(it->second.second);
                    rgb[0] = static_cast<unsigned char>(220 * (1 - share) + 30 * share);
                    rgb[1] = static_cast<unsigned char>(50 * (1 - share) + 180 * share);
                    rgb[2] = 50;
                }
                // For the second skill, 9 units wide, the first cell starts at x = 4 + 396 + 24 =
                // 424.
                const int x0 = gap + k * (block + blockGap) + (u - 1) * (cell + gap),
                          y0 = gap + (l - 1) * (cell + gap);
                // Pixels are stored row by row with three bytes each, hence (y * w + x) * 3.
                for (int y = y0; y < y0 + cell; ++y)
                    for (int x = x0; x < x0 + cell; ++x)
                        std::copy(rgb, rgb + 3, pixels.begin() + std::ptrdiff_t((y * w + x) * 3));
            }
        }
    stbi_write_png(file.c_str(), w, h, 3, pixels.data(), w * 3);
}

// The files of a whole sweep, from a run or a merge alike: the only place that writes the CSV and the chart.
bool WriteSweepFiles(const fs::path& out, const SweepTable& table, std::string& error) {
    // The CSV goes first because the report below is given its path; a failure here leaves the
    // chart and report unwritten.
    if (!WriteFileAtomically((out / "sweep.csv").string(), SweepCsv(table), error)) return false;
    WriteChart(out / "sweep.png", table);
    const SweepPlan& plan = table.plan;
    return WriteSweepReport((out / "sweep.csv").string(),
                            {plan.content, plan.seeds, plan.levels, plan.maxUnits, plan.skills}, error);
}

void ReportFailure(const SweepFailure& f) {
    // The leading line break moves the message off the progress bar, which ends without one.
    std::fprintf(stderr, "\n--sweep: %s: %s\n", Describe(f.run).c_str(), f.error.c_str());
}

int Merge(const SweepOptions& s) {
    // Folders give every shard file in them, in name order; a file is taken as it is named.
    std::vector<ShardInput> inputs;
    for (const std::string& arg : s.merge) {
        std::error_code ec;
        std::vector<fs::path> files;
        if (fs::is_directory(arg, ec)) {
            for (const fs::directory_entry& e : fs::directory_iterator(arg, ec)) {
                // rfind with position 0 tests the start of the name only: shard-1.csv is taken,
                // old-shard-1.csv and shard-1.txt are not.
                const std::string name = e.path().filename().string();
                if (e.is_regular_file() && name.rfind("shard-", 0) == 0 && e.path().extension() == ".csv")
                    files.push_back(e.path());
            }
            // A directory iterator promises no order, so sorting gives the same inputs the same
            // sequence on any file system.
            std::sort(files.begin(), files.end());
            if (files.empty()) {
                std::fprintf(stderr, "--sweep-merge: %s holds no shard-*.csv files\n", arg.c_str());
                return 1;
            }
        } else {
            files.push_back(arg);
        }
        for (const fs::path& f : files) {
            std::ifstream in(f, std::ios::binary);
            // A named path that does not exist is not a directory, so it comes this far and is
            // reported here.
            if (!in) {
                std::fprintf(stderr, "--sweep-merge: cannot read %s\n", f.c_str());
                return 1;
            }
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            inputs.push_back({f.string(), std::move(text)});
        }
    }
    SweepTable table;
    std::string error;
    // The output folder is made only after the shards have joined, so a refused merge leaves no
    // files of its own.
    if (!MergeShards(inputs, table, error)) {
        std::fprintf(stderr, "--sweep-merge: %s\n", error.c_str());
        return 1;
    }
    for (const SweepFailure& f : table.failures) ReportFailure(f);
    std::error_code ec;
    fs::create_directories(s.outDir, ec);
    if (!WriteSweepFiles(s.outDir, table, error)) {
        std::fprintf(stderr, "--sweep-merge: %s\n", error.c_str());
        return 1;
    }
    std::printf("%zu runs from %zu shards in %s (%s)\n", table.rows.size(), inputs.size(), s.outDir.c_str(),
                kSweepFiles);
    // Runs that failed in a shard do not stop the merge: the files are written, yet the status is
    // 1 to show that results are lacking.
    return table.failures.empty() ? 0 : 1;
}

}  // namespace

SweepOptions SweepOptionsFrom(const Options& o) {
    SweepOptions s;
    s.contentDir = o.contentDir;
    s.outDir = o.sweepOut;
    s.maxUnits = o.sweepUnits;
    s.seeds = o.sweepSeeds;
    // Emptied first so that only the skills named in the options count, in their order. A name
    // SkillFromName does not know is skipped, and if none is left the good bot plays.
    s.skills.clear();
    for (const std::string& name : o.sweepSkills)
        if (const std::optional<BotSkill> skill = SkillFromName(name)) s.skills.push_back(*skill);
    if (s.skills.empty()) s.skills.push_back(BotSkill::Good);
    s.jobs = o.jobs;
    s.shard = o.sweepShard;
    s.merge = o.sweepMerge;
    s.runTimeout = o.sweepTimeout;
    s.worker = o.sweepWorker;
    s.saveDir = o.saveDir;
    return s;
}

// Returns the process's exit status: 0 when the runs all gave a result, 1 when a step or a run
// failed, 2 for a bad shard text, and 128 plus the signal's number when stopped. The worker role
// instead returns what ServeSweepRuns gives.
int RunSweep(const SweepOptions& s) {
    // Must come first: a worker is this same program, and going on from here would make it plan a
    // sweep and start workers of its own.
    if (s.worker) {
        RegisterAllComponents();
        engine::Log::SetStderr(false);
        return ServeSweepRuns([&](const SweepRun& run, LevelRecord& record, std::string& error) {
            // The worker's save folder is wiped and reused for each run it serves.
            return PlayOne(s, s.saveDir, run, record, error);
        });
    }
    // A merge works from the shard files alone, so it needs neither the content nor any workers.
    if (!s.merge.empty()) return Merge(s);

    // A stop signal ends the workers and removes their saves; the sweep's files are then not written.
    CatchStopSignals();
    RegisterAllComponents();
    engine::Content content;
    std::string error;
    if (!content.Open(s.contentDir, error)) {
        std::fprintf(stderr, "--sweep: %s\n", error.c_str());
        return 1;
    }
    SweepTable table;
    // One entry of the build list is not counted as a level: 11 entries give 10 levels.
    table.plan.levels = int(content.buildList().size()) - 1;
    table.plan.maxUnits = s.maxUnits;
    table.plan.seeds = s.seeds;
    table.plan.skills = s.skills;
    if (!ContentFingerprint(s.contentDir, table.plan.content, error)) {
        std::fprintf(stderr, "--sweep: %s\n", error.c_str());
        return 1;
    }
    // Without a shard text this stays as constructed, and the selection below relies on such a
    // shard holding every index.
    SweepShard shard;
    if (!s.shard.empty() && !SweepShard::Parse(s.shard, shard, error)) {
        std::fprintf(stderr, "--sweep-shard: %s\n", error.c_str());
        return 2;
    }
    std::vector<SweepRun> runs;
    // The index counts through the whole plan, not this shard's part. Shards therefore fit
    // together only if they are started with the same levels, units, seeds and skills.
    const std::vector<SweepRun> all = table.plan.Runs();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (shard.Holds(i)) runs.push_back(all[i]);

    const fs::path out = s.outDir;
    std::error_code ec;
    fs::create_directories(out, ec);
    // The workers' saves live in a folder of this sweep's own, so shards that share an output folder do
    // not overwrite each other's saves.
    std::string savesRoot = (out / ".saves-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in the string itself, so from here on
    // `savesRoot` names the folder that was made.
    if (!::mkdtemp(savesRoot.data())) {
        std::fprintf(stderr, "--sweep: cannot make a folder in %s\n", out.c_str());
        return 1;
    }

    WorkerPoolOptions pool;
    // This very program, even when its file has been rebuilt or removed since the sweep started.
    pool.binary = "/proc/self/exe";
    // --sweep-worker sends the child into the first branch of RunSweep.
    pool.workerArgs = {"--sweep-worker", "--quiet", "--content", s.contentDir};
    pool.savesRoot = savesRoot;
    // No more workers than runs, but at least one: 8 usable cores and 3 runs start 3, and an empty
    // shard still asks for 1.
    pool.jobs =
        std::min<int>(s.jobs > 0 ? s.jobs : engine::UsableCpus(), int(std::max<std::size_t>(1, runs.size())));
    pool.timeoutSeconds = s.runTimeout;
    // Valid only after CatchStopSignals, which makes the pipe. It stays readable once a signal
    // came, so a pool that polls it cannot miss the stop.
    pool.stopFd = StopSignalFd();
    std::size_t done = 0;
    Progress(0, int(runs.size()), std::to_string(pool.jobs) + (pool.jobs == 1 ? " worker" : " workers"));
    const std::vector<RunOutcome> outcomes =
        PlayInWorkers(pool, runs, [&](std::size_t i, const RunOutcome& outcome) {
            // Counted apart from `i`, which tells which run ended and not how many have.
            ++done;
            // Once a stop signal came, runs cut short by it are not reported as failures of their
            // own.
            if (!outcome.ok && !StopSignal()) ReportFailure({runs[i], outcome.error});
            Progress(int(done), int(runs.size()),
                     std::to_string(pool.jobs) + (pool.jobs == 1 ? " worker, " : " workers, ") +
                         Describe(runs[i]));
        });
    // Done before the signal is looked at, so a stopped sweep removes its saves as well.
    fs::remove_all(savesRoot, ec);
    if (const int stoppedBy = StopSignal()) {
        std::size_t played = 0;
        for (const RunOutcome& outcome : outcomes) played += outcome.ok;
        std::fprintf(stderr, "\n--sweep: stopped by %s after %zu of %zu runs; no sweep files written\n",
                     StopSignalName(stoppedBy), played, runs.size());
        return StopExitStatus(stoppedBy);
    }
    // Goes by the runs' order and not by when they ended, so the table does not depend on which
    // worker was faster.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (outcomes[i].ok)
            table.rows.push_back({runs[i], outcomes[i].record});
        else
            table.failures.push_back({runs[i], outcomes[i].error});
    }

    // A shard leaves the CSV, chart and report to the merge, since its table covers only part of
    // the plan.
    if (!s.shard.empty()) {
        const fs::path file = out / shard.FileName();
        if (!WriteFileAtomically(file.string(), ShardFileText(table, shard), error)) {
            std::fprintf(stderr, "--sweep-shard: %s\n", error.c_str());
            return 1;
        }
        std::printf("%zu runs of shard %s in %s\n", table.rows.size(), s.shard.c_str(), file.c_str());
    } else {
        if (!WriteSweepFiles(out, table, error)) {
            std::fprintf(stderr, "--sweep: %s\n", error.c_str());
            return 1;
        }
        std::printf("%zu runs in %s (%s)\n", table.rows.size(), out.c_str(), kSweepFiles);
    }
    // The files above are written even when some runs failed; this line and the status of 1 tell a
    // script that the table has gaps.
    if (!table.failures.empty())
        std::fprintf(stderr, "--sweep: %zu of %zu runs gave no result (listed above)\n",
                     table.failures.size(), runs.size());
    return table.failures.empty() ? 0 : 1;
}

}  // namespace skycrowd::app
