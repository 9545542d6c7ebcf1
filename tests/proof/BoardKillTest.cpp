// One action, one write, shown on the real binary: a scripted session of purchases, merges, a move and a
// swap, some made after a quiet moment (written at once) and some inside the cool-down (written when it
// ends). The game is killed (SIGKILL) after each frame just before and at every action and every write;
// whatever the store then holds is a state between two actions, one the uninterrupted run also wrote.
//
// The kills are placed by frame: with --watch the headless run keeps to wall-clock time (one frame per
// 1/fps s), so a kill half a frame after a frame's start lands between that frame and the next.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "engine/platform/KeyValueStore.h"
#include "save/SaveLoadData.h"
#include "tests/proof/ProofSupport.h"
#include "tests/support/BoardSession.h"

extern char** environ;

namespace {

using nlohmann::json;
using proof::fs::path;
using Clock = std::chrono::steady_clock;

constexpr int kFps = 20;
constexpr double kFrame = 1.0 / kFps;
constexpr float kSaveDelay = 0.3f;  // seconds; a short cool-down keeps the session, and so each run, short
constexpr int kRunsAtOnce = 3;      // the runs mostly sleep between frames

bool SetInScene(json& objects, const std::string& type, const std::string& field, const json& value) {
    bool found = false;
    for (json& o : objects) {
        if (auto cs = o.find("components"); cs != o.end())
            for (json& c : *cs)
                if (c.value("type", "") == type) {
                    c[field] = value;
                    found = true;
                }
        if (auto children = o.find("children"); children != o.end())
            found = SetInScene(*children, type, field, value) || found;
    }
    return found;
}

int FieldInScene(const json& objects, const std::string& type, const std::string& field) {
    for (const json& o : objects) {
        if (auto cs = o.find("components"); cs != o.end())
            for (const json& c : *cs)
                if (c.value("type", "") == type && c.contains(field)) return c[field].get<int>();
        if (auto children = o.find("children"); children != o.end())
            if (int v = FieldInScene(*children, type, field); v != -1) return v;
    }
    return -1;
}

pid_t Spawn(const std::vector<std::string>& args, const path& log) {
    std::vector<std::string> all = {SKYCROWD_BIN};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

/// Exit code, or minus the signal that ended it.
int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

struct Line {
    int frame;
    std::string event;
    std::string doc;
};

/// The complete lines of a trace (a line cut short by a kill is left out).
std::vector<Line> TraceLines(const path& trace) {
    std::vector<Line> out;
    for (const std::string& l : proof::Lines(proof::ReadText(trace))) {
        const json j = json::parse(l, nullptr, false);
        if (j.is_discarded() || !j.contains("frame")) continue;
        out.push_back({j["frame"].get<int>(), j.value("event", ""), j.value("doc", "")});
    }
    return out;
}

std::string StoredDoc(const path& db) {
    std::string error;
    auto store = engine::KeyValueStore::Open(db.string(), error);
    return store ? store->GetString("Data") : "cannot open: " + error;
}

using Point = std::array<double, 2>;

json Tap(double t) {
    return {{"t", t}, {"tap", "ButtonBuyUnit"}};
}

/// A drag as a finger makes it: down, two moves over the way, up 0.2 s later.
std::vector<json> DragLines(double t, Point from, Point to) {
    const Point mid = {(from[0] + to[0]) / 2, (from[1] + to[1]) / 2};
    return {{{"t", t}, {"down", from}},
            {{"t", t + 0.05}, {"move", mid}},
            {{"t", t + 0.1}, {"move", to}},
            {{"t", t + 0.2}, {"up", to}}};
}

struct BoardKill : proof::TempDirTest {
    path content;
    int reward = 0;
    std::string planted;

    void SetUp() override {
        proof::TempDirTest::SetUp();
        content = CopyContent();
        json persistent = proof::ReadJson(content / "scenes/persistent.json");
        ASSERT_TRUE(SetInScene(persistent["objects"], "SaveLoadSystem", "saveDelay", kSaveDelay));
        reward = FieldInScene(persistent["objects"], "GameC", "coinRewardPerLevel");
        ASSERT_GT(reward, 0) << "no coinRewardPerLevel on GameC in the persistent scene";
        proof::WriteJson(content / "scenes/persistent.json", persistent);
        // Level 1, coins for a few purchases, one level-0 unit on the first plate.
        skycrowd::SaveLoadData d;
        d.Game.Coins.Load(20 * reward);
        d.MergeData.SkinsIndexes[0]->Load(0);
        planted = d.ToJson();
    }

    /// A save folder holding the planted document.
    path Saves(const std::string& name) {
        const path saves = dir / name;
        proof::fs::create_directories(saves);
        std::string error;
        auto store = engine::KeyValueStore::Open((saves / "skycrowd.db").string(), error);
        EXPECT_TRUE(store && store->SetString("Data", planted)) << error;
        return saves;
    }

    std::vector<std::string> Args(const path& saves, const path& trace) const {
        return {"--headless", "--quiet",
                "--fps",      std::to_string(kFps),
                "--content",  content.string(),
                "--save-dir", saves.string(),
                "--seed",     "7",
                "--trace",    trace.string()};
    }
};

TEST_F(BoardKill, KilledAroundEveryActionTheStoreHoldsAStateBetweenTwoActions) {
    // Where the plates are on the screen, from the bot's own first two merges of a full board: units are
    // bought onto the free plates in order, and it merges the first equal pair first.
    const path rec = dir / "bot.txt";
    {
        std::vector<std::string> a = Args(Saves("bot"), dir / "bot.jsonl");
        a.insert(a.end(), {"--bot", "--bot-merge", "--levels", "1", "--record", rec.string()});
        const pid_t bot = Spawn(a, dir / "bot.log");
        ASSERT_EQ(Wait(bot), 0) << proof::ReadText(dir / "bot.log");
    }
    std::vector<Point> points;
    for (const std::string& l : proof::Lines(proof::ReadText(rec))) {
        const json j = json::parse(l);
        if (j.value("tap", "") == "ButtonStartGame") break;
        for (const char* kind : {"down", "up"})
            if (j.contains(kind)) points.push_back(j[kind].get<Point>());
    }
    ASSERT_GE(points.size(), 4u) << "the bot made fewer than two merges:\n" << proof::ReadText(rec);
    const Point p0 = points[0], p1 = points[1], p2 = points[2], p3 = points[3];

    // With a cool-down of 0.3 s: "quiet" actions come over half a second after the last write (written at
    // once), the others within a frame or three of one (written with the cool-down's end).
    std::vector<json> script = {Tap(0.525), Tap(0.675), Tap(1.725)};  // quiet, cool-down, quiet
    auto drag = [&](double t, Point from, Point to) {
        for (json& l : DragLines(t, from, to)) script.push_back(std::move(l));
    };
    drag(2.525, p0, p1);           // merge, quiet
    drag(2.775, p2, p3);           // merge, in the cool-down
    drag(3.825, p1, p0);           // move to the emptied plate, quiet
    script.push_back(Tap(4.125));  // purchase, in the cool-down
    drag(5.025, p1, p3);           // swap a level 0 and a level 1, quiet
    drag(5.275, p0, p1);           // merge, in the cool-down
    const path input = dir / "session.txt";
    {
        std::ofstream out(input);
        for (const json& l : script) out << l.dump() << "\n";
    }
    const double end = 6.5;

    // The uninterrupted run: what the store may hold, and when it changes.
    const path refTrace = dir / "ref.jsonl";
    const path refSaves = Saves("ref");
    {
        std::vector<std::string> a = Args(refSaves, refTrace);
        a.insert(a.end(), {"--input", input.string(), "--max-seconds", std::to_string(end)});
        const pid_t ref = Spawn(a, dir / "ref.log");
        ASSERT_EQ(Wait(ref), 0) << proof::ReadText(dir / "ref.log");
    }
    skycrowd::SaveLoadData plantedRecord;
    ASSERT_TRUE(plantedRecord.FromJson(planted).ok);
    const skycrowd::test::BoardSessionStart start = skycrowd::test::StartOf(plantedRecord, reward);
    std::vector<std::string> docs = {planted};
    std::set<int> killAfter;
    int actions = 0;
    for (const Line& l : TraceLines(refTrace)) {
        const bool write = l.event == "SaveWrite";
        if (!write && l.event != "OnBuyUnit" && l.event != "OnMergedUnit") continue;
        if (write) {
            docs.push_back(l.doc);
            EXPECT_EQ(skycrowd::test::BoardSessionFault(l.doc, start), "") << "frame " << l.frame << ":\n"
                                                                           << l.doc;
        } else {
            ++actions;
        }
        killAfter.insert({l.frame - 1, l.frame});
    }
    // The session played as planned: 4 units bought for 1 + 2 + 3 + 4 rewards, a level-2 and a level-0 unit.
    skycrowd::SaveLoadData last;
    ASSERT_TRUE(last.FromJson(StoredDoc(refSaves / "skycrowd.db")).ok);
    EXPECT_EQ(last.Game.StickmansBought.Value(), 5);
    EXPECT_EQ(last.Game.Coins.Value(), 20 * reward - 10 * reward);
    // Which plates hold them depends on which plate each scripted point takes (a unit in front covers the
    // plates behind it): the units left are what the session's purchases and merges make.
    std::vector<int> levels;
    for (const auto& c : last.MergeData.SkinsIndexes)
        if (c->Value() >= 0) levels.push_back(c->Value());
    std::sort(levels.begin(), levels.end());
    EXPECT_EQ(levels, (std::vector<int>{0, 2})) << "the board does not hold what the session's merges made";
    ASSERT_EQ(actions, 7);  // 4 purchases, 3 merges (the move and the swap raise nothing)

    // The kills, a few runs at a time.
    struct Run {
        int frame;
        path saves, trace, log;
        pid_t pid = -1;
        double origin = 1e9;  // wall seconds (since the spawn) at which frame 0 would have started
        int lastFrame = 0;
        int status = 0;
    };
    std::vector<Run> runs;
    for (int f : killAfter) {
        const std::string n = std::to_string(f);
        runs.push_back({f, dir / ("k" + n), dir / ("k" + n + ".jsonl"), dir / ("k" + n + ".log")});
    }
    for (std::size_t first = 0; first < runs.size(); first += kRunsAtOnce) {
        const std::size_t stop = std::min(runs.size(), first + kRunsAtOnce);
        const Clock::time_point began = Clock::now();
        auto since = [&] { return std::chrono::duration<double>(Clock::now() - began).count(); };
        for (std::size_t i = first; i < stop; ++i) {
            Run& r = runs[i];
            std::vector<std::string> a = Args(Saves(r.saves.filename().string()), r.trace);
            a.insert(a.end(), {"--watch", "--input", input.string(), "--max-seconds", std::to_string(end)});
            r.pid = Spawn(a, r.log);
            ASSERT_GT(r.pid, 0);
        }
        for (bool busy = true; busy;) {
            busy = false;
            for (std::size_t i = first; i < stop; ++i) {
                Run& r = runs[i];
                if (r.pid < 0) continue;
                busy = true;
                // Every newly seen trace line places the run's clock; the earliest estimate is the one
                // least delayed by this loop.
                const std::vector<Line> lines = TraceLines(r.trace);
                if (!lines.empty() && lines.back().frame > r.lastFrame) {
                    r.lastFrame = lines.back().frame;
                    r.origin = std::min(r.origin, since() - r.lastFrame * kFrame);
                }
                int status = 0;
                if (waitpid(r.pid, &status, WNOHANG) == r.pid) {  // ended on its own
                    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
                    r.pid = -1;
                } else if (since() >= r.origin + (r.frame + 0.5) * kFrame || since() > 60) {
                    kill(r.pid, SIGKILL);
                    r.status = Wait(r.pid);
                    r.pid = -1;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Every store holds one of the documents the uninterrupted run wrote (or the planted one), and that
    // document is a state between two actions.
    std::map<std::size_t, int> held;  // index in docs -> kills that found it
    int endedFirst = 0;
    for (const Run& r : runs) {
        SCOPED_TRACE("killed after frame " + std::to_string(r.frame));
        if (r.status != -SIGKILL) {
            ++endedFirst;  // a slow machine: the run was over before its kill
            EXPECT_EQ(r.status, 0) << proof::ReadText(r.log);
        }
        const std::string doc = StoredDoc(r.saves / "skycrowd.db");
        const auto at = std::find(docs.begin(), docs.end(), doc);
        ASSERT_NE(at, docs.end()) << "the store holds a document the run never wrote:\n"
                                  << doc << "\n"
                                  << proof::ReadText(r.log);
        EXPECT_EQ(skycrowd::test::BoardSessionFault(doc, start), "") << doc;
        ++held[std::size_t(at - docs.begin())];
    }
    std::string spread;
    for (const auto& [index, n] : held) spread += " " + std::to_string(index) + ":" + std::to_string(n);
    std::printf(
        "[ figures  ] %zu kills around %d actions and %zu writes; the store held document (index:kills)%s; "
        "%d runs ended before their kill\n",
        runs.size(), actions, docs.size() - 1, spread.c_str(), endedFirst);
}

}  // namespace
