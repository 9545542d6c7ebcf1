/*
 * Turns the command line into an Options in three stages. Options are declared with their checks
 * and bound to fields of `o`, then CLI11 parses and fills those fields, and last come the rules a
 * single value cannot decide, such as repeated seeds or a shard without a sweep. Parse returns
 * nullopt when the program should go on and otherwise the exit status to leave with, after a
 * message has been printed. A late rule can fail once fields are written, so `o` is ready for use
 * only after nullopt.
 */
#include "app/Options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include "app/DevDrawing.h"
#include "app/Sweep.h"
#include "app/sweep/SweepTable.h"

namespace skycrowd::app {
namespace {

// A bound as a reader writes it: 10000000, 0.5, 1e+300 only when nothing shorter says it.
std::string Plain(double v) {
    // Whole values print without an exponent, so 10000000 does not become 1e+07. From 1e15 on %g
    // takes over, because %.0f of 1e300 would need 301 digits and the buffer holds 63.
    char text[64];
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        std::snprintf(text, sizeof text, "%.0f", v);
    else
        std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Whole numbers from lo to hi: digits only (an optional minus), compared before anything is converted,
// so that 2^64 neither wraps nor saturates.
template <class T>
CLI::Validator Whole(T lo, T hi) {
    return CLI::Validator(
        [lo, hi](std::string& text) -> std::string {
            const std::string range =
                "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
            T value{};
            const char* end = text.data() + text.size();
            auto [at, ec] = std::from_chars(text.data(), end, value);
            // from_chars stops at the first character that is no digit, so "12x" leaves `at` short
            // of `end`. It also runs over the digits of a number too large for T, so a row of
            // thirty nines reaches the range message below. A minus for an unsigned T is invalid.
            if (text.empty() || ec == std::errc::invalid_argument || at != end)
                return "'" + text + "' is not " + range;
            // On overflow `value` keeps its 0, which may lie within lo..hi, so `ec` has to be
            // tested as well.
            if (ec == std::errc::result_out_of_range || value < lo || value > hi)
                return text.substr(0, 24) + (text.size() > 24 ? "..." : "") + " is out of range: " + range;
            // CLI11 takes an empty string as accepted and anything else as the error text.
            return {};
        },
        "", "Whole");
}

// Real numbers from lo to hi, finite.
CLI::Validator Real(double lo, double hi) {
    return CLI::Validator(
        [lo, hi](std::string& text) -> std::string {
            const std::string range = "a number from " + Plain(lo) + " to " + Plain(hi);
            char* end = nullptr;
            // strtod sets errno on a range error and does not clear it; an old ERANGE would refuse
            // a good number.
            errno = 0;
            const double v = std::strtod(text.c_str(), &end);
            if (text.empty() || end != text.c_str() + text.size()) return "'" + text + "' is not " + range;
            // NaN compares false with both bounds and would pass those comparisons below.
            if (std::isnan(v)) return "'" + text + "' is not " + range;
            if (errno == ERANGE || !std::isfinite(v) || v < lo || v > hi)
                return text.substr(0, 24) + (text.size() > 24 ? "..." : "") + " is out of range: " + range;
            return {};
        },
        "", "Real");
}

}  // namespace

std::optional<int> Parse(int argc, char** argv, Options& o) {
    CLI::App cli{"skycrowd: lead a crowd of stick figures over gates and enemies to the boss"};
    cli.set_version_flag("--version", std::string("skycrowd ") + SKYCROWD_VERSION);
    cli.add_flag("--headless", o.headless, "run without a window at a fixed frame time and print a report");
    cli.add_option("--content", o.contentDir,
                   "folder with build.json, scenes and templates (default: beside the executable, or the "
                   "installed one)")
        ->check(CLI::ExistingDirectory);
    // Not checked for existence, unlike --content; an empty value is refused after parsing.
    CLI::Option* saveDir = cli.add_option("--save-dir", o.saveDir,
                                          "folder of the save database (default: the user's data folder)");
    cli.add_option("--seed", o.seed, "seed of all randomness (runs with the same seed repeat exactly)")
        ->check(Whole<std::uint64_t>(0, std::numeric_limits<std::uint64_t>::max()));
    // Below 4 fps a frame would outlast the longest step the world takes (1/4 s): the game would play
    // slower than the clock and the report would not match the frames asked for.
    cli.add_option("--fps", o.fps, "frames per second of the headless run")->check(Whole(4, 1000));
    cli.add_option("--max-seconds", o.maxSeconds, "stop after this much game time (seconds)")
        ->check(Real(0.0, kMaxSeconds));
    CLI::Option* trace = cli.add_option(
        "--trace", o.tracePath, "write every gameplay event, save write and analytics call as JSON lines");
    cli.add_flag("--quiet", o.quiet, "print only the report");
    // Kept so the options below can call needs(bot): --levels 3 without --bot is then a parse
    // error.
    CLI::Option* bot =
        cli.add_flag("--bot", o.bot,
                     "let the built-in bot play: start, steer towards the best gates, go on after each end");
    cli.add_option("--levels", o.levels, "with --bot: stop after this many levels have ended")
        ->check(Whole(1, 100000))
        ->needs(bot);
    CLI::Option* record = cli.add_option("--record", o.recordPath,
                                         "with --bot: write the bot's taps and drags as an input script")
                              ->needs(bot);
    cli.add_flag("--bot-merge", o.botMerge, "with --bot: merge every pair of equal units before each start")
        ->needs(bot);
    cli.add_option("--bot-skill", o.botSkill,
                   "with --bot: never (starts, never steers), random (slides at random, seeded by --seed) or "
                   "good (steers for the best gates; the default)")
        ->check(CLI::IsMember({"never", "random", "good"}))
        ->needs(bot);
    CLI::Option* input =
        cli.add_option("--input", o.inputPath, "replay an input script (see docs/input-script.md)")
            ->check(CLI::ExistingFile);
    cli.add_option("--report", o.report, "report format: text or json")
        ->check(CLI::IsMember({"text", "json"}));
    CLI::Option* screenshot = cli.add_option("--screenshot", o.screenshots,
                                             "write what is on screen at the matching --at time to this PNG");
    cli.add_option("--at", o.screenshotTimes, "game seconds of each --screenshot (ascending)")
        ->check(Real(0.0, 1.0e6));
    // CLI11 keeps a reference to this string and fills it during parse, so it has to live until
    // then; the sides are split off after that.
    std::string windowSize;
    cli.add_option("--window-size", windowSize, "window size in points, WxH (default 540x960)");
    cli.add_flag("--stats", o.stats, "print frame statistics of the window run as JSON");
    cli.add_flag("--uncapped", o.uncapped, "draw as fast as possible instead of at the target frame rate");
    cli.add_flag("--dev", o.dev,
                 "show the developer overlays (QA console, log, inspector) from the start; F1 toggles them");
    cli.add_option("--dev-draw", o.devDraw,
                   "draw these pictures over the game from the start: navigation, physics, reach (comma "
                   "separated; the overlay's Debug drawing window switches them)")
        ->check(CLI::Validator(
            [](std::string& v) {
                // Parsed into a scratch DevDrawing for the error text alone; o.devDraw receives
                // the list as typed.
                DevDrawing d;
                std::string why;
                return ParseDevDrawing(v, d, why) ? std::string() : why;
            },
            "LIST"));
    CLI::Option* validate = cli.add_flag(
        "--validate", o.validate,
        "check every scene and template of the content without playing; one fault a line, exit 0 when sound");
    CLI::Option* sweep = cli.add_flag(
        "--sweep", o.sweep,
        std::string("play every level with the bot from 1..--sweep-units units for each seed: ") +
            kSweepFiles);
    // Set here because both flags must exist first. --input together with --validate or --sweep
    // ends as a parse error, in either order.
    input->excludes(validate)->excludes(sweep);
    cli.add_option("--sweep-units", o.sweepUnits, "with --sweep: largest starting crowd")->check(Whole(1, 9));
    // One --sweep-seeds takes several values, and the check runs on each of them.
    cli.add_option("--sweep-seeds", o.sweepSeeds, "with --sweep: the seeds, e.g. 1 2 3")
        ->expected(1, 1000)
        ->check(Whole<std::uint64_t>(0, std::numeric_limits<std::uint64_t>::max()));
    cli.add_option("--sweep-skills", o.sweepSkills, "with --sweep: the bot's skills, e.g. never random good")
        ->expected(1, 3)
        ->check(CLI::IsMember({"never", "random", "good"}));
    CLI::Option* sweepOut =
        cli.add_option("--sweep-out", o.sweepOut,
                       std::string("with --sweep or --sweep-merge: folder of ") + kSweepFiles + " and shards");
    cli.add_flag("--resave", o.resave,
                 "rewrite every scene, template and data file of the content in the canonical form and exit");
    cli.add_flag("--watch", o.watch,
                 "reload the running level when its scene, a template or a data file changes on disk");
    cli.add_option("--jobs", o.jobs, "with --sweep: worker processes (default: one for each CPU it may use)")->check(Whole(1, 4096));
    cli.add_option("--sweep-shard", o.sweepShard, "with --sweep: play only shard K/N (K from 0) into a shard file");
    CLI::Option* sweepMerge =
        cli.add_option("--sweep-merge", o.sweepMerge,
                       std::string("join shard files (or folders of them) into ") + kSweepFiles)
            ->expected(1, 1000000);
    cli.add_option("--sweep-timeout", o.sweepTimeout, "with --sweep: wall seconds one run may take (default 300)")
        ->check(Real(0.001, 1.0e6));
    // An empty group name keeps the flag out of the --help text while it still parses.
    cli.add_flag("--sweep-worker", o.sweepWorker)->group("");
    try {
        // Help and version requests arrive as exceptions derived from ParseError, so they are
        // caught first; otherwise --help would end with kExitBadOptions. cli.exit prints the text
        // and returns its status.
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return cli.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        // One status for every bad command line, whatever the parser's own code for the kind of fault.
        std::fprintf(stderr, "skycrowd: %s\nRun with --help for more information.\n", e.what());
        return kExitBadOptions;
    }
    // An empty path names nothing (an empty --save-dir would be the player's own save folder).
    const std::pair<const char*, CLI::Option*> paths[] = {
        {"--save-dir", saveDir},      {"--trace", trace},        {"--record", record},
        {"--screenshot", screenshot}, {"--sweep-out", sweepOut}, {"--sweep-merge", sweepMerge}};
    // Asks the options rather than `o`: one that was not given has no results and passes, while an
    // explicit empty text is caught.
    for (const auto& [name, option] : paths)
        for (const std::string& given : option->results())
            if (given.empty()) {
                std::fprintf(stderr, "%s: an empty path names no file or folder\n", name);
                return kExitBadOptions;
            }
    if (!windowSize.empty()) {
        // from_chars, not scanf: a side of twenty digits is out of range, not undefined.
        int w = 0, h = 0;
        const char* begin = windowSize.data();
        const char* end = begin + windowSize.size();
        auto first = std::from_chars(begin, end, w);
        // The pointer is compared with `end` before it is read, so "540" alone does not read past
        // the text. Without the x, `second` gets a failed result and nothing more is parsed.
        const bool cross = first.ec == std::errc() && first.ptr != end && *first.ptr == 'x';
        auto second = cross ? std::from_chars(first.ptr + 1, end, h)
                            : std::from_chars_result{end, std::errc::invalid_argument};
        // "540x960" stops at the x with w = 540 and reads 960 to the end. "540x" has no digits for
        // h, "540x960px" leaves characters over, and "-540x960" parses but falls below 64.
        if (!cross || second.ec != std::errc() || second.ptr != end || w < 64 || h < 64 || w > 16384 ||
            h > 16384) {
            std::fprintf(stderr, "--window-size: '%s' is not WxH with sides of 64 to 16384 points\n",
                         windowSize.c_str());
            return kExitBadOptions;
        }
        // Written after both sides have passed; without --window-size the fields keep what they
        // held.
        o.windowWidth = w;
        o.windowHeight = h;
    }
    // Equal neighbours count as sorted, so two pictures may share a time.
    if (!std::is_sorted(o.screenshotTimes.begin(), o.screenshotTimes.end())) {
        std::fprintf(stderr, "--at: the times must be in ascending order\n");
        return kExitBadOptions;
    }
    if (!o.sweepShard.empty()) {
        SweepShard shard;
        std::string why;
        // Parsed for its fault alone; the result is dropped and o.sweepShard stays text.
        if (!SweepShard::Parse(o.sweepShard, shard, why)) {
            std::fprintf(stderr, "--sweep-shard: %s\n", why.c_str());
            return kExitBadOptions;
        }
        if (!o.sweep) {
            std::fprintf(stderr, "--sweep-shard: a shard is part of a sweep: add --sweep\n");
            return kExitBadOptions;
        }
    }
    if (o.sweep && !o.sweepMerge.empty()) {
        std::fprintf(stderr, "--sweep-merge: merges shards and plays nothing: leave out --sweep\n");
        return kExitBadOptions;
    }
    // Compares each seed with those before it, as numbers, so 1 and 01 count as the same seed.
    for (std::size_t i = 0; i < o.sweepSeeds.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (o.sweepSeeds[i] == o.sweepSeeds[j]) {
                std::fprintf(stderr, "--sweep-seeds: seed %llu is given twice\n",
                             static_cast<unsigned long long>(o.sweepSeeds[i]));
                return kExitBadOptions;
            }
    // Searches the entries before i: in never good never, the third is found at 0, which is not
    // the end of the searched range, and is refused.
    for (std::size_t i = 0; i < o.sweepSkills.size(); ++i)
        if (std::find(o.sweepSkills.begin(), o.sweepSkills.begin() + std::ptrdiff_t(i), o.sweepSkills[i]) !=
            o.sweepSkills.begin() + std::ptrdiff_t(i)) {
            std::fprintf(stderr, "--sweep-skills: skill %s is given twice\n", o.sweepSkills[i].c_str());
            return kExitBadOptions;
        }
    // Real has already refused such text; this tests the final value, including one `o` held
    // before parsing.
    if (!std::isfinite(o.maxSeconds)) {
        std::fprintf(stderr, "--max-seconds: %f is not a number of seconds\n", o.maxSeconds);
        return kExitBadOptions;
    }
    return std::nullopt;
}

}  // namespace skycrowd::app
