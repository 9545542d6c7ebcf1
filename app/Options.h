#pragma once
// The command line of the skycrowd binary (documented in docs/command-line.md).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace skycrowd::app {

/// Exit status of every bad command line (a value out of range, an unknown option, an option that needs or
/// excludes another).
inline constexpr int kExitBadOptions = 2;
/// The largest --max-seconds (game seconds; about 115 days).
inline constexpr double kMaxSeconds = 1.0e7;

struct Options {
    bool headless = false;
    std::string contentDir;       // empty: found beside the executable or installed (app/ContentLocation.h)
    std::string saveDir;          // empty: the user's data folder
    std::uint64_t seed = 1;
    int fps = 60;           // headless frame rate (fixed frame time 1/fps)
    double maxSeconds = 0;  // 0: no limit of game time
    std::string tracePath;
    bool quiet = false;
    bool bot = false;             // play with the built-in bot
    int levels = 1;               // with --bot: stop after this many level ends
    std::string report = "text";  // "text" or "json"
    std::string inputPath;        // an input script to replay
    std::string recordPath;       // with --bot: write the bot's input as a script
    bool botMerge = false;        // with --bot: merge every pair of equal units before each start
    std::string botSkill = "good";  // with --bot: never, random or good (docs/command-line.md)
    bool validate = false;        // check the content folder and exit (docs/validate.md)
    bool sweep = false;           // play every level from 1..sweepUnits units per seed (docs/validate.md)
    int sweepUnits = 9;
    std::vector<std::uint64_t> sweepSeeds{1, 2, 3};
    std::vector<std::string> sweepSkills{"good"};  // with --sweep: the bot's skills, in the order given
    std::string sweepOut = "sweep";
    int jobs = 0;                          // with --sweep: worker processes (0: one a usable core)
    std::string sweepShard;                // with --sweep: "K/N", play shard K of N (docs/sweep.md)
    std::vector<std::string> sweepMerge;   // shard files or folders to join into one sweep's files
    double sweepTimeout = 300;             // with --sweep: wall seconds a run may take
    bool sweepWorker = false;              // a sweep's worker process (started by the sweep itself)
    // The window app.
    std::vector<std::string> screenshots;  // PNG files to write, one per --at time
    std::vector<double> screenshotTimes;   // game seconds of each screenshot, in order
    int windowWidth = 540;                 // window size in points (portrait)
    int windowHeight = 960;
    bool stats = false;                    // print frame statistics (JSON) when the window closes
    bool uncapped = false;                 // no frame pacing in the window
    bool dev = false;                      // developer overlays shown from the start (F1 toggles them)
    std::string devDraw;                   // pictures drawn over the game from the start (DevDrawing.h)
    bool resave = false;                   // rewrite the content in its canonical form and exit
    bool watch = false;                    // reload a level whose files change on disk

};

/// Parses argv. Returns the exit code to stop with (0 for --help) or nothing to go on; messages go to
/// stdout/stderr and name the option and what is wrong with its value.
std::optional<int> Parse(int argc, char** argv, Options& out);

}  // namespace skycrowd::app
