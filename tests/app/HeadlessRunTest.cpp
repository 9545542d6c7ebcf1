// Runs the real binary headless, as a player's machine would, and reads what it left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/KeyValueStore.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
    // The exit status, 0 to 255, or -1 when popen failed or the shell did not exit normally. A
    // test that wants a refusal by the program itself compares with an exact code.
    int code;
    std::string out;
};

// Runs a shell command line, stderr with stdout.
RunResult Shell(const std::string& line) {
    const std::string cmd = line + " 2>&1";
    RunResult r{0, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {-1, "popen failed"};
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Runs `bin` (the built binary unless named) in the working folder `cwd` (this process's unless named).
RunResult Exec(const std::string& args, const std::string& bin = SKYCROWD_BIN, const std::string& cwd = "") {
    return Shell((cwd.empty() ? "" : "cd '" + cwd + "' && ") + "'" + bin + "' " + args);
}

// The file of a shared library this process has loaded whose name holds `part`.
fs::path LoadedLibrary(const std::string& part) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const std::size_t at = line.find('/');
        if (at != std::string::npos && line.find(part, at) != std::string::npos) return line.substr(at);
    }
    return {};
}

// Turns line n of the trace into element n - 1. A file that is not there gives an empty vector, so
// Find returns -1 and the test fails on its own check; a line that is not JSON, even a blank one,
// throws and fails the test.
std::vector<nlohmann::json> ReadTrace(const fs::path& p) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(p);
    for (std::string l; std::getline(in, l);) lines.push_back(nlohmann::json::parse(l));
    return lines;
}

