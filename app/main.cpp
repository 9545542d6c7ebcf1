// skycrowd: the window app and the headless runner in one binary.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/Bot.h"
#include "app/ContentLocation.h"
#include "app/Game.h"
#include "app/InputScript.h"
#include "app/LevelLog.h"
#include "app/Options.h"
#include "app/OutputPaths.h"
#include "app/Signals.h"
#include "app/Sweep.h"
#include "app/Validate.h"
#include "app/WindowModule.h"
#include "app/editor/Resave.h"
#include "app/editor/Watch.h"
#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/core/Trace.h"
#include "engine/platform/Paths.h"
#include "engine/scene/World.h"
#include "game/GameC.h"
#include "game/LevelsController.h"
#include "save/SaveLoadSystem.h"

namespace {

// Exit statuses (docs/command-line.md lists them all): 1 content or persistent scene not loaded, 2 bad
// options or input script, 4 a script event could not be carried out.
constexpr int kExitUnfinished = 3;    // the bot's levels did not all end within the time limit
constexpr int kExitNotSaved = 5;      // the run's progress did not reach the store
constexpr int kExitFolderInUse = 6;   // another copy of the game holds the save folder
constexpr int kExitOutputCut = 7;     // a --trace or --record file could not be written whole
constexpr int kExitLevelSkipped = 8;  // a level could not be loaded and was skipped
constexpr int kExitReportLost = 9;    // what the run printed on stdout did not all arrive

int RunHeadless(const skycrowd::app::Options& o) {
    // From here on a stop signal waits for the frame loop below (one that comes during the start ends the
    // run before its first frame, still with the summary).
    skycrowd::app::CatchStopSignals();
    skycrowd::app::Game game;
    std::string error;
    std::unique_ptr<skycrowd::app::InputScript> script;
    if (!o.inputPath.empty()) {
        script = std::make_unique<skycrowd::app::InputScript>();
        if (!script->Load(o.inputPath, error, o.maxSeconds)) {
            std::fprintf(stderr, "--input: %s\n", error.c_str());
            return 2;
        }
    }
    game.SetSoundless();
    if (!game.Start(o, error)) {
        std::fprintf(stderr, "skycrowd: %s\n", error.c_str());
        return game.saveFolderInUse() ? kExitFolderInUse : 1;
    }
    const float dt = 1.0f / float(o.fps);
    engine::World& world = game.world();
    std::unique_ptr<skycrowd::app::Bot> bot;
    std::ofstream record;
    if (o.bot) {
        bot = std::make_unique<skycrowd::app::Bot>(world, o.levels);
        bot->SetMergeEagerly(o.botMerge);
        bot->SetSkill(skycrowd::app::SkillFromName(o.botSkill).value_or(skycrowd::app::BotSkill::Good),
                      o.seed);
        if (!o.recordPath.empty()) {
            record.open(o.recordPath);
            if (!record) {
                std::fprintf(stderr, "--record: cannot write %s\n", o.recordPath.c_str());
                return 2;
            }
            record.precision(17);
            bot->SetRecorder(&record);
        }
    }
    // A script run tells its levels as a bot's run does (the bot keeps a log of its own).
    std::unique_ptr<skycrowd::app::LevelLog> scriptLog;
    if (script && !bot) scriptLog = std::make_unique<skycrowd::app::LevelLog>(world);
    const skycrowd::app::LevelLog* levelLog = bot ? &bot->log() : scriptLog.get();
    // Without a limit a bot run ends with its levels (a generous cap guards against a level that never ends).
    // A script run goes on for a few seconds after its last event so that its effects can play out.
    const double limit = o.maxSeconds > 0 ? o.maxSeconds
                         : bot            ? 600.0 * o.levels
                         : script         ? script->endTime() + 5.0
                                          : 10.0;
    // --watch: the folder is looked at in wall-clock time, so the run keeps to it (one frame per 1/fps s).
    std::unique_ptr<skycrowd::app::ContentWatch> watch;
    if (o.watch) watch = std::make_unique<skycrowd::app::ContentWatch>(o.contentDir);
    const auto began = std::chrono::steady_clock::now();
    int code = 0;
    const skycrowd::LevelsController* levels = skycrowd::LevelsController::Instance();
    while (world.time() + 1e-9 < limit) {
        // A stop signal ends the run here, between two frames, so that the save and the report below follow.
        if (skycrowd::app::StopSignal()) break;
        if (watch) {
            const double wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            watch->Poll(world, game.content(), wall);
            const auto due = began + std::chrono::duration<double>(double(world.frameCount()) * dt);
            std::this_thread::sleep_until(
                std::chrono::time_point_cast<std::chrono::steady_clock::duration>(due));
        }
        // Nothing more can be played: every level of the build failed to load in a row.
        if (levels && levels->noLevelLoads()) break;
        if (scriptLog) scriptLog->Hook();
        if (script && !script->BeforeStep(world, error)) {
            std::fprintf(stderr, "--input: %s\n", error.c_str());
            code = 4;
            break;
        }
        if (bot) {
            bot->BeforeStep();
            if (bot->done()) break;
        }
        game.Step(dt);
    }
    const int stoppedBy = skycrowd::app::StopSignal();
    game.FlushSave();
    const skycrowd::app::Game::SaveState save = game.SaveStatus();
    bool outputCut = false;
    if (record.is_open()) {
        record.close();
        if (!record) {
            std::fprintf(stderr, "--record: %s could not be written whole\n", o.recordPath.c_str());
            outputCut = true;
        }
    }

    nlohmann::ordered_json report;
    report["frames"] = world.frameCount();
    report["seconds"] = std::round(world.time() * 1000.0) / 1000.0;
    if (skycrowd::SaveLoadData* d = skycrowd::SLS::Data()) {
        report["level"] = d->Game.Level.Value();
        report["coins"] = d->Game.Coins.Value();
    }
    if (stoppedBy) report["stoppedBy"] = skycrowd::app::StopSignalName(stoppedBy);
    report["saved"] = save.saved;
    if (!save.saved) report["notSaved"] = save.why;
    if (levelLog) report["levels"] = levelLog->ReportJson()["levels"];
    if (bot && !bot->done()) report["unfinished"] = true;
    // Levels that could not be loaded, each with the first line of why (the log has every line).
    std::vector<std::string> skippedLines;
    if (levels && !levels->skipped().empty()) {
        nlohmann::ordered_json skipped = nlohmann::ordered_json::array();
        for (const auto& s : levels->skipped()) {
            const std::string why = s.why.substr(0, s.why.find('\n'));
            skipped.push_back({{"level", s.level}, {"why", why}});
            skippedLines.push_back("skipped: level " + std::to_string(s.level + 1) +
                                   " could not be loaded: " + why);
        }
        report["skipped"] = skipped;
    }
    if (o.report == "json") {
        std::printf("%s\n", engine::JsonText(report, 2).c_str());
    } else {
        std::printf("skycrowd headless run: %llu frames, %.2f s of game time\n",
                    static_cast<unsigned long long>(world.frameCount()), world.time());
        if (levelLog) std::printf("%s", levelLog->ReportText().c_str());
        if (stoppedBy) std::printf("stopped by %s\n", skycrowd::app::StopSignalName(stoppedBy));
        if (!save.saved)
            std::printf("not saved: %s\n", save.why.c_str());
        else if (report.contains("level")) {
            // Levels are counted from 1 wherever they are printed; the save holds the index, from 0. A level
            // won advances the save only when its win screen is closed, so a bot that stops there replays it.
            const int next = report["level"].get<int>();
            const bool winScreenOpen = bot && !bot->records().empty() &&
                                       bot->records().back().result == "won" &&
                                       bot->records().back().level == next;
            std::printf("saved: coins %d; the next run plays level %lld%s\n", report["coins"].get<int>(),
                        static_cast<long long>(next) + 1,
                        winScreenOpen ? " again (this run stopped on its win screen)" : "");
        }
        for (const std::string& line : skippedLines) std::printf("%s\n", line.c_str());
    }
    if (code != 0) return code;
    if (outputCut) return kExitOutputCut;
    if (!save.saved) return kExitNotSaved;
    if (stoppedBy) return skycrowd::app::StopExitStatus(stoppedBy);
    if (!skippedLines.empty()) return kExitLevelSkipped;
    return bot && !bot->done() ? kExitUnfinished : 0;
}

// A run that went well but whose report did not reach its reader has not told anyone: it fails.
int Delivered(int code) {
    if (skycrowd::app::StdoutDelivered()) return code;
    std::fprintf(stderr, "skycrowd: the report on standard output could not be written whole\n");
    const bool wellEnough = code == 0 || code == kExitUnfinished || code == kExitLevelSkipped || code > 128;
    return wellEnough ? kExitReportLost : code;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything opens a file: a closed stdout must not lend its number to the save store.
    skycrowd::app::FillClosedStandardStreams();
    skycrowd::app::IgnoreBrokenPipes();
    skycrowd::app::Options o;
    if (auto code = skycrowd::app::Parse(argc, argv, o)) return *code;
    if (o.quiet) engine::Log::SetStderr(false);
    if (std::string error;
        !skycrowd::app::ResolveContentDir(o.contentDir, argc > 0 ? argv[0] : nullptr, error)) {
        std::fprintf(stderr, "skycrowd: %s\n", error.c_str());
        return 1;
    }
    // Before anything is opened: an output aimed at the save, the content or an input is refused whole, and
    // so is a game whose save folder holds links.
    const std::string saveDir = o.saveDir.empty() ? engine::DefaultSaveDir() : o.saveDir;
    const bool plays = !o.resave && !o.validate && !o.sweep && !o.sweepWorker && o.sweepMerge.empty();
    if (std::string refused = skycrowd::app::CheckOutputs(o, saveDir);
        !refused.empty() || (plays && !(refused = skycrowd::app::CheckSaveFolder(saveDir)).empty())) {
        std::fprintf(stderr, "skycrowd: %s\n", refused.c_str());
        return skycrowd::app::kExitBadOptions;
    }
    if (o.resave) return Delivered(skycrowd::app::RunResave(o.contentDir, o.quiet));
    if (o.validate) return Delivered(skycrowd::app::RunValidate(o.contentDir, o.quiet));
    if (o.sweepWorker) return skycrowd::app::RunSweep(skycrowd::app::SweepOptionsFrom(o));
    if (o.sweep || !o.sweepMerge.empty())
        return Delivered(skycrowd::app::RunSweep(skycrowd::app::SweepOptionsFrom(o)));
    if (!o.tracePath.empty()) {
        std::error_code ec;
        const auto parent = std::filesystem::path(o.tracePath).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    }
    if (!o.tracePath.empty() && !engine::Trace::OpenFile(o.tracePath)) {
        std::fprintf(stderr, "--trace: cannot write %s\n", o.tracePath.c_str());
        return 2;
    }
    // A window when there is a display and no --headless (screenshots always draw, offscreen if headless).
    int code =
        skycrowd::app::WantsWindow(o)
            ? skycrowd::app::RunWindowModule(o, skycrowd::app::ExecutableDir(argc > 0 ? argv[0] : nullptr))
            : RunHeadless(o);
    if (!engine::Trace::CloseFile()) {
        std::fprintf(stderr, "--trace: %s could not be written whole\n", o.tracePath.c_str());
        if (code == 0 || code == 3 || code == kExitNotSaved || code > 128) code = kExitOutputCut;
    }
    return Delivered(code);
}
