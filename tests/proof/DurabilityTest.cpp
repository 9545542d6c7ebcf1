// The save survives what a phone does to a game: killed at any moment (also inside a write), a full disk, a
// folder it may not write. The real binary plays with the bot; the trace's SaveWrite lines say what it
// wrote (each line follows a committed write, and the trace is flushed line by line).
//
// Kills: 30 by default, SKYCROWD_LONG=1 for 300. A third of them are aimed at writes: the test watches the
// database's write-ahead log and kills the game the moment it changes.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "engine/platform/KeyValueStore.h"
#include "save/SaveLoadData.h"
#include "tests/proof/ProofSupport.h"

namespace {

using nlohmann::json;
using proof::fs::path;
using Clock = std::chrono::steady_clock;

constexpr float kSaveDelay = 0.2f;  // seconds of game time; short so that writes come often

/// Starts the binary with `args`; stdout and stderr go to `log`. Returns the child's pid.
pid_t Spawn(const std::vector<std::string>& args, const path& log) {
    std::vector<char*> argv;
    std::string bin = SKYCROWD_BIN;
    argv.push_back(bin.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

struct SaveWrite {
    bool ok;
    double time;
    std::string doc;
};

/// The SaveWrite lines of a trace; a last line cut short by a kill is left out.
std::vector<SaveWrite> SaveWrites(const path& trace) {
    std::vector<SaveWrite> out;
    for (const std::string& line : proof::Lines(proof::ReadText(trace))) {
        json j = json::parse(line, nullptr, false);
        if (j.is_discarded() || j.value("event", "") != "SaveWrite") continue;
        out.push_back({j["arg"].get<bool>(), j["time"].get<double>(), j.value("doc", "")});
    }
    return out;
}

/// Game time of the last complete line of a trace (0 for an empty one).
double LastTime(const path& trace) {
    double t = 0;
    for (const std::string& line : proof::Lines(proof::ReadText(trace))) {
        json j = json::parse(line, nullptr, false);
        if (!j.is_discarded() && j.contains("time")) t = j["time"].get<double>();
    }
    return t;
}

std::vector<std::string> Committed(const std::vector<SaveWrite>& writes) {
    std::vector<std::string> docs;
    for (const SaveWrite& w : writes)
        if (w.ok) docs.push_back(w.doc);
    return docs;
}

/// SQLite's own check of the whole database file ("ok" when sound).
std::string IntegrityCheck(const path& db) {
    sqlite3* handle = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(handle, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
    }
    sqlite3_close(handle);
    return result;
}

struct Stored {
    bool opened = false;
    std::string error;
    std::string doc;  // "" when nothing is stored
};

Stored ReadStored(const path& db) {
    Stored s;
    if (auto store = engine::KeyValueStore::Open(db.string(), s.error)) {
        s.opened = true;
        s.doc = store->GetString("Data");
    }
    return s;
}

bool ReadsCleanly(const std::string& doc) {
    if (doc.empty()) return true;
    skycrowd::SaveLoadData d;
    const auto r = d.FromJson(doc);
    return r.ok && r.warnings.empty();
}

/// True when no process holds the save folder's lock (tried and released at once).
bool LockIsFree(const path& saves) {
    const int fd = ::open((saves / "skycrowd.lock").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;  // no game has run here yet
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

/// Seconds between two moments, for the kill schedule.
double Since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

struct Durability : proof::TempDirTest {
    path content;
    path saves;

    void SetUp() override {
        proof::TempDirTest::SetUp();
        content = CopyContent();
        saves = dir / "saves";
        proof::fs::create_directories(saves);
        // A short cool-down: more writes per second of play, so more kills land near one.
        json persistent = proof::ReadJson(content / "scenes/persistent.json");
        ASSERT_TRUE(SetSaveDelay(persistent["objects"])) << "no SaveLoadSystem in the persistent scene";
        proof::WriteJson(content / "scenes/persistent.json", persistent);
    }

    static bool SetSaveDelay(json& objects) {
        bool found = false;
        for (json& o : objects) {
            if (auto cs = o.find("components"); cs != o.end())
                for (json& c : *cs)
                    if (c.value("type", "") == "SaveLoadSystem") {
                        c["saveDelay"] = kSaveDelay;
                        found = true;
                    }
            if (auto children = o.find("children"); children != o.end())
                found = SetSaveDelay(*children) || found;
        }
        return found;
    }

    /// The bot plays `levels` levels (0: on and on, until killed or `maxSeconds` of game time).
    std::vector<std::string> PlayArgs(int seed, const path& trace, const path& saveDir, int levels,
                                      double maxSeconds = 0, bool quiet = true) {
        std::vector<std::string> a = {"--headless", "--bot",
                                      "--levels",   std::to_string(levels > 0 ? levels : 100000),
                                      "--seed",     std::to_string(seed),
                                      "--content",  content.string(),
                                      "--save-dir", saveDir.string(),
                                      "--trace",    trace.string()};
        if (quiet) a.push_back("--quiet");
        if (maxSeconds > 0) a.insert(a.end(), {"--max-seconds", std::to_string(maxSeconds)});
        return a;
    }
};

TEST_F(Durability, KilledAtAnyMomentTheSaveReadsAndKeepsEveryWrite) {
    const char* longForm = std::getenv("SKYCROWD_LONG");
    const int kills = longForm && std::string(longForm) == "1" ? 300 : 30;
    // How long one level takes on this machine and build: kills fall within about three levels, so that
    // many runs reach a level's end and the game makes progress across restarts.
    const auto calibration = Clock::now();
    ASSERT_EQ(Wait(Spawn(PlayArgs(1, dir / "calibration.jsonl", dir / "calibration", 1), dir / "run.log")), 0)
        << proof::ReadText(dir / "run.log");
    const double level = Since(calibration);
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> delay(0.02, std::max(0.1, 3.0 * level));
    const path db = saves / "skycrowd.db";
    const path wal = saves / "skycrowd.db-wal";

    std::string previous;  // the document stored before this run
    int aimed = 0, aimedHits = 0, caughtInsideWrite = 0, finishedBeforeKill = 0, writesSeen = 0;
    for (int k = 0; k < kills; ++k) {
        // The state this run starts from, to replay the run when the store holds something unexpected.
        const path before = dir / "before";
        proof::fs::remove_all(before);
        proof::fs::copy(saves, before, proof::fs::copy_options::recursive);

        const path trace = dir / "trace.jsonl";
        const pid_t pid = Spawn(PlayArgs(k + 1, trace, saves, 0), dir / "run.log");
        ASSERT_GT(pid, 0);
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(delay(random)));
        if (k % 3 == 2) {
            // Aimed: the first change of the write-ahead log after a random moment is a write under way.
            ++aimed;
            struct stat first {};
            const bool had = stat(wal.c_str(), &first) == 0;
            while (Since(start) < 4.0 * level + 1.0) {
                struct stat now {};
                const bool has = stat(wal.c_str(), &now) == 0;
                if (has &&
                    (!had || now.st_size != first.st_size || now.st_mtim.tv_nsec != first.st_mtim.tv_nsec ||
                     now.st_mtim.tv_sec != first.st_mtim.tv_sec)) {
                    ++aimedHits;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
        }
        kill(pid, SIGKILL);
        if (Wait(pid) != -SIGKILL) ++finishedBeforeKill;
        // The killed game's lock went with it: the next start is not refused.
        ASSERT_TRUE(LockIsFree(saves)) << "kill " << k << ": the save folder is still locked";

        const std::string integrity = IntegrityCheck(db);
        ASSERT_TRUE(integrity == "ok" || !proof::fs::exists(db)) << "kill " << k << ": " << integrity;
        const Stored stored = ReadStored(db);
        ASSERT_TRUE(stored.opened || !proof::fs::exists(db)) << "kill " << k << ": " << stored.error;
        ASSERT_TRUE(ReadsCleanly(stored.doc)) << "kill " << k << ": the stored document does not read:\n"
                                              << stored.doc;

        const std::vector<SaveWrite> writes = SaveWrites(trace);
        const std::vector<std::string> traced = Committed(writes);
        writesSeen += int(traced.size());
        const std::string expected = traced.empty() ? previous : traced.back();
        if (stored.doc != expected) {
            // Only a write that committed before the kill and whose trace line was not yet written may be
            // newer than the trace. Replay the run from the same state (runs repeat exactly) to see it.
            const path replaySaves = dir / "replay";
            proof::fs::remove_all(replaySaves);
            proof::fs::copy(before, replaySaves, proof::fs::copy_options::recursive);
            // The write that beat its trace line comes after every line the run wrote, at most a couple of
            // levels later (the kill falls within about three levels of wall time).
            const double until = LastTime(trace) + 120.0;
            const path replayTrace = dir / "replay.jsonl";
            // 3: the time limit came before the bot's levels were over.
            ASSERT_EQ(Wait(Spawn(PlayArgs(k + 1, replayTrace, replaySaves, 0, until), dir / "replay.log")),
                      3);
            const std::vector<std::string> all = Committed(SaveWrites(replayTrace));
            ASSERT_GT(all.size(), traced.size()) << "kill " << k << ": stored:\n"
                                                 << stored.doc << "\nlast traced:\n"
                                                 << expected;
            ASSERT_TRUE(std::equal(traced.begin(), traced.end(), all.begin()))
                << "kill " << k << ": the replay differs";
            ASSERT_EQ(stored.doc, all[traced.size()])
                << "kill " << k << ": the store holds neither the last traced write nor the one after it";
            ++caughtInsideWrite;
        }
        previous = stored.doc;
    }
    std::printf(
        "[ figures  ] %d kills (%d aimed at a write, %d of them caught one), %d writes traced, "
        "%d kills between a commit and its trace line, %d runs ended before the kill, 0 lost; "
        "one level takes %.2f s here\n",
        kills, aimed, aimedHits, writesSeen, caughtInsideWrite, finishedBeforeKill, level);
    RecordProperty("kills", kills);
    RecordProperty("caught_inside_write", caughtInsideWrite);
    EXPECT_EQ(finishedBeforeKill, 0);
    // The game made progress across the restarts: some level was played to its end and saved.
    EXPECT_FALSE(previous.empty());
}

// Two copies of the game on one save folder: the second is refused at start (exit 6) and writes nothing,
// at any moment of the first one's run, and when both start at once exactly one plays. The first one is
// killed while it holds the lock; the next start plays on from what it stored, with no level lost.
TEST_F(Durability, ASecondCopyIsRefusedAndNeverRollsProgressBack) {
    std::mt19937 random(777);
    int refused = 0, killed = 0, lost = 0, starts = 0;
    std::string previous;  // the document stored before the first copy's run
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const path firstTrace = dir / "first.jsonl";
        proof::fs::remove(firstTrace);
        const pid_t first = Spawn(PlayArgs(100 + round, firstTrace, saves, 0), dir / "first.log");
        ++starts;
        // Wait until the first copy holds the folder: its first trace line follows the lock. (Trying the
        // lock meanwhile could take it from under the starting game.)
        const auto start = Clock::now();
        while (proof::ReadText(firstTrace).empty() && Since(start) < 10.0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(LockIsFree(saves)) << proof::ReadText(dir / "first.log");
        // Second copies at random moments of the first one's run.
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::this_thread::sleep_for(
                std::chrono::duration<double>(std::uniform_real_distribution<double>(0.0, 0.4)(random)));
            const path secondTrace = dir / "second.jsonl";
            const path secondLog = dir / "second.log";
            // Not quiet: the refusal is what is checked.
            const int code = Wait(Spawn(PlayArgs(200 + attempt, secondTrace, saves, 0, 0, false), secondLog));
            ++starts;
            ASSERT_EQ(code, 6) << proof::ReadText(secondLog);
            ++refused;
            EXPECT_NE(proof::ReadText(secondLog).find("in use by another copy of the game"),
                      std::string::npos)
                << proof::ReadText(secondLog);
            EXPECT_TRUE(SaveWrites(secondTrace).empty()) << "the refused copy wrote";
        }
        // Killed while it holds the lock (it plays on and on until then).
        kill(first, SIGKILL);
        ASSERT_EQ(Wait(first), -SIGKILL) << proof::ReadText(dir / "first.log");
        ++killed;
        ASSERT_TRUE(LockIsFree(saves));
        // Only the first copy wrote: the store holds its last committed write, or the one after it whose
        // trace line the kill cut off (then it differs from the last traced one and reads cleanly).
        const std::vector<std::string> written = Committed(SaveWrites(firstTrace));
        const Stored stored = ReadStored(saves / "skycrowd.db");
        ASSERT_TRUE(stored.opened) << stored.error;
        ASSERT_TRUE(ReadsCleanly(stored.doc)) << stored.doc;
        // No roll back: the stored level is the highest the first copy committed (or one more).
        int highest = -1;
        if (!previous.empty()) {
            skycrowd::SaveLoadData p;
            p.FromJson(previous);
            highest = p.Game.Level.Value();
        }
        for (const std::string& doc : written) {
            skycrowd::SaveLoadData w;
            w.FromJson(doc);
            highest = std::max(highest, w.Game.Level.Value());
        }
        skycrowd::SaveLoadData now;
        now.FromJson(stored.doc);
        if (now.Game.Level.Value() < highest) ++lost;
        previous = stored.doc;
    }
    EXPECT_EQ(lost, 0);

    // Both started at the same moment: one plays a level, the other is refused; never both at once.
    int both = 0;
    for (int race = 0; race < 5; ++race) {
        SCOPED_TRACE("race " + std::to_string(race));
        const std::string before = ReadStored(saves / "skycrowd.db").doc;
        const pid_t a = Spawn(PlayArgs(300 + race, dir / "a.jsonl", saves, 1), dir / "a.log");
        const pid_t b = Spawn(PlayArgs(400 + race, dir / "b.jsonl", saves, 1), dir / "b.log");
        const int ca = Wait(a), cb = Wait(b);
        starts += 2;
        ASSERT_TRUE((ca == 0 || ca == 6) && (cb == 0 || cb == 6))
            << ca << " " << cb << "\n"
            << proof::ReadText(dir / "a.log") << proof::ReadText(dir / "b.log");
        ASSERT_TRUE(ca == 0 || cb == 0) << "both refused";
        if (ca == 6 || cb == 6)
            ++refused;
        else
            ++both;  // the second started only after the first had ended: one after the other
        const std::vector<std::string> wa = Committed(SaveWrites(dir / "a.jsonl"));
        const std::vector<std::string> wb = Committed(SaveWrites(dir / "b.jsonl"));
        if (ca == 6) {
            EXPECT_TRUE(wa.empty());
        }
        if (cb == 6) {
            EXPECT_TRUE(wb.empty());
        }
        // The store holds the last write of the copy that played (the later one when both did in turn).
        const std::string stored = ReadStored(saves / "skycrowd.db").doc;
        const bool fromA = !wa.empty() && stored == wa.back(), fromB = !wb.empty() && stored == wb.back();
        EXPECT_TRUE(fromA || fromB || (wa.empty() && wb.empty() && stored == before)) << stored;
    }
    std::printf(
        "[ figures  ] %d starts on one folder, %d second copies refused, %d races played one after the "
        "other, %d first copies killed holding the lock, %d changes lost\n",
        starts, refused, both, killed, lost);
}

// Runs `script` with sh in a private user and mount namespace (a tmpfs or a read-only bind mount needs
// one); false when the machine allows none.
bool NamespacesWork() {
    return std::system("unshare -rm sh -c 'mount -t tmpfs -o size=64k tmpfs /mnt' >/dev/null 2>&1") == 0;
}

int RunInNamespace(const std::string& script, const path& log) {
    const path file = log.parent_path() / "script.sh";
    std::ofstream(file) << "set -e\n" << script << "\n";
    const int status =
        std::system(("unshare -rm sh " + file.string() + " >" + log.string() + " 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

struct Unwritable {
    const char* name;
    const char* file;  // names its logs
    // Shell lines run before the game, with $SAVES the save folder holding the database.
    const char* prepare;
};

const Unwritable kUnwritable[] = {
    // Room for the database's shared-memory index (8 pages) and nothing more.
    {"full disk", "full-disk",
     "cp -a \"$SAVES\" \"$SAVES.copy\"\n"
     "mount -t tmpfs -o size=1m tmpfs \"$SAVES\"\n"
     "cp -a \"$SAVES.copy\"/. \"$SAVES\"/\n"
     "free=$(df -k --output=avail \"$SAVES\" | tail -n 1)\n"
     "dd if=/dev/zero of=\"$SAVES/filler\" bs=1k count=$((free - 32)) 2>/dev/null || true\n"},
    // Not even room for the index: the store can only be opened read-only.
    {"disk full to the last byte", "no-room",
     "cp -a \"$SAVES\" \"$SAVES.copy\"\n"
     "mount -t tmpfs -o size=1m tmpfs \"$SAVES\"\n"
     "cp -a \"$SAVES.copy\"/. \"$SAVES\"/\n"
     "dd if=/dev/zero of=\"$SAVES/filler\" bs=1k 2>/dev/null || true\n"},
    {"read-only folder", "read-only",
     "mount --bind \"$SAVES\" \"$SAVES\"\n"
     "mount -o remount,bind,ro \"$SAVES\"\n"},
};

struct UnwritableRun {
    int code = -1;
    std::string out;  // the game's stdout and stderr
    path trace;
    path after;  // the database files as the game left them
};

struct UnwritableSaves : Durability {
    std::string saved;  // the document of an earlier session

    void SetUp() override {
        Durability::SetUp();
        if (!NamespacesWork()) GTEST_SKIP() << "no user and mount namespaces here (unshare -rm)";
        // A save from an earlier session, checkpointed into the main file by the game's clean exit.
        ASSERT_EQ(Wait(Spawn(PlayArgs(1, dir / "first.jsonl", saves, 1), dir / "first.log")), 0)
            << proof::ReadText(dir / "first.log");
        saved = ReadStored(saves / "skycrowd.db").doc;
        ASSERT_FALSE(saved.empty());
    }

    /// One level played by the bot (not quiet: the warnings are what is checked) on the save folder made
    /// unwritable by `c`.
    UnwritableRun Play(const Unwritable& c) {
        UnwritableRun r;
        r.trace = dir / (std::string(c.file) + ".jsonl");
        r.after = dir / (std::string(c.file) + "-after");
        proof::fs::remove_all(r.after);
        proof::fs::create_directories(r.after);
        const path gameLog = dir / (std::string(c.file) + ".log");
        std::string command = std::string(SKYCROWD_BIN);
        for (const std::string& a : PlayArgs(2, r.trace, saves, 1, 0, false)) command += " '" + a + "'";
        // The files are copied out before the namespace (and a tmpfs with it) goes.
        const std::string script = "SAVES='" + saves.string() + "'\n" + c.prepare + "rc=0\n" + command +
                                   " >'" + gameLog.string() + "' 2>&1 || rc=$?\n" +
                                   "cp -a \"$SAVES\"/skycrowd.db* '" + r.after.string() + "'/\n" +
                                   "exit $rc\n";
        r.code = RunInNamespace(script, dir / (std::string(c.file) + "-namespace.log"));
        r.out = proof::ReadText(gameLog);
        return r;
    }
};

// One level played on a save folder that refuses writes: the game plays to the end, warns once, keeps
// retrying, and the document stored before is still there afterwards; with the folder writable again the
// next run saves.
TEST_F(UnwritableSaves, PlayOnWarnOnceRetryAndLoseNothing) {
    for (const Unwritable& c : kUnwritable) {
        SCOPED_TRACE(c.name);
        const UnwritableRun r = Play(c);
        // 5: the run's progress did not reach the store, and the summary says why.
        ASSERT_EQ(r.code, 5) << r.out;
        EXPECT_NE(r.out.find("not saved: "), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("\nsaved: "), std::string::npos) << r.out;

        // Played on from the stored progress, although the store could only be read.
        for (const std::string& line : proof::Lines(proof::ReadText(r.trace))) {
            json j = json::parse(line, nullptr, false);
            if (j.is_discarded() || j.value("event", "") != "OnLevelStart") continue;
            skycrowd::SaveLoadData before;
            before.FromJson(saved);
            EXPECT_EQ(j["arg"], before.Game.Level.Value()) << line;
            break;
        }

        // Played to the end of the level.
        const std::string traceText = proof::ReadText(r.trace);
        EXPECT_NE(traceText.find("\"event\":\"OnLevelEnd\""), std::string::npos) << r.out;
        // Warned once, however many writes failed.
        EXPECT_EQ(Count(r.out, "cannot write the save document"), 1u) << r.out;
        // Tried again later: refused writes at several moments, a cool-down or more apart.
        std::vector<double> refused;
        for (const SaveWrite& w : SaveWrites(r.trace))
            if (!w.ok) refused.push_back(w.time);
        ASSERT_GE(refused.size(), 2u) << traceText;
        // The last moment is the game's exit, which flushes whenever the run happens to end.
        const double exit = refused.back();
        for (std::size_t i = 1; i < refused.size(); ++i) {
            if (refused[i] != refused[i - 1] && refused[i] != exit) {
                // The cool-down counts whole frames; a retry may come one frame early.
                EXPECT_GE(refused[i] - refused[i - 1], kSaveDelay - 1.0 / 60.0 - 1e-3);
            }
        }
        EXPECT_GT(refused.back() - refused.front(), kSaveDelay);
        // Nothing saved before is lost.
        EXPECT_EQ(IntegrityCheck(r.after / "skycrowd.db"), "ok");
        EXPECT_EQ(ReadStored(r.after / "skycrowd.db").doc, saved);
    }

    // Writable again: the next run's writes go through.
    const path trace = dir / "again.jsonl";
    ASSERT_EQ(Wait(Spawn(PlayArgs(3, trace, saves, 1), dir / "again.log")), 0)
        << proof::ReadText(dir / "again.log");
    const std::vector<std::string> docs = Committed(SaveWrites(trace));
    ASSERT_FALSE(docs.empty());
    EXPECT_EQ(ReadStored(saves / "skycrowd.db").doc, docs.back());
}

// The store and the save system each say once that writes are refused, not once a cool-down.
TEST_F(UnwritableSaves, OneWarningInAllForRefusedWrites) {
    for (const Unwritable& c : kUnwritable) {
        SCOPED_TRACE(c.name);
        const UnwritableRun r = Play(c);
        ASSERT_EQ(r.code, 5) << r.out;
        std::size_t warnings = 0;
        for (const std::string& line : proof::Lines(r.out))
            if (line.rfind("[warning]", 0) == 0 && line.find("\"Data\"") != std::string::npos) ++warnings;
        EXPECT_EQ(warnings, 1u) << r.out.substr(0, 2000);
    }
}

// A disk full at start: the store opens read-only and the stored progress plays; once room is freed in
// the middle of the run, the next write reopens the store for writing and everything after is saved.
TEST_F(UnwritableSaves, RoomFreedDuringTheRunIsUsed) {
    for (const Unwritable& full : {kUnwritable[0], kUnwritable[1]}) {
        SCOPED_TRACE(full.name);
        const std::string name = std::string("freed-") + full.file;
        const path trace = dir / (name + ".jsonl");
        const path gameLog = dir / (name + ".log");
        const path after = dir / (name + "-after");
        proof::fs::create_directories(after);
        std::string command = std::string(SKYCROWD_BIN);
        for (const std::string& a : PlayArgs(4, trace, saves, 3, 0, false)) command += " '" + a + "'";
        // The filler goes once the trace shows a refused write (the game has met the full disk).
        const std::string script =
            "SAVES='" + saves.string() + "'\n" + full.prepare + command + " >'" + gameLog.string() +
            "' 2>&1 &\ngame=$!\n" + "until grep -q '\"event\":\"SaveWrite\",\"arg\":false' '" +
            trace.string() + "' 2>/dev/null; do kill -0 $game 2>/dev/null || break; sleep 0.01; done\n" +
            "rm -f \"$SAVES/filler\"\nrc=0\nwait $game || rc=$?\n" + "cp -a \"$SAVES\"/skycrowd.db* '" +
            after.string() + "'/\nexit $rc\n";
        const int code = RunInNamespace(script, dir / (name + "-namespace.log"));
        const std::string out = proof::ReadText(gameLog);
        const std::vector<SaveWrite> writes = SaveWrites(trace);
        ASSERT_FALSE(writes.empty()) << out;
        EXPECT_FALSE(writes.front().ok) << "the disk was not full at the first write";
        ASSERT_TRUE(writes.back().ok) << "no write went through after room was freed\n" << out;
        EXPECT_EQ(code, 0) << out;
        // Without room for the index the store was opened read-only, and reopened for writing.
        if (full.file == std::string("no-room")) {
            EXPECT_NE(out.find("can be written again"), std::string::npos) << out;
        }
        EXPECT_EQ(ReadStored(after / "skycrowd.db").doc, writes.back().doc);
        proof::fs::remove_all(saves);
        proof::fs::create_directories(saves);
        ASSERT_EQ(Wait(Spawn(PlayArgs(1, dir / "first.jsonl", saves, 1), dir / "first.log")), 0);
    }
}

}  // namespace