struct HeadlessRun : ::testing::Test {
    fs::path dir =
        fs::temp_directory_path() / ("skycrowd-run-" + std::to_string(::getpid()) + "-" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Args(const std::string& extra = "") {
        return "--headless --quiet --content " + std::string(SKYCROWD_CONTENT) + " --save-dir " +
               dir.string() + " --max-seconds 2 --trace " + (dir / "trace.jsonl").string() + " " + extra;
    }
};

// Index of the first line at or after `from` with this event, or -1. Because `from` itself is
// included, searching again from a hit finds the same line if the name is the same. A -1 cast to
// size_t is past every index, so such a search finds nothing.
int Find(const std::vector<nlohmann::json>& t, const std::string& event, std::size_t from = 0) {
    for (std::size_t i = from; i < t.size(); ++i)
        if (t[i]["event"] == event) return int(i);
    return -1;
}

TEST_F(HeadlessRun, FreshSaveStartsTheFirstLevelInOrder) {
    RunResult r = Exec(Args());
    ASSERT_EQ(r.code, 0) << r.out;
    auto t = ReadTrace(dir / "trace.jsonl");
    const int init = Find(t, "OnInitComplite");
    ASSERT_GE(init, 0);
    EXPECT_EQ(t[std::size_t(init)]["frame"], 2);  // one frame after the controller's first frame
    const int analytics = Find(t, "Analytics", std::size_t(init));
    const int start = Find(t, "OnLevelStart", std::size_t(init));
    const int loading = Find(t, "OnLevelLoadingStart", std::size_t(init));
    const int loaded = Find(t, "OnLevelLoaded", std::size_t(init));
    ASSERT_GE(analytics, 0);
    EXPECT_EQ(t[std::size_t(analytics)]["arg"]["status"], "start");
    EXPECT_EQ(t[std::size_t(analytics)]["arg"]["p1"], "Game");
    EXPECT_EQ(t[std::size_t(analytics)]["arg"]["p2"], "Level_1");
    ASSERT_GT(start, analytics);
    EXPECT_EQ(t[std::size_t(start)]["arg"], 0);
    ASSERT_GT(loading, start);
    ASSERT_GT(loaded, loading);
    EXPECT_GT(t[std::size_t(loaded)]["frame"].get<int>(), t[std::size_t(loading)]["frame"].get<int>());
    EXPECT_NE(r.out.find("\nsaved: coins 0; the next run plays level 1\n"), std::string::npos) << r.out;
}

// The level the summary says the next run plays, counted from 1 like the level lines; 0 when it says none.
int NextRunLevel(const std::string& out) {
    const std::string says = "; the next run plays level ";
    const std::size_t at = out.find(says);
    return at == std::string::npos ? 0 : std::atoi(out.c_str() + at + says.size());
}

// The first level a report's text lines name ("level 3: won"), counted from 1; 0 when none.
int FirstReportedLevel(const std::string& out) {
    const std::size_t at = out.find("\nlevel ");
    return at == std::string::npos ? 0 : std::atoi(out.c_str() + at + 7);
}

TEST_F(HeadlessRun, TheSummaryNamesTheLevelTheNextRunPlays) {
    // Each run goes on from the save the one before left; the level lines and the summary count alike, and a
    // run whose last level was won but whose win screen was never closed says that level comes again.
    const std::string common = "--headless --quiet --seed 1 --content " + std::string(SKYCROWD_CONTENT) +
                               " --save-dir " + dir.string() + " ";
    int expected = 1;
    for (const char* args : {"--bot --levels 1", "--bot --levels 1", "--max-seconds 1", "--bot --levels 2"}) {
        SCOPED_TRACE(args);
        RunResult r = Exec(common + args);
        ASSERT_EQ(r.code, 0) << r.out;
        const bool bot = std::string(args).find("--bot") != std::string::npos;
        if (bot) {
            EXPECT_EQ(FirstReportedLevel(r.out), expected) << r.out;
        }
        const std::size_t lastLevel = r.out.rfind("\nlevel ");
        const bool stoppedOnAWin = bot && r.out.compare(r.out.find(": ", lastLevel), 6, ": won\n") == 0;
        const int next = NextRunLevel(r.out);
        ASSERT_GT(next, 0) << r.out;
        EXPECT_EQ(r.out.find("again (this run stopped on its win screen)") != std::string::npos,
                  stoppedOnAWin)
            << r.out;
        if (stoppedOnAWin) {
            EXPECT_EQ(next, std::atoi(r.out.c_str() + lastLevel + 7)) << r.out;
        }
        // The save holds the level's index, from 0; what is printed counts from 1.
        std::string error;
        auto store = engine::KeyValueStore::Open((dir / "skycrowd.db").string(), error);
        ASSERT_TRUE(store) << error;
        EXPECT_EQ(nlohmann::json::parse(store->GetString("Data"))["Game"]["Level"]["Value"].get<int>() + 1,
                  next);
        expected = next;
    }
    EXPECT_GT(expected, 1) << "a bot that went on past a won level moved the save on";
}

TEST_F(HeadlessRun, CorruptDocumentIsKeptWarnedAboutAndPlayGoesOn) {
    {
        // The inner block ends the store's life before the binary runs, so the two do not hold the
        // same database file at once.
        std::string error;
        auto store = engine::KeyValueStore::Open((dir / "skycrowd.db").string(), error);
        ASSERT_TRUE(store) << error;
        // The document breaks off after "Coins":, so no JSON parser can accept it.
        ASSERT_TRUE(store->SetString("Data", "{\"Game\":{\"Coins\":"));
    }
    // Rebuilds the arguments without --quiet, giving "--headless --content ...", because the
    // warning is looked for in the output.
    RunResult r = Exec(Args().substr(std::string("--headless --quiet ").size()).insert(0, "--headless "));
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("cannot be read"), std::string::npos) << r.out;
    auto t = ReadTrace(dir / "trace.jsonl");
    EXPECT_GE(Find(t, "OnLevelLoaded"), 0);
    std::string error;
    auto store = engine::KeyValueStore::Open((dir / "skycrowd.db").string(), error);
    ASSERT_TRUE(store) << error;
    // The broken text must survive unchanged under a second key, although the run has since gone
    // on with a game of its own.
    EXPECT_EQ(store->GetString("Data.corrupt"), "{\"Game\":{\"Coins\":");
}

TEST_F(HeadlessRun, BadOptionValuesStopWithAMessage) {
    struct Case {
        const char* args;
        const char* says;
    };
    for (Case c :
         {Case{"--headless --fps 0", "--fps"}, Case{"--headless --fps abc", "--fps"},
          Case{"--headless --max-seconds -3", "--max-seconds"}, Case{"--headless --seed -1", "--seed"},
          Case{"--headless --content /no/such/folder", "--content"}, Case{"--headless --bogus", "bogus"},
          Case{"--headless --dev-draw physics,nav", "'nav' is no picture"}}) {
        RunResult r = Exec(std::string(c.args) + " --quiet --max-seconds 0.1 --save-dir " + dir.string());
        EXPECT_NE(r.code, 0) << c.args;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    }
}

