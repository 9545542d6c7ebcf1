// Sweeps spread over worker processes and shards, on content copies cut down to a level or two: the files
// do not depend on how the runs were spread, a merge refuses shards that are not one sweep, and a worker
// that dies or hangs costs its own run only.
#include <gmock/gmock.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <set>

#include "tests/proof/ProofSupport.h"

// Runs the sweep program as a child process and judges it by its exit code, its messages and the
// files it leaves in the test's temp folder. Each test cuts a content copy down to few levels,
// sweeps it, and then either compares CSV and PNG bytes between differently spread runs or checks
// what a refused merge or a lost worker reports. The worker test goes lower: it spawns the sweep
// itself, finds a child through /proc, signals it, and matches the reported run against the rows
// of the CSV.
extern char** environ;

namespace {

namespace fs = proof::fs;

struct SweepScale : proof::TempDirTest {
    // The shipped content with only its first `levels` levels in the build list.
    fs::path Content(int levels, const std::string& name = "content") {
        // Two copies in one test need different names, since both land in the same temp folder.
        const fs::path to = dir / name;
        fs::copy(SKYCROWD_CONTENT, to, fs::copy_options::recursive);
        nlohmann::json build = proof::ReadJson(to / "build.json");
        nlohmann::json scenes = nlohmann::json::array();
        // The bound is inclusive because scene 0 stays in front of the levels: levels = 2 keeps
        // scenes 0, 1 and 2. Keep `levels` below the number of scenes, as indexing a mutable JSON
        // array past its end pads it with nulls instead of failing.
        for (int i = 0; i <= levels; ++i) scenes.push_back(build["scenes"][std::size_t(i)]);
        build["scenes"] = scenes;
        proof::WriteJson(to / "build.json", build);
        return to;
    }
    static std::string Files(const fs::path& out) {
        // Table and chart are joined into one string, so a single comparison covers both files
        // byte for byte.
        return proof::ReadText(out / "sweep.csv") + "\n--- png ---\n" + proof::ReadText(out / "sweep.png");
    }
};

TEST_F(SweepScale, OneWorkerAndFourWriteTheSameFiles) {
    const fs::path content = Content(2);
    const std::string sweep = "--sweep --sweep-units 2 --sweep-seeds 3 1 --content " + content.string();
    const proof::RunResult one = proof::Skycrowd(sweep + " --jobs 1 --sweep-out " + (dir / "one").string());
    ASSERT_EQ(one.code, 0) << one.out;
    const proof::RunResult four = proof::Skycrowd(sweep + " --jobs 4 --sweep-out " + (dir / "four").string());
    ASSERT_EQ(four.code, 0) << four.out;
    // Two head lines, then 2 levels x 2 crowd sizes x 2 seeds = 8 runs.
    EXPECT_EQ(proof::Lines(proof::ReadText(dir / "one" / "sweep.csv")).size(), 2u + 8u);
    EXPECT_EQ(Files(dir / "one"), Files(dir / "four"));
}

TEST_F(SweepScale, TwoShardsMergedEqualTheWholeRun) {
    const fs::path content = Content(2);
    const std::string sweep = "--sweep --sweep-units 2 --sweep-seeds 1 2 --content " + content.string();
    const proof::RunResult whole =
        proof::Skycrowd(sweep + " --jobs 2 --sweep-out " + (dir / "whole").string());
    ASSERT_EQ(whole.code, 0) << whole.out;
    // Both shards write to one folder; their file names carry the shard number, so neither
    // overwrites the other, and the folder can then be merged as a whole.
    for (const char* shard : {"0/2", "1/2"}) {
        const proof::RunResult r = proof::Skycrowd(sweep + " --jobs 1 --sweep-shard " + shard +
                                                   " --sweep-out " + (dir / "shards").string());
        ASSERT_EQ(r.code, 0) << r.out;
    }
    // A shard holds its own runs only, and says what it measured like the whole run's table.
    const std::vector<std::string> shard0 =
        proof::Lines(proof::ReadText(dir / "shards" / "shard-0-of-2.csv"));
    // A shard has one head line more than the whole table, the one naming the shard. Below it
    // stands half of the 2 x 2 x 2 = 8 runs.
    ASSERT_EQ(shard0.size(), 3u + 4u);
    EXPECT_EQ(shard0[0], proof::Lines(proof::ReadText(dir / "whole" / "sweep.csv"))[0]);
    EXPECT_EQ(shard0[1], "# shard 0/2");

    // A folder of shards, or the files one by one.
    const proof::RunResult byFolder = proof::Skycrowd("--sweep-merge " + (dir / "shards").string() +
                                                      " --sweep-out " + (dir / "m1").string());
    ASSERT_EQ(byFolder.code, 0) << byFolder.out;
    EXPECT_EQ(Files(dir / "m1"), Files(dir / "whole"));
    // Shard 1 is named before shard 0 on purpose: the result must still equal the whole run, so
    // row order may not follow argument order.
    const proof::RunResult byFiles =
        proof::Skycrowd("--sweep-merge " + (dir / "shards/shard-1-of-2.csv").string() + " " +
                        (dir / "shards/shard-0-of-2.csv").string() + " --sweep-out " + (dir / "m2").string());
    ASSERT_EQ(byFiles.code, 0) << byFiles.out;
    EXPECT_EQ(Files(dir / "m2"), Files(dir / "whole"));
}

TEST_F(SweepScale, MergeRefusesAMissingDoubledOrForeignShardNamingIt) {
    const std::string sweep = "--sweep --sweep-units 1 --sweep-seeds 1 2 --jobs 1";
    const fs::path content = Content(1);
    const fs::path other = Content(1, "other");
    // The other content differs by one byte, which is all the fingerprint needs.
    std::ofstream(other / "build.json", std::ios::app) << "\n";
    for (const char* shard : {"0/2", "1/2"}) {
        ASSERT_EQ(proof::Skycrowd(sweep + " --content " + content.string() + " --sweep-shard " + shard +
                                  " --sweep-out " + (dir / "shards").string())
                      .code,
                  0);
        ASSERT_EQ(proof::Skycrowd(sweep + " --content " + other.string() + " --sweep-shard " + shard +
                                  " --sweep-out " + (dir / "foreign").string())
                      .code,
                  0);
    }
    // The double has the same file name as its source, so it needs a folder of its own, and
    // copy_file does not create one.
    fs::create_directories(dir / "copy");
    fs::copy_file(dir / "shards/shard-0-of-2.csv", dir / "copy/shard-0-of-2.csv");
    const std::string s0 = (dir / "shards/shard-0-of-2.csv").string();
    const std::string s1 = (dir / "shards/shard-1-of-2.csv").string();
    const std::string copy = (dir / "copy/shard-0-of-2.csv").string();
    const std::string foreign = (dir / "foreign/shard-1-of-2.csv").string();
    // Each case breaks one thing only. "doubled" has both shards plus a copy, so nothing is
    // missing; "foreign" has shard numbers 0 and 1, a full set by number, so only the content
    // differs. Every string in `said` must appear in the output.
    struct Case {
        const char* what;
        std::string files;
        std::vector<std::string> said;
    } cases[] = {
        {"missing", s0, {"shard-1-of-2.csv", "missing"}},
        {"doubled", s0 + " " + s1 + " " + copy, {copy, "given twice", s0}},
        {"foreign", s0 + " " + foreign, {foreign, "another sweep", "content fnv1a64:"}},
    };
    for (const Case& c : cases) {
        // A folder per case keeps the check for an absent sweep.csv independent of the other
        // cases.
        const fs::path out = dir / (std::string("merged-") + c.what);
        const proof::RunResult r =
            proof::Skycrowd("--sweep-merge " + c.files + " --sweep-out " + out.string());
        EXPECT_EQ(r.code, 1) << c.what << ": " << r.out;
        for (const std::string& s : c.said) EXPECT_THAT(r.out, testing::HasSubstr(s)) << c.what;
        EXPECT_FALSE(fs::exists(out / "sweep.csv")) << c.what;
    }
}

// The recipe of docs/sweep.md: GNU parallel runs the shards, the sweep merges them.
TEST_F(SweepScale, GnuParallelRunsTheShardsOfTheRecipe) {
    if (std::system("parallel --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "GNU parallel is not installed";
    const fs::path content = Content(1);
    // The command starts with the program's path because parallel runs it as it stands; the whole
    // run further down cuts that path off again.
    const std::string sweep = std::string(SKYCROWD_BIN) +
                              " --sweep --sweep-units 2 --sweep-seeds 1 2 --content " + content.string();
    const std::string shards = (dir / "shards").string();
    // parallel puts 0, 1 and 2 in place of {}, giving shards 0/3, 1/3 and 2/3. The 1 x 2 x 2 = 4
    // runs do not divide evenly by three, so the merge also meets shards of unequal size. With the
    // halt option one failed shard makes the whole command fail.
    const std::string recipe = "parallel --will-cite --halt now,fail=1 -j 3 " + sweep +
                               " --jobs 1 --sweep-shard {}/3 --sweep-out " + shards +
                               " ::: 0 1 2 >/dev/null 2>&1";
    ASSERT_EQ(std::system(recipe.c_str()), 0) << recipe;
    const proof::RunResult merged =
        proof::Skycrowd("--sweep-merge " + shards + " --sweep-out " + (dir / "merged").string());
    ASSERT_EQ(merged.code, 0) << merged.out;
    // Searching for " --" finds the blank before --sweep, so the arguments are kept and the path
    // dropped. This relies on the path itself not containing " --".
    const proof::RunResult whole = proof::Skycrowd(sweep.substr(sweep.find(" --")) +
                                                   " --jobs 2 --sweep-out " + (dir / "whole").string());
    ASSERT_EQ(whole.code, 0) << whole.out;
    EXPECT_EQ(Files(dir / "merged"), Files(dir / "whole"));
}

// The processes whose parent is `parent`.
std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> out;
    for (const fs::directory_entry& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        // Processes are the entries of /proc whose names are all digits.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = proof::ReadText(e.path() / "stat");
        // The stat line reads "pid (name) state ppid ...", and the name may itself hold blanks and
        // brackets. Only the last ')' surely ends it: "42 (a) b) S 7" leaves " S 7", so state S
        // and parent 7.
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
            out.push_back(pid_t(std::stoi(name)));
    }
    return out;
}

TEST_F(SweepScale, AWorkerKilledOrHungMidRunIsReportedWithItsRunAndTheSweepEnds) {
    const fs::path content = Content(1);
    struct Case {
        const char* what;
        int signal;
        const char* units;
        int seeds;
        const char* timeout;
        const char* why;
    } cases[] = {
        {"killed", SIGKILL, "3", 8, "300", "the worker died of signal 9"},
        // Stopped, the worker hangs: the bound of a run ends it. The bound is one that a run of level 1 never
        // nears, even in a sanitizer build on a loaded machine; the other worker's run ends well within it.
        {"hung", SIGSTOP, "1", 16, "20", "no result within 20 s of wall time: the worker was killed"},
    };
    for (const Case& c : cases) {
        const int planned = std::atoi(c.units) * c.seeds;
        const fs::path out = dir / c.what;
        const std::string log = (dir / (std::string(c.what) + ".log")).string();
        std::vector<std::string> args = {SKYCROWD_BIN, "--sweep", "--sweep-units", c.units, "--sweep-seeds"};
        // Runs of level 1 take a fraction of a second: many more runs than workers, so that the sweep is
        // still handing them out when this test, slowed by a loaded machine, first sees a worker (one stopped
        // or killed while idle after the last run would leave no lost run to check).
        for (int s = 1; s <= c.seeds; ++s) args.push_back(std::to_string(s));
        args.insert(args.end(), {"--jobs", "2", "--sweep-timeout", c.timeout, "--content", content.string(),
                                 "--sweep-out", out.string()});
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t sweep = -1;
        ASSERT_EQ(posix_spawn(&sweep, SKYCROWD_BIN, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);

        // Every worker is given a run as it starts, so the first one seen is in the middle of one. A child
        // that has not yet run the worker program still shares the sweep's memory (and, for a moment, shows
        // its command line or none): stopped there, it would hold the sweep inside its spawn call for good.
        // So only a child whose own arguments name it a worker counts.
        std::optional<pid_t> worker;
        int status = 0;
        while (!worker) {
            for (const pid_t kid : ChildrenOf(sweep)) {
                const std::string command = proof::ReadText("/proc/" + std::to_string(kid) + "/cmdline");
                if (command.find(std::string("--sweep-worker") + '\0') != std::string::npos) {
                    worker = kid;
                    break;
                }
            }
            if (worker) break;
            if (waitpid(sweep, &status, WNOHANG) == sweep) break;
            usleep(1000);
        }
        ASSERT_TRUE(worker) << c.what << ": the sweep ended before a worker was seen\n"
                            << proof::ReadText(log);
        ASSERT_EQ(kill(*worker, c.signal), 0) << c.what;
        ASSERT_EQ(waitpid(sweep, &status, 0), sweep);
        const std::string said = proof::ReadText(log);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.what << ": " << said;

        // "--sweep: level L, U unit(s), skill K, seed S: why"
        const std::size_t at = said.find("--sweep: level ");
        ASSERT_NE(at, std::string::npos) << c.what << ": " << said;
        const std::string line = said.substr(at, said.find('\n', at) - at);
        int level = 0, units = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "--sweep: level %d, %d unit", &level, &units), 2)
            << c.what << ": " << line;
        const std::size_t seedAt = line.find(", seed "), whyAt = line.find(": ", seedAt);
        ASSERT_TRUE(seedAt != std::string::npos && whyAt != std::string::npos) << c.what << ": " << line;
        const std::string seed = line.substr(seedAt + 7, whyAt - seedAt - 7);
        EXPECT_THAT(line.substr(whyAt + 2), testing::HasSubstr(c.why)) << c.what;
        EXPECT_THAT(said, testing::HasSubstr("1 of " + std::to_string(planned) + " runs gave no result"))
            << c.what;
        // Every other run has its row; the lost one has none.
        const std::string lost = std::to_string(level) + "," + std::to_string(units) + ",good," + seed + ",";
        std::set<std::string> runs;
        const std::vector<std::string> rows = proof::Lines(proof::ReadText(out / "sweep.csv"));
        for (std::size_t i = 2; i < rows.size(); ++i) {
            // The run's own four fields: level, units, skill, seed.
            std::size_t end = 0;
            for (int f = 0; f < 4 && end != std::string::npos; ++f)
                end = rows[i].find(',', end + (f ? 1 : 0));
            runs.insert(rows[i].substr(0, end + 1));
        }
        EXPECT_EQ(runs.size(), std::size_t(planned - 1)) << c.what;
        EXPECT_EQ(runs.count(lost), 0u) << c.what << ": " << lost;
        EXPECT_TRUE(fs::exists(out / "sweep.png")) << c.what;
    }
}

}  // namespace
