#pragma once
// The command line of the skycrowd binary (documented in docs/command-line.md).
#include <cstdint>
#include <optional>
#include <string>

namespace skycrowd::app {

struct Options {
    bool headless = false;
    std::string contentDir = "content";
    std::string saveDir;          // empty: the user's data folder
    std::uint64_t seed = 1;
    int fps = 60;                 // headless frame rate (fixed frame time 1/fps)
    double maxSeconds = 0;        // 0: no limit of game time
    std::string tracePath;
    bool quiet = false;
    bool bot = false;             // play with the built-in bot
    int levels = 1;               // with --bot: stop after this many level ends
    std::string report = "text";  // "text" or "json"
    std::string inputPath;        // an input script to replay
    bool validate = false;        // check the content folder and exit (docs/validate.md)

};

/// Parses argv. Returns the exit code to stop with (0 for --help) or nothing to go on; messages go to
/// stdout/stderr and name the option and what is wrong with its value.
std::optional<int> Parse(int argc, char** argv, Options& out);

}  // namespace skycrowd::app