// Without --content the game finds its content from the executable's place, whatever the working folder:
// beside it (the build tree), or in <prefix>/share/skycrowd for <prefix>/bin/skycrowd (an install).
TEST_F(HeadlessRun, ContentIsFoundFromTheExecutablesPlaceInAnyWorkingFolder) {
    const std::string play = "--headless --quiet --max-seconds 1 --save-dir " + dir.string();
    // Started from /, so a content path taken relative to the working folder would not lead to the
    // build tree.
    RunResult built = Exec(play, SKYCROWD_BIN, "/");
    EXPECT_EQ(built.code, 0) << built.out;

    const fs::path prefix = dir / "prefix";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share");
    // A copy rather than a link: a link could be resolved back to the build tree, where the
    // content lies beside the binary.
    fs::copy_file(SKYCROWD_BIN, prefix / "bin" / "skycrowd");
    // The content is only linked. remove_all in TearDown deletes the link itself and does not
    // follow it into the real folder.
    fs::create_directory_symlink(SKYCROWD_CONTENT, prefix / "share" / "skycrowd");
    RunResult installed = Exec(play, (prefix / "bin" / "skycrowd").string(), "/");
    EXPECT_EQ(installed.code, 0) << installed.out;

    // A lone binary says where it looked and how to name the folder.
    fs::create_directories(dir / "lone");
    fs::copy_file(SKYCROWD_BIN, dir / "lone" / "skycrowd");
    RunResult lone = Exec(play, (dir / "lone" / "skycrowd").string(), "/");
    // Exactly 1, which tells the program's own refusal from the shell's 126 or 127 for a command
    // it could not run.
    EXPECT_EQ(lone.code, 1);
    // For <dir>/lone/skycrowd the two places are <dir>/lone/content, beside it, and
    // <dir>/share/skycrowd, one folder up and across.
    EXPECT_NE(lone.out.find((dir / "lone" / "content").string()), std::string::npos) << lone.out;
    EXPECT_NE(lone.out.find((dir / "share" / "skycrowd").string()), std::string::npos) << lone.out;
    EXPECT_NE(lone.out.find("--content"), std::string::npos) << lone.out;
    // Named, the same binary plays.
    RunResult named =
        Exec(play + " --content " + SKYCROWD_CONTENT, (dir / "lone" / "skycrowd").string(), "/");
    EXPECT_EQ(named.code, 0) << named.out;
}

// The display and sound libraries are the window module's, never the binary's: a headless process does
// not load them, and a binary finds its module beside it or in the installed library folder.
TEST_F(HeadlessRun, TheWindowIsAModuleThatOnlyAWindowedRunOpens) {
    const RunResult core = Shell("ldd '" SKYCROWD_BIN "'");
    for (const char* lib : {"libSDL2", "libGL", "libepoxy", "libasound", "libX11"}) {
        EXPECT_EQ(core.out.find(lib), std::string::npos) << lib << " is loaded by every run:\n" << core.out;
    }
    const RunResult window = Shell("ldd '" SKYCROWD_WINDOW_MODULE "'");
    EXPECT_NE(window.out.find("libSDL2_mixer"), std::string::npos) << window.out;

    // A display that is not there: a module that is found opens and then reports the display (exit 1).
    const std::string windowed = "--quiet --max-seconds 1 --content " + std::string(SKYCROWD_CONTENT) +
                                 " --save-dir " + (dir / "save").string();
    const fs::path module = fs::path(SKYCROWD_WINDOW_MODULE).filename();
    const fs::path otherLibrary = LoadedLibrary("libsqlite3");
    ASSERT_FALSE(otherLibrary.empty());
    std::ofstream(dir / "not-a-library") << "not a library\n";
    struct Case {
        const char* name;
        fs::path moduleAt;  // relative to the binary's folder; empty for none
        fs::path moduleFrom;
        int code;
        const char* says;
    };
    const Case cases[] = {
        {"beside", module, SKYCROWD_WINDOW_MODULE, 1, "no display for the window"},
        {"installed", fs::path(SKYCROWD_LIB_FROM_BIN) / module, SKYCROWD_WINDOW_MODULE, 1,
         "no display for the window"},
        {"missing", {}, {}, 1, "skycrowd-window.so is missing; looked in"},
        {"foreign", module, otherLibrary, 1, "is not the window of this build"},
        {"broken", module, dir / "not-a-library", 1, "the window cannot open"},
    };
    for (const Case& c : cases) {
        const fs::path bin = dir / c.name / "bin" / "skycrowd";
        fs::create_directories(bin.parent_path());
        fs::copy_file(SKYCROWD_BIN, bin);
        if (!c.moduleAt.empty()) {
            fs::create_directories((bin.parent_path() / c.moduleAt).parent_path());
            fs::copy_file(c.moduleFrom, bin.parent_path() / c.moduleAt);
        }
        // (The display libraries keep a few allocations until exit: not the game's leak to report.)
        const RunResult r =
            Shell("cd / && ASAN_OPTIONS=detect_leaks=0 DISPLAY=:nowhere SDL_VIDEODRIVER=x11 '" +
                  bin.string() + "' " + windowed);
        EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.name << "\n" << r.out;
        // Whatever became of the window, the same binary plays headless.
        const RunResult headless = Exec("--headless " + windowed, bin.string(), "/");
        EXPECT_EQ(headless.code, 0) << c.name << "\n" << headless.out;
    }
}

