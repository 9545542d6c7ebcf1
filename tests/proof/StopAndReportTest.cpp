// How a run ends when it is told to stop or cannot tell its result: SIGTERM, SIGINT and SIGHUP end a
// headless run, a window run and a sweep between frames with the save written and a status that names the
// signal; a report that does not reach its reader (closed, full or vanished stdout) fails the run, which
// still plays to its end; a display that does not answer is an error, not an invisible game; a shard row
// that no run can produce is refused by the merge.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/KeyValueStore.h"
#include "tests/proof/ProofSupport.h"

namespace {

using nlohmann::json;
using proof::fs::path;
using Clock = std::chrono::steady_clock;

// Bounds only, so that a run that ignores a signal fails the test instead of hanging it.
constexpr double kStartBound = 120.0;
constexpr double kEndBound = 120.0;

/// Runs `command` through the shell, which execs it: the pid is the program's own. With `output` >= 0, its
/// stdout and stderr are that descriptor.
pid_t Start(const std::string& command, int output = -1) {
    const std::string line = "exec " + command;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (output >= 0) {
            ::dup2(output, 1);
            ::dup2(output, 2);
        }
        ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

/// The exit status, or -signal when the program died of one; -1000 when it did not end in time (then
/// killed).
int Finish(pid_t pid) {
    const auto until = Clock::now() + std::chrono::duration<double>(kEndBound);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1000;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

/// Polls until `ready` holds; false when the program ended first or the bound passed.
bool WaitUntil(pid_t pid, const std::function<bool()>& ready) {
    const auto until = Clock::now() + std::chrono::duration<double>(kStartBound);
    while (Clock::now() < until) {
        if (ready()) return true;
        siginfo_t info{};
        if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool Holds(const path& file, const std::string& text) {
    return proof::ReadText(file).find(text) != std::string::npos;
}

/// The save document in a save folder's store, parsed; null when there is none.
json StoredDocument(const path& saves) {
    std::string error;
    auto store = engine::KeyValueStore::Open((saves / "skycrowd.db").string(), error);
    if (!store) return nullptr;
    return json::parse(store->GetString("Data"), nullptr, false);
}

struct Signal {
    int number;
    const char* name;
};
constexpr Signal kStopSignals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};

struct StopAndReport : proof::TempDirTest {
    const std::string bin = SKYCROWD_BIN;
    const std::string content = " --content " + std::string(SKYCROWD_CONTENT);
};

// A bot playing level after level, stopped once it has finished one: the summary is printed and says which
// signal, the store holds exactly the progress the summary reports, and the status is 128 + the signal.
TEST_F(StopAndReport, AStopSignalEndsAHeadlessRunBetweenFramesWithTheSaveWrittenAndTheSummaryPrinted) {
    for (const Signal& s : kStopSignals) {
        SCOPED_TRACE(s.name);
        const path saves = dir / s.name, trace = dir / (std::string(s.name) + ".jsonl");
        const path out = dir / (std::string(s.name) + ".out"), err = dir / (std::string(s.name) + ".err");
        const pid_t pid =
            Start(bin + " --headless --bot --levels 100000 --max-seconds 1000000 --report json" + content +
                  " --save-dir " + saves.string() + " --trace " + trace.string() + " >" + out.string() +
                  " 2>" + err.string());
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WaitUntil(pid, [&] { return Holds(trace, "\"OnLevelEnd\""); })) << "no level ended\n"
                                                                                    << proof::ReadText(err);
        ASSERT_EQ(::kill(pid, s.number), 0);
        ASSERT_EQ(Finish(pid), 128 + s.number) << proof::ReadText(err);

        const json report = json::parse(proof::ReadText(out), nullptr, false);
        ASSERT_TRUE(report.is_object()) << proof::ReadText(out);
        EXPECT_EQ(report.value("stoppedBy", ""), s.name);
        EXPECT_EQ(report.value("saved", false), true) << report.dump();
        EXPECT_EQ(report.value("unfinished", false), true) << "the bot's levels were cut short";
        EXPECT_GE(report["levels"].size(), 1u);
        const json stored = StoredDocument(saves);
        ASSERT_TRUE(stored.is_object()) << "nothing stored";
        EXPECT_EQ(stored["Game"]["Level"]["Value"], report["level"]) << stored.dump();
        EXPECT_EQ(stored["Game"]["Coins"]["Value"], report["coins"]) << stored.dump();
    }

    // The text summary says it too.
    const path saves = dir / "text", trace = dir / "text.jsonl", out = dir / "text.out";
    const pid_t pid =
        Start(bin + " --headless --bot --levels 100000 --max-seconds 1000000 --quiet" + content +
              " --save-dir " + saves.string() + " --trace " + trace.string() + " >" + out.string() + " 2>&1");
    ASSERT_TRUE(WaitUntil(pid, [&] { return Holds(trace, "\"OnLevelStart\""); }));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(Finish(pid), 128 + SIGTERM);
    const std::string text = proof::ReadText(out);
    EXPECT_NE(text.find("stopped by SIGTERM\n"), std::string::npos) << text;
    EXPECT_NE(text.find("saved: coins "), std::string::npos) << text;
}

// The window plays on the video system's offscreen driver, asked for by name (the one way to play without
// a visible window); a stop signal ends it like the close button, with the save written.
TEST_F(StopAndReport, AStopSignalEndsAWindowRunWithTheSaveWritten) {
    for (const Signal& s : {kStopSignals[2], kStopSignals[0]}) {
        SCOPED_TRACE(s.name);
        const path saves = dir / s.name, trace = dir / (std::string(s.name) + ".jsonl");
        const path log = dir / (std::string(s.name) + ".log");
        const pid_t pid =
            Start("env ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + bin +
                  " --bot --max-seconds 1000000 --quiet" + content + " --save-dir " + saves.string() +
                  " --trace " + trace.string() + " >" + log.string() + " 2>&1");
        ASSERT_GT(pid, 0);
        // Stopped once the bot's first tap has been saved, so that there is progress to keep.
        if (!WaitUntil(pid, [&] { return Holds(trace, "\"SaveWrite\""); })) {
            const int code = Finish(pid);
            if (code == 1) GTEST_SKIP() << "no offscreen window here:\n" << proof::ReadText(log);
            FAIL() << "the window run never saved (status " << code << ")\n" << proof::ReadText(log);
        }
        ASSERT_EQ(::kill(pid, s.number), 0);
        EXPECT_EQ(Finish(pid), 128 + s.number) << proof::ReadText(log);
        const std::string said = proof::ReadText(log);
        EXPECT_NE(said.find("stopped by " + std::string(s.name) + "; progress saved"), std::string::npos)
            << said;
        // The last write the trace shows is the one the store holds.
        std::string lastDoc;
        for (const std::string& line : proof::Lines(proof::ReadText(trace))) {
            const json j = json::parse(line, nullptr, false);
            if (!j.is_discarded() && j.value("event", "") == "SaveWrite" && j["arg"] == true)
                lastDoc = j.value("doc", "");
        }
        ASSERT_FALSE(lastDoc.empty()) << "no save was written";
        EXPECT_EQ(StoredDocument(saves), json::parse(lastDoc));
    }
}

// A sweep stopped mid-way: its workers end with it, its workers' saves folder goes, and no sweep files
// are written from a part of the runs.
TEST_F(StopAndReport, AStopSignalEndsASweepWithItsWorkersAndItsSavesFolder) {
    const path out = dir / "sweep", log = dir / "sweep.log";
    const pid_t pid = Start(bin + " --sweep --sweep-units 3 --jobs 2" + content + " --sweep-out " +
                            out.string() + " >" + log.string() + " 2>&1");
    ASSERT_GT(pid, 0);
    // Running once a worker's save folder is there.
    auto workerSaves = [&] {
        std::error_code ec;
        for (const auto& e : proof::fs::directory_iterator(out, ec))
            if (e.path().filename().string().rfind(".saves-", 0) == 0 && proof::fs::exists(e.path() / "w0"))
                return true;
        return false;
    };
    ASSERT_TRUE(WaitUntil(pid, workerSaves)) << proof::ReadText(log);
    std::vector<pid_t> workers;
    {
        std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
        for (pid_t child; children >> child;) workers.push_back(child);
    }
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(Finish(pid), 128 + SIGTERM);
    const std::string said = proof::ReadText(log);
    EXPECT_NE(said.find("--sweep: stopped by SIGTERM after "), std::string::npos) << said;
    EXPECT_FALSE(proof::fs::exists(out / "sweep.csv"));
    for (const auto& e : proof::fs::directory_iterator(out))
        EXPECT_NE(e.path().filename().string().rfind(".saves-", 0), 0u) << e.path() << " was left behind";
    for (pid_t w : workers) EXPECT_NE(::kill(w, 0), 0) << "worker " << w << " outlived the sweep";
}

// The report is the run's answer: when it cannot be delivered the run fails (9) although it played to its
// end and saved, and a closed stdout never lends its number to a file the game opens.
TEST_F(StopAndReport, AReportThatDoesNotArriveFailsTheRunWhichStillPlaysToItsEnd) {
    struct Case {
        const char* what;
        const char* mode;      // what is run, after the binary
        const char* redirect;  // where its stdout goes ("REPORT": a file)
        bool readerGone;       // stdout and stderr on a pipe whose reader has already gone
        int status;
    };
    const Case cases[] = {
        {"closed", "--headless --bot --levels 1", ">&-", false, 9},
        {"full", "--headless --bot --levels 1", ">/dev/full", false, 9},
        {"reader gone", "--headless --bot --levels 1", "", true, 9},
        {"json to a closed stdout", "--headless --bot --levels 1 --report json", ">&-", false, 9},
        {"a file", "--headless --bot --levels 1", ">REPORT", false, 0},
        // The log closed: its lines go nowhere (never into a file the game opened in its place).
        {"log closed", "--headless --bot --levels 1", ">REPORT 2>&-", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const path saves = dir / c.what, trace = dir / (std::string(c.what) + ".jsonl");
        const path report = dir / (std::string(c.what) + ".txt");
        std::string redirect = c.redirect;
        if (auto at = redirect.find("REPORT"); at != std::string::npos)
            redirect.replace(at, 6, "'" + report.string() + "'");
        int pipe[2] = {-1, -1};
        if (c.readerGone) {
            ASSERT_EQ(::pipe(pipe), 0);
            ::close(pipe[0]);
        }
        const pid_t pid = Start(bin + " " + c.mode + content + " --save-dir '" + saves.string() +
                                    "' --trace '" + trace.string() + "' " + redirect,
                                pipe[1]);
        if (pipe[1] >= 0) ::close(pipe[1]);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(Finish(pid), c.status);
        EXPECT_TRUE(Holds(trace, "\"OnLevelEnd\"")) << "the run did not play its level to the end";
        const json stored = StoredDocument(saves);
        EXPECT_TRUE(stored.is_object()) << "the store does not read";
        for (const std::string& line : proof::Lines(proof::ReadText(saves / "analytics.jsonl")))
            EXPECT_FALSE(json::parse(line, nullptr, false).is_discarded()) << "analytics.jsonl: " << line;
        if (c.status == 0) {
            EXPECT_TRUE(Holds(report, "saved: coins ")) << proof::ReadText(report);
        }
    }
}

// No display that answers: the window cannot be shown, which is said (exit 1, as the exit table has it),
// rather than a game played where no one sees it.
TEST_F(StopAndReport, AWindowThatCannotBeShownIsAnErrorNotAnInvisibleGame) {
    struct Case {
        const char* what;
        const char* env;
        const char* says;
    };
    const Case cases[] = {
        {"stale DISPLAY", "-u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY=:4711",
         "no display for the window: none answers at DISPLAY=:4711"},
        {"unknown driver", "SDL_VIDEODRIVER=bogus DISPLAY=:4711",
         "no display for the window (bogus not available)"},
    };
    for (const Case& c : cases) {
        const proof::RunResult r = proof::RunBinary(
            "env " + std::string(c.env) + " ASAN_OPTIONS=detect_leaks=0 " + bin,
            "--quiet --max-seconds 1" + content + " --save-dir " + (dir / "save").string(), "2>&1");
        EXPECT_EQ(r.code, 1) << c.what << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.what << "\n" << r.out;
    }
}

// A shard edited by hand (or cut by a broken disk) into values no run can produce is refused by name and
// line; the same shard untouched gets as far as the shards it lacks.
TEST_F(StopAndReport, TheMergeRefusesAShardRowNoRunCanProduce) {
    const path shards = dir / "shards";
    const proof::RunResult played = proof::Skycrowd("--sweep --sweep-shard 0/100000 --sweep-seeds 1" +
                                                    content + " --sweep-out " + shards.string());
    ASSERT_EQ(played.code, 0) << played.out;
    const path shard = shards / "shard-0-of-100000.csv";
    const std::string text = proof::ReadText(shard);
    const std::vector<std::string> lines = proof::Lines(text);
    ASSERT_EQ(lines.size(), 4u) << text;  // header, shard line, columns, the one run
    const std::string row = lines[3];
    // The row with one field replaced: level,units,skill,seed,result,unitsAtLanding,bossHp,seconds,...
    const auto with = [&row](std::size_t field, const std::string& value) {
        std::vector<std::string> fields;
        std::istringstream cells(row);
        for (std::string f; std::getline(cells, f, ',');) fields.push_back(f);
        fields.at(field) = value;
        std::string out;
        for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + fields[i];
        return out;
    };
    struct Case {
        const char* what;
        std::string row;
        const char* says;
    };
    const Case cases[] = {
        {"as played", row, "shards missing"},
        {"banana", with(4, "banana"), "line 4: result 'banana' is not won, lost or unfinished"},
        {"negative seconds", with(7, "-3"), "line 4: seconds '-3'"},
        {"nan seconds", with(7, "nan"), "line 4: seconds 'nan'"},
    };
    for (const Case& c : cases) {
        std::ofstream(shard, std::ios::binary | std::ios::trunc) << lines[0] << "\n"
                                                                 << lines[1] << "\n"
                                                                 << lines[2] << "\n"
                                                                 << c.row << "\n";
        const proof::RunResult r =
            proof::Skycrowd("--sweep-merge " + shard.string() + " --sweep-out " + (dir / "merged").string());
        EXPECT_EQ(r.code, 1) << c.what << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.what << "\n" << r.out;
        if (std::string(c.what) != "as played") {
            EXPECT_NE(r.out.find(shard.string()), std::string::npos) << c.what << "\n" << r.out;
        }
        EXPECT_FALSE(proof::fs::exists(dir / "merged" / "sweep.csv")) << c.what;
    }
}

}  // namespace
