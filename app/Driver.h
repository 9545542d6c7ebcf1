#pragma once
// Driver: one run of the game, whatever host carries it (app/Host.h). It owns the game and everything
// that plays or watches it: the input script, the bot and its --record file, --watch, the time limit,
// screenshots, --stats, the save at the end, the report and the exit status.
//
// A host steps it one frame at a time and owns no loop the driver needs, so that a host whose platform
// calls it back each frame (a browser) can carry it as well as one with a loop of its own:
//
//     Driver driver(options, host);
//     if (driver.Begin())
//         while (driver.Frame()) host.Wait();   // pacing, if any, is the host's: Frame never sleeps
//     return driver.End();
//
// A host that has start-up work of its own may overlap it with the game's: Prepare, then StartGame on a
// worker thread, joined before Begin. Begin does whatever of the two was not done.
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/FrameStats.h"
#include "app/Game.h"
#include "app/Host.h"
#include "app/Options.h"

namespace skycrowd::app {

class Bot;
class ContentWatch;
class InputScript;
class LevelLog;

// Exit statuses of a run (docs/command-line.md lists them all): 1 content or persistent scene not loaded,
// the window or a screenshot failed, 2 bad options, input script or --record file, 4 a script event could
// not be carried out.
inline constexpr int kExitUnfinished = 3;    // the bot's levels or the screenshots were not all done
inline constexpr int kExitScriptFailed = 4;  // an input script's event could not be carried out
inline constexpr int kExitNotSaved = 5;      // the run's progress did not reach the store
inline constexpr int kExitFolderInUse = 6;   // another copy of the game holds the save folder
inline constexpr int kExitOutputCut = 7;     // a --trace or --record file could not be written whole
inline constexpr int kExitLevelSkipped = 8;  // a level could not be loaded and was skipped
inline constexpr int kExitReportLost = 9;    // what the run printed on stdout did not all arrive

class Driver {
  public:
    /// `options` and `host` must outlive the driver.
    Driver(const Options& options, Host& host);
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    /// Checks what must hold before anything starts (one --at a --screenshot), catches stop signals and
    /// reads the input script. False (with the message on stderr) when the run cannot be: End() then
    /// gives the status.
    bool Prepare();
    /// Opens the save folder, the content and the persistent scene. It touches only the game, so a host may
    /// run it on a worker thread after Prepare, and must join that thread before Begin; its steps are timed
    /// into stats().startup when Begin joins them.
    void StartGame();
    /// Prepare and StartGame unless done, then sets up the bot, --record, --watch and the time limit.
    /// False (with the message on stderr) when the run cannot be played: End() gives the status.
    bool Begin();
    /// One frame: events, the script and the bot, the step, drawing and screenshots. False once the run is
    /// over (a stop signal, the player quitting, the time limit, the bot's last level, the last screenshot,
    /// a fault); each later call is false too.
    bool Frame();
    /// Writes the save, closes --record, prints the report (a host that reports), a stop signal's line
    /// (one that does not) and --stats; returns the exit status. Call once, after Begin (whatever it
    /// returned) or Prepare.
    int End();

    /// The game; started once StartGame has run.
    Game& game() { return *game_; }
    /// Whether StartGame succeeded.
    bool started() const { return started_; }
    /// --watch's folder watch, null without it; set by Begin.
    ContentWatch* watch() { return watch_.get(); }
    FrameStats& stats() { return stats_; }
    /// After End: the report as --report json prints it, and as the text summary prints it.
    const nlohmann::ordered_json& report() const { return report_; }
    const std::string& reportText() const { return reportText_; }

  private:
    bool Fail(int status);
    bool Over();
    void Report(int stoppedBy, const Game::SaveState& save, bool& skippedAny);

    const Options& o_;
    Host& host_;
    std::unique_ptr<Game> game_;  // first: everything below watches its world and goes before it
    FrameStats stats_;
    StartupSteps gameSteps_;  // timed on StartGame's thread, joined into stats_ by Begin
    std::unique_ptr<InputScript> script_;
    std::unique_ptr<LevelLog> scriptLog_;  // a script run tells its levels as a bot's run does
    std::unique_ptr<Bot> bot_;
    std::ofstream record_;
    std::unique_ptr<ContentWatch> watch_;
    std::string startError_;
    bool prepared_ = false, startRan_ = false, started_ = false, begun_ = false, over_ = false;
    int status_ = 0;  // a fault's status, set where it happened
    float fixedDt_ = 1.0f / 60.0f;
    double limit_ = 0;          // game seconds the run may last
    bool endsWithBot_ = false;  // the bot's last level ends the run
    std::size_t nextShot_ = 0;
    FrameStats::Clock::time_point began_;  // --watch looks at the folder in wall-clock time from here
    nlohmann::ordered_json report_;
    std::string reportText_;
};

}  // namespace skycrowd::app