TEST_F(HeadlessRun, VersionIsPrinted) {
    RunResult r = Exec("--version");
    EXPECT_EQ(r.code, 0);
    // rfind with position 0 can match only at the very start, so this is a "starts with" check.
    EXPECT_EQ(r.out.rfind("skycrowd ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(SKYCROWD_VERSION), std::string::npos) << r.out;
}

}  // namespace

namespace {

// Each level of a bot run, in trace order: start, flight, gates, fights, landing, boss, end, reward, next
// start.
TEST_F(HeadlessRun, BotPlaysThreeLevelsAndTheTraceTellsEachOneInOrder) {
    RunResult r =
        Exec("--headless --quiet --bot --levels 3 --report json --content " + std::string(SKYCROWD_CONTENT) +
             " --save-dir " + dir.string() + " --trace " + (dir / "trace.jsonl").string());
    ASSERT_EQ(r.code, 0) << r.out;
    const auto report = nlohmann::json::parse(r.out.substr(r.out.find('{')));
    ASSERT_EQ(report["levels"].size(), 3u) << r.out;
    EXPECT_EQ(report["levels"][0]["result"], "won")
        << "a sensible player wins the first level from a fresh save";
    EXPECT_EQ(report["levels"][0]["unitsAtStart"], 1);
    EXPECT_EQ(report["levels"][0]["coinsBefore"], 0);
    EXPECT_EQ(report["levels"][0]["coinsAfter"], 5);

    auto t = ReadTrace(dir / "trace.jsonl");
    std::size_t at = 0;
    for (int level = 0; level < 3; ++level) {
        const std::string result = report["levels"][std::size_t(level)]["result"];
        auto next = [&](const std::string& event) {
            const int i = Find(t, event, at);
            EXPECT_GE(i, 0) << "level " << level << ": no " << event << " after line " << at;
            if (i >= 0) at = std::size_t(i);
            return i;
        };
        next("OnGameStarted");
        next("OnFlyStarted");
        next("OnMultiplie");
        next("FightStarted");
        next("FightEnded");
        next("OnFlyEnded");
        next("OnBossfightStarted");
        const std::size_t fightDone = std::size_t(std::max(0, next("OnBossTakedDamage")));
        const int end = next("OnLevelEnd");
        if (end >= 0) {
            EXPECT_EQ(t[std::size_t(end)]["arg"], result == "won");
        }
        // The reward reaches the saved document (at once, or when the save cool-down ends).
        bool rewardSaved = false;
        for (std::size_t i = fightDone; i < t.size() && !rewardSaved; ++i) {
            if (t[i]["event"] != "SaveWrite") continue;
            const auto doc = nlohmann::json::parse(t[i]["doc"].get<std::string>());
            rewardSaved = doc["Game"]["Coins"]["Value"] == report["levels"][std::size_t(level)]["coinsAfter"];
        }
        EXPECT_TRUE(rewardSaved) << "level " << level;
        if (level < 2) next("OnLevelStart");
    }
}

}  // namespace

namespace {

// A script run tells its level as a bot's run does, in text and in JSON alike: how it ended (where it was
// lost), the crowd's sizes in order. (Today the climb loses in flight and the dive loses to the boss; the
// classification itself is checked in-process by the level log's own test, whatever the balance.)
TEST_F(HeadlessRun, ScriptRunsReportTheirLevelsAndWhereEachWasLost) {
    for (const int steerTo : {2600, 300}) {  // where the finger takes the crowd at the first gates
        SCOPED_TRACE("steering to " + std::to_string(steerTo));
        fs::remove_all(dir / "save");
        const fs::path script = dir / "steer.jsonl";
        std::ofstream(script) << "{ \"t\": 1.0, \"tap\": \"ButtonStartGame\" }\n"
                              << "{ \"t\": 9.0, \"down\": [540, 960] }\n"
                              << "{ \"t\": 9.1, \"move\": [540, " << steerTo << "] }\n"
                              << "{ \"t\": 9.3, \"up\": [540, " << steerTo << "] }\n";
        const std::string common = "--headless --quiet --max-seconds 40 --content " + std::string(SKYCROWD_CONTENT) +
                                   " --save-dir " + (dir / "save").string() + " --input " + script.string();
        RunResult json = Exec(common + " --report json");
        ASSERT_EQ(json.code, 0) << json.out;
        const auto report = nlohmann::json::parse(json.out.substr(json.out.find('{')));
        ASSERT_EQ(report["levels"].size(), 1u) << "a script run reports the level it played\n" << json.out;
        const auto& level = report["levels"][0];
        fs::remove_all(dir / "save");
        RunResult text = Exec(common);
        ASSERT_EQ(text.code, 0) << text.out;

        std::string line = "level 1: won\n";
        if (level["result"] == "lost") {
            const bool landed = level["unitsAtLanding"].get<int>() >= 0;
            EXPECT_EQ(level["lostTo"], landed ? "boss" : "flight") << json.out;
            line = landed ? "level 1: lost to the boss\n" : "level 1: lost in flight\n";
            EXPECT_EQ(level["coinsAfter"], 1) << "a loss on the first level pays 1";
            if (!landed) {
                ASSERT_FALSE(level["sizes"].empty());
                EXPECT_EQ(level["sizes"].back()["count"], 0) << "the crowd fell to 0 in its last fight";
            }
        } else {
            EXPECT_EQ(level["result"], "won") << json.out;
            EXPECT_FALSE(level.contains("lostTo"));
        }
        EXPECT_NE(text.out.find(line), std::string::npos) << "wanted " << line << text.out;
        // The sizes in order agree with the counts grouped by kind, and the text lists them in that order.
        std::vector<int> gates, fights;
        std::string listed;
        for (const auto& s : level["sizes"]) {
            (s["after"] == "gate" ? gates : fights).push_back(s["count"].get<int>());
            listed += (listed.empty() ? "" : ", ") + s["after"].get<std::string>() + " -> " +
                      std::to_string(s["count"].get<int>());
        }
        EXPECT_EQ(level["unitsAfterGates"].get<std::vector<int>>(), gates);
        EXPECT_EQ(level["unitsAfterFights"].get<std::vector<int>>(), fights);
        if (!listed.empty()) {
            EXPECT_NE(text.out.find("units: start 1; " + listed + ";"), std::string::npos) << text.out;
        }
    }
}

// The bot's report lists the crowd's sizes in the order they changed, as the trace shows them.
TEST_F(HeadlessRun, ReportListsTheCrowdsSizesInTheOrderOfTheTrace) {
    RunResult r = Exec("--headless --quiet --bot --levels 1 --content " + std::string(SKYCROWD_CONTENT) +
                       " --save-dir " + dir.string() + " --trace " + (dir / "trace.jsonl").string());
    ASSERT_EQ(r.code, 0) << r.out;
    // From the trace: the count that followed each gate, and the count when each fight ended.
    std::string expected;
    bool afterGate = false;
    int count = 0;
    bool started = false;
    for (const auto& line : ReadTrace(dir / "trace.jsonl")) {
        const std::string e = line["event"];
        if (e == "OnGameStarted") started = true;
        if (!started) continue;
        if (e == "OnMultiplie") afterGate = true;
        if (e == "OnStickmanCountChanged") {
            count = line["arg"].get<int>();
            if (afterGate) expected += (expected.empty() ? "" : ", ") + std::string("gate -> ") + std::to_string(count);
            afterGate = false;
        }
        if (e == "FightEnded") expected += (expected.empty() ? "" : ", ") + std::string("fight -> ") + std::to_string(count);
        if (e == "OnFlyEnded") break;
    }
    ASSERT_NE(expected.find("fight"), std::string::npos) << "level 1 has a fight in flight";
    EXPECT_NE(r.out.find("units: start 1; " + expected + ";"), std::string::npos) << r.out << "\nwanted " << expected;
}

TEST_F(HeadlessRun, BadInputScriptsStopWithTheLineAndWhatIsWrong) {
    struct Case {
        const char* script;
        const char* says;
    };
    const Case cases[] = {
        {"{ \"t\": 0.1, \"jump\": [1, 2] }\n", ":1: unknown event \"jump\""},
        {"# comment\n\n{ \"t\": 0.1, \"tap\": \n", ":3: not a JSON object"},
        {"{ \"tap\": \"ButtonStartGame\" }\n", ":1: \"t\" must be a number"},
        {"{ \"t\": 1, \"down\": [1, 2] }\n{ \"t\": 0.5, \"up\": [1, 2] }\n",
         ":2: events must be in time order"},
        {"{ \"t\": 0.2, \"down\": [1] }\n", ":1: \"down\" takes a point"},
        {"{ \"t\": 0.5, \"tap\": \"NoSuchButton\" }\n", ":1: no active control named \"NoSuchButton\""},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path script = dir / ("script" + std::to_string(n++) + ".jsonl");
        std::ofstream(script) << c.script;
        RunResult r = Exec("--headless --quiet --max-seconds 2 --content " + std::string(SKYCROWD_CONTENT) +
                           " --save-dir " + dir.string() + " --input " + script.string());
        EXPECT_NE(r.code, 0) << c.script;
        EXPECT_NE(r.out.find(script.string() + c.says), std::string::npos) << c.script << "\n" << r.out;
    }
}

}  // namespace

namespace {

// A session played by script alone: the bot's recorded taps and drags (a purchase, a merge, the starts, the
// steering) replayed on a fresh save, then a tap on the win screen's button.
TEST_F(HeadlessRun, RecordedSessionReplaysExactlyAndKeepsTheMergedBoardIntoTheNextLevel) {
    const fs::path script = dir / "session.jsonl";
    // The bot and the replay save in different folders; sharing one would start the replay from
    // the bot's finished game.
    const fs::path botSave = dir / "bot";
    RunResult bot = Exec("--headless --quiet --bot --bot-merge --levels 2 --report json --content " +
                         std::string(SKYCROWD_CONTENT) + " --save-dir " + botSave.string() + " --record " +
                         script.string() + " --trace " + (botSave / "trace.jsonl").string());
    ASSERT_EQ(bot.code, 0) << bot.out;
    const auto report = nlohmann::json::parse(bot.out.substr(bot.out.find('{')));
    const double end = report["seconds"];
    // Appended after the recorded events because a script must be in time order. If the bot's run
    // lasted 40 seconds, the tap comes at 41 and the replay stops at 43, leaving 2 seconds for the
    // next level to start.
    std::ofstream(script, std::ios::app) << "{ \"t\": " << end + 1.0 << ", \"tap\": \"ContinueButton\" }\n";

    const fs::path replaySave = dir / "replay";
    RunResult replay = Exec("--headless --quiet --content " + std::string(SKYCROWD_CONTENT) + " --save-dir " +
                            replaySave.string() + " --input " + script.string() + " --max-seconds " +
                            std::to_string(end + 3.0) + " --trace " + (replaySave / "trace.jsonl").string());
    ASSERT_EQ(replay.code, 0) << replay.out;

    auto botTrace = ReadTrace(botSave / "trace.jsonl");
    auto t = ReadTrace(replaySave / "trace.jsonl");
    // Up to the bot's last frame the replay is the same game, line for line.
    std::size_t same = 0;
    while (same < botTrace.size() && same < t.size() && botTrace[same] == t[same]) ++same;
    // The replay runs longer than the bot did, so the bot's whole trace has to be the beginning of
    // the replay's, and only the bot's length counts.
    EXPECT_EQ(same, botTrace.size()) << "first difference at line " << same;

    // Each search starts from the hit before it, so the purchase, merge, start, end and next level
    // must follow in this order.
    const int buy = Find(t, "OnBuyUnit");
    ASSERT_GE(buy, 0);
    const int merge = Find(t, "OnMergedUnit", std::size_t(buy));
    ASSERT_GE(merge, 0);
    const int start = Find(t, "OnGameStarted", std::size_t(merge));
    ASSERT_GE(start, 0);
    const int end2 = Find(t, "OnLevelEnd", std::size_t(start));
    ASSERT_GE(end2, 0);
    const int next = Find(t, "OnLevelStart", std::size_t(end2));
    ASSERT_GE(next, 0);
    // Levels count from 0 here, as in the fresh-save test, so 2 is the third level.
    EXPECT_EQ(t[std::size_t(next)]["arg"], 2);

    std::string error;
    auto store = engine::KeyValueStore::Open((replaySave / "skycrowd.db").string(), error);
    ASSERT_TRUE(store) << error;
    const auto doc = nlohmann::json::parse(store->GetString("Data"));
    EXPECT_EQ(doc["Game"]["Level"]["Value"], 2);
    EXPECT_EQ(doc["Game"]["StickmansBought"]["Value"], 2);
    // The first win leaves 5 coins, the purchase takes 5 and the second win adds 10, so 10 remain.
    EXPECT_EQ(doc["Game"]["Coins"]["Value"], 5 - 5 + 10);
    std::vector<int> cells;
    for (auto& c : doc["MergeData"]["SkinsIndexes"]) cells.push_back(c["Value"]);
    ASSERT_EQ(cells.size(), 9u);
    // Cells hold a unit's level, or -1 when empty. One cell with 1 and eight with -1 make up all
    // nine, so neither of the merged level-0 units is left behind.
    EXPECT_EQ(std::count(cells.begin(), cells.end(), 1), 1) << "one level-1 unit on the board";
    EXPECT_EQ(std::count(cells.begin(), cells.end(), -1), 8);
}

}  // namespace

namespace {

// A finger's path, not the frame time, decides the flight: the bot's first level recorded at 60 fps and
// played back at 30, 60 and 120 takes the same gates, and the crowd goes through the same counts to the
// same end.
TEST_F(HeadlessRun, OneScriptTakesTheSameGatesAndCountsAtEveryFrameRate) {
    const fs::path script = dir / "steer.jsonl";
    RunResult bot =
        Exec("--headless --quiet --bot --levels 1 --report json --content " + std::string(SKYCROWD_CONTENT) +
             " --save-dir " + (dir / "bot").string() + " --record " + script.string());
    ASSERT_EQ(bot.code, 0) << bot.out;
    // Long enough for the boss fight at the slowest frame rate too.
    const double end =
        nlohmann::json::parse(bot.out.substr(bot.out.find('{')))["seconds"].get<double>() + 5.0;
    struct Flight {
        std::vector<std::string> gates;
        std::vector<int> counts;
        std::vector<bool> ends;
    };
    std::map<int, Flight> flights;
    for (int fps : {30, 60, 120}) {
        SCOPED_TRACE(std::to_string(fps) + " fps");
        const fs::path save = dir / ("fps" + std::to_string(fps));
        RunResult r = Exec("--headless --quiet --fps " + std::to_string(fps) + " --content " +
                           std::string(SKYCROWD_CONTENT) + " --save-dir " + save.string() + " --input " +
                           script.string() + " --max-seconds " + std::to_string(end) + " --trace " +
                           (save / "trace.jsonl").string());
        ASSERT_EQ(r.code, 0) << r.out;
        Flight& f = flights[fps];
        for (const auto& line : ReadTrace(save / "trace.jsonl")) {
            const std::string event = line["event"];
            if (event == "GateCollected") f.gates.push_back(line["arg"]["gate"]);
            if (event == "OnStickmanCountChanged") f.counts.push_back(line["arg"]);
            if (event == "OnLevelEnd") f.ends.push_back(line["arg"]);
        }
    }
    const Flight& at60 = flights[60];
    ASSERT_GE(at60.gates.size(), 3u) << "the script steers through the rows";
    ASSERT_EQ(at60.ends, std::vector<bool>{true});
    for (int fps : {30, 120}) {
        EXPECT_EQ(flights[fps].gates, at60.gates) << fps << " fps";
        EXPECT_EQ(flights[fps].counts, at60.counts) << fps << " fps";
        EXPECT_EQ(flights[fps].ends, at60.ends) << fps << " fps";
    }
}

}  // namespace
