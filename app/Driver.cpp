#include "app/Driver.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "app/Bot.h"
#include "app/InputScript.h"
#include "app/LevelLog.h"
#include "app/Signals.h"
#include "app/editor/Watch.h"
#include "engine/core/JsonText.h"
#include "engine/input/PointerSystem.h"
#include "engine/scene/World.h"
#include "game/LevelsController.h"
#include "save/SaveLoadSystem.h"

namespace skycrowd::app {

namespace {

using Clock = FrameStats::Clock;

double MsSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

}  // namespace

Driver::Driver(const Options& options, Host& host)
    : o_(options), host_(host), game_(std::make_unique<Game>()), fixedDt_(1.0f / float(options.fps)) {}

Driver::~Driver() = default;

bool Driver::Fail(int status) {
    status_ = status;
    over_ = true;
    return false;
}

bool Driver::Over() {
    over_ = true;
    return false;
}

bool Driver::Prepare() {
    if (prepared_) return status_ == 0;
    prepared_ = true;
    if (o_.screenshots.size() != o_.screenshotTimes.size()) {
        std::fprintf(stderr, "--screenshot: %zu files but %zu --at times; give one --at per file\n",
                     o_.screenshots.size(), o_.screenshotTimes.size());
        return Fail(kExitBadOptions);
    }
    // From here on a stop signal waits for a frame boundary (one that comes during the start ends the run
    // before its first frame, still with the save and the summary).
    CatchStopSignals();
    if (!o_.inputPath.empty()) {
        script_ = std::make_unique<InputScript>();
        std::string error;
        if (!script_->Load(o_.inputPath, error, o_.maxSeconds)) {
            std::fprintf(stderr, "--input: %s\n", error.c_str());
            return Fail(kExitBadOptions);
        }
    }
    return true;
}

void Driver::StartGame() {
    startRan_ = true;
    const Clock::time_point at = Clock::now();
    if (!host_.Sounds()) game_->SetSoundless();
    game_->TimeStartupInto(&gameSteps_);
    started_ = game_->Start(o_, startError_);
    game_->TimeStartupInto(nullptr);
    gameSteps_.Add("gameStart", MsSince(at));
}

bool Driver::Begin() {
    if (!Prepare()) return false;
    if (!startRan_) StartGame();
    for (const auto& [step, ms] : gameSteps_.steps()) stats_.startup.Add(step, ms);
    if (!started_) {
        std::fprintf(stderr, "skycrowd: %s\n", startError_.c_str());
        return Fail(game_->saveFolderInUse() ? kExitFolderInUse : 1);
    }
    engine::World& world = game_->world();
    if (o_.bot) {
        bot_ = std::make_unique<Bot>(world, o_.levels);
        bot_->SetMergeEagerly(o_.botMerge);
        if (!o_.recordPath.empty()) {
            record_.open(o_.recordPath);
            if (!record_) {
                std::fprintf(stderr, "--record: cannot write %s\n", o_.recordPath.c_str());
                return Fail(kExitBadOptions);
            }
            record_.precision(17);
            bot_->SetRecorder(&record_);
        }
    }
    if (script_ && !bot_) scriptLog_ = std::make_unique<LevelLog>(world);
    // Without a limit a run that reports ends with the bot's levels (a generous cap guards against a level
    // that never ends), a script's a few seconds after its last event so that its effects can play out.
    const bool reports = host_.Reports();
    limit_ = o_.maxSeconds > 0 ? o_.maxSeconds
             : !reports        ? std::numeric_limits<double>::infinity()
             : bot_            ? 600.0 * o_.levels
             : script_         ? script_->endTime() + 5.0
                               : 10.0;
    // A window with a time limit or screenshots to take plays on after the bot's last level.
    endsWithBot_ = reports || (o_.maxSeconds <= 0 && o_.screenshots.empty());
    if (o_.watch) watch_ = std::make_unique<ContentWatch>(o_.contentDir);
    begun_ = true;
    began_ = Clock::now();
    stats_.StartLoop();
    return true;
}

bool Driver::Frame() {
    if (over_ || !begun_) return false;
    // 1. A stop signal ends the run here, between two frames, so that the save and the report follow.
    if (StopSignal()) return Over();
    engine::World& world = game_->world();
    FrameStats::Moments at;
    at.start = Clock::now();
    const int loadEventsBefore = stats_.LoadEvents();
    const bool loadingBefore = stats_.Loading();

    // 2. The host's events: the player's pointer, quitting, going to the background.
    HostEvents events;
    host_.Poll(events);
    engine::PointerSystem& pointer = engine::PointerSystem::Of(world);
    for (const GamePointerEvent& e : events.pointer) {
        switch (e.kind) {
            case PointerKind::Down:
                pointer.QueueDown(e.at, e.pointerId);
                break;
            case PointerKind::Move:
                pointer.QueueMove(e.at, e.pointerId);
                break;
            case PointerKind::Up:
                pointer.QueueUp(e.at, e.pointerId);
                break;
        }
    }
    if (events.background) game_->FlushSave();
    if (events.quit) return Over();
    const float dt = host_.FrameTime(fixedDt_);

    // 3. The content folder, when watched (in wall-clock time: the files change in it).
    if (watch_)
        watch_->Poll(world, game_->content(), std::chrono::duration<double>(Clock::now() - began_).count());
    // Nothing more can be played: every level of the build failed to load in a row.
    if (host_.Reports())
        if (const LevelsController* levels = LevelsController::Instance(); levels && levels->noLevelLoads())
            return Over();

    // 4. The players: the input script, the bot.
    if (scriptLog_) scriptLog_->Hook();
    if (script_) {
        std::string error;
        if (!script_->BeforeStep(world, error)) {
            std::fprintf(stderr, "--input: %s\n", error.c_str());
            return Fail(kExitScriptFailed);
        }
    }
    if (bot_) {
        if (!bot_->done()) bot_->BeforeStep();
        if (bot_->done() && endsWithBot_) return Over();
    }

    // 5. The step.
    at.step = Clock::now();
    host_.BeforeStep();
    if (host_.Steps()) game_->Step(dt);

    // 6. Drawing, with the screenshots due, and presenting.
    if (host_.Draws()) {
        stats_.HookLevels();
        if (stats_.frames() == 0) stats_.startup.Add("firstStep", MsSince(at.step));
        at.draw = Clock::now();
        const auto shotDue = [&] {
            return nextShot_ < o_.screenshots.size() && world.time() + 1e-9 >= o_.screenshotTimes[nextShot_];
        };
        DrawnFrame frame;
        std::string error;
        if (!host_.Draw(world, shotDue(), frame, error)) {
            std::fprintf(stderr, "skycrowd: %s\n", error.c_str());
            return Fail(1);
        }
        // Every picture due is of this frame: two --at times within one frame give two copies of it.
        while (shotDue()) {
            if (!host_.Screenshot(o_.screenshots[nextShot_], error)) {
                std::fprintf(stderr, "--screenshot: %s\n", error.c_str());
                return Fail(1);
            }
            ++nextShot_;
        }
        at.present = Clock::now();
        host_.Present();
        const bool first = stats_.frames() == 0;
        stats_.Frame(at, frame, loadEventsBefore, loadingBefore);
        host_.Presented(*game_, first, stats_.startup);
    }

    // 7. The end of the run: the last screenshot, the time limit.
    if (!o_.screenshots.empty() && nextShot_ >= o_.screenshots.size()) return Over();
    if (world.time() + 1e-9 >= limit_) return Over();
    return true;
}

int Driver::End() {
    if (!begun_) return status_;
    over_ = true;
    const int stoppedBy = StopSignal();
    game_->FlushSave();
    const Game::SaveState save = game_->SaveStatus();
    bool outputCut = false;
    if (record_.is_open()) {
        record_.close();
        if (!record_) {
            std::fprintf(stderr, "--record: %s could not be written whole\n", o_.recordPath.c_str());
            outputCut = true;
        }
    }
    bool skippedAny = false;
    Report(stoppedBy, save, skippedAny);
    const bool reports = host_.Reports();
    if (reports) {
        if (o_.report == "json")
            std::printf("%s\n", engine::JsonText(report_, 2).c_str());
        else
            std::printf("%s", reportText_.c_str());
    } else if (stoppedBy) {
        std::fprintf(stderr, "skycrowd: stopped by %s; %s\n", StopSignalName(stoppedBy),
                     save.saved ? "progress saved" : ("not saved: " + save.why).c_str());
    }
    int status = status_;
    if (status == 0 && outputCut) status = kExitOutputCut;
    if (status == 0 && reports && !save.saved) status = kExitNotSaved;
    if (status == 0 && stoppedBy) status = StopExitStatus(stoppedBy);
    if (status == 0 && reports && skippedAny) status = kExitLevelSkipped;
    if (status == 0 && reports && bot_ && !bot_->done()) status = kExitUnfinished;
    if (status == 0 && nextShot_ < o_.screenshots.size()) {
        std::fprintf(stderr, "--screenshot: the run ended before %.2f s; %s was not taken\n",
                     o_.screenshotTimes[nextShot_], o_.screenshots[nextShot_].c_str());
        status = kExitUnfinished;
    }
    if (o_.stats && host_.Draws()) stats_.Print();
    return status;
}

void Driver::Report(int stoppedBy, const Game::SaveState& save, bool& skippedAny) {
    engine::World& world = game_->world();
    const LevelLog* levelLog = bot_ ? &bot_->log() : scriptLog_.get();
    nlohmann::ordered_json& report = report_;
    report["frames"] = world.frameCount();
    report["seconds"] = std::round(world.time() * 1000.0) / 1000.0;
    if (SaveLoadData* d = SLS::Data()) {
        report["level"] = d->Game.Level.Value();
        report["coins"] = d->Game.Coins.Value();
    }
    if (stoppedBy) report["stoppedBy"] = StopSignalName(stoppedBy);
    report["saved"] = save.saved;
    if (!save.saved) report["notSaved"] = save.why;
    if (levelLog) report["levels"] = levelLog->ReportJson()["levels"];
    if (bot_ && !bot_->done()) report["unfinished"] = true;
    // Levels that could not be loaded, each with the first line of why (the log has every line).
    std::vector<std::string> skippedLines;
    const LevelsController* levels = LevelsController::Instance();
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
    skippedAny = !skippedLines.empty();

    std::string& text = reportText_;
    char line[160];
    std::snprintf(line, sizeof line, "skycrowd headless run: %llu frames, %.2f s of game time\n",
                  static_cast<unsigned long long>(world.frameCount()), world.time());
    text = line;
    if (levelLog) text += levelLog->ReportText();
    if (stoppedBy) text += std::string("stopped by ") + StopSignalName(stoppedBy) + "\n";
    if (!save.saved) {
        text += "not saved: " + save.why + "\n";
    } else if (report.contains("level")) {
        // Levels are counted from 1 wherever they are printed; the save holds the index, from 0. A level won
        // advances the save only when its win screen is closed, so a bot that stops there replays it.
        const int next = report["level"].get<int>();
        const bool winScreenOpen = bot_ && !bot_->records().empty() &&
                                   bot_->records().back().result == "won" &&
                                   bot_->records().back().level == next;
        std::snprintf(line, sizeof line, "saved: coins %d; the next run plays level %lld%s\n",
                      report["coins"].get<int>(), static_cast<long long>(next) + 1,
                      winScreenOpen ? " again (this run stopped on its win screen)" : "");
        text += line;
    }
    for (const std::string& l : skippedLines) text += l + "\n";
}

}  // namespace skycrowd::app
