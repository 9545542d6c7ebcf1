// What the game writes never lands on what it keeps or reads, and what a level reads stays inside its
// content folder: through the real binary, one table a family. Each refused case exits 2 (outputs) or names
// the fault (content), and leaves the save, the content and the files outside as they were.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "tests/proof/ProofSupport.h"

namespace {

using nlohmann::json;
using proof::fs::path;
namespace fs = proof::fs;

// Each test runs the real binary on its own copy of the content folder and judges it by exit code,
// printed text and the files left on disk. A test first sets up a hazard, such as an output aimed
// at the save, an empty path, or a link or template path leading elsewhere, then runs the game and
// compares the files with what they held before. The helpers here build the command line, read
// level and coins back through another run, and snapshot the save folder. Since the tests edit the
// content and the save between runs, the order of preparation, run and comparison matters.
struct OutputPaths : proof::TempDirTest {
    path save = dir / "S";
    path content;
    void SetUp() override {
        // The base goes first: it wipes and recreates dir, so content copied before it would be
        // lost.
        proof::TempDirTest::SetUp();
        content = CopyContent();
    }
    // The arguments pass through a shell unquoted, so a caller can write '' for an empty argument.
    // Both streams end up in `out`, which is where the tests look for refusals. No save folder is
    // added here; callers that need one pass --save-dir.
    proof::RunResult Run(const std::string& args) {
        return proof::Skycrowd("--headless --content " + content.string() + " " + args + " < /dev/null",
                               "2>&1");
    }
    // Level and coins as the save holds them, read by a short run that plays nothing.
    std::pair<int, int> Progress() {
        const proof::RunResult r =
            Run("--quiet --report json --max-seconds 0.05 --save-dir " + save.string());
        EXPECT_EQ(r.code, 0) << r.out;
        // Parsing starts at the first brace because stderr is merged in and may put text before
        // the report. A missing key reads as -1, which fails the check that coins are above 0.
        const json report = json::parse(r.out.substr(r.out.find('{')));
        return {report.value("level", -1), report.value("coins", -1)};
    }
    // Every file of the save folder with its bytes.
    std::map<std::string, std::string> SaveFiles() {
        // Keyed by file name, so two snapshots compare equal whatever order the folder is listed
        // in, and a file added, removed or changed makes them differ.
        std::map<std::string, std::string> files;
        for (const auto& f : fs::directory_iterator(save))
            files[f.path().filename()] = proof::ReadText(f.path());
        return files;
    }
};

TEST_F(OutputPaths, AnOutputOnTheSaveOrAnInputIsRefusedNamingBothAndTheSaveIsKept) {
    // The save has to hold something to lose: with coins above 0, a save that was wiped and
    // started anew would show in the last comparison of this test.
    const proof::RunResult played = Run("--quiet --bot --save-dir " + save.string());
    ASSERT_EQ(played.code, 0) << played.out;
    const std::pair<int, int> progress = Progress();
    ASSERT_GT(progress.second, 0) << "a won level pays coins";

    const std::string s = save.string(), d = dir.string(), c = content.string();
    std::ofstream(dir / "script.json") << R"({"events": []})";
    std::ofstream(dir / "sweep.csv") << "";
    // These come after the played run because a hard link can only be made to a file that exists.
    // All three give the database another name, yet the table expects the refusal to name the real
    // path in the save folder.
    fs::create_directory_symlink(save, dir / "L");
    fs::create_symlink(save / "skycrowd.db", dir / "db-link");
    fs::create_hard_link(save / "skycrowd.db", dir / "db-hard");
    struct Case {
        std::string args;
        std::string output;   // the option and path the refusal names first
        std::string guarded;  // the path it would have destroyed
        // Does nothing by default; a row sets it when its hazard must not be there for the rows
        // before it.
        std::function<void()> prepare = [] {};
    };
    const Case cases[] = {
        {"--trace " + s + "/skycrowd.db", "--trace: " + s + "/skycrowd.db", s + "/skycrowd.db"},
        {"--bot --record " + s + "/skycrowd.db", "--record: " + s + "/skycrowd.db", s + "/skycrowd.db"},
        {"--screenshot " + s + "/skycrowd.db --at 1", "--screenshot: " + s + "/skycrowd.db",
         s + "/skycrowd.db"},
        {"--trace " + s + "/skycrowd.db-wal", "--trace: " + s + "/skycrowd.db-wal", s + "/skycrowd.db-wal"},
        {"--trace " + s + "/skycrowd.db-journal", "--trace: " + s + "/skycrowd.db-journal",
         s + "/skycrowd.db-journal"},
        {"--trace " + s + "/skycrowd.lock", "--trace: " + s + "/skycrowd.lock", s + "/skycrowd.lock"},
        {"--bot --record " + s + "/analytics.jsonl", "--record: " + s + "/analytics.jsonl",
         s + "/analytics.jsonl"},
        // Other names of the same file: a folder link, a file link, a hard link.
        {"--trace " + d + "/L/skycrowd.db", "--trace: " + d + "/L/skycrowd.db", s + "/skycrowd.db"},
        {"--trace " + d + "/db-link", "--trace: " + d + "/db-link", s + "/skycrowd.db"},
        {"--trace " + d + "/db-hard", "--trace: " + d + "/db-hard", s + "/skycrowd.db"},
        {"--input " + d + "/script.json --trace " + d + "/script.json", "--trace: " + d + "/script.json",
         d + "/script.json"},
        {"--bot --trace " + d + "/t.jsonl --record " + d + "/t.jsonl", "--record: " + d + "/t.jsonl",
         d + "/t.jsonl"},
        {"--trace " + c + "/scenes/trace.jsonl", "--trace: " + c + "/scenes/trace.jsonl", c},
        {"--sweep --sweep-out " + c + "/out", "--sweep-out: " + c + "/out", c},
        {"--sweep-merge " + d + "/sweep.csv --sweep-out " + d, "--sweep-out: " + d + "/sweep.csv",
         d + "/sweep.csv"},
        {"--resave", "--resave: " + c + "/data/kept.json", s + "/skycrowd.db",
         [&] { fs::create_hard_link(save / "skycrowd.db", content / "data/kept.json"); }},
    };
    // Taken after Progress(), since that run opens the same save folder. It is not refreshed
    // between rows, so each refused run is held against the same bytes.
    const std::map<std::string, std::string> before = SaveFiles();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args);
        k.prepare();
        const proof::RunResult r = Run("--save-dir " + s + " " + k.args);
        EXPECT_EQ(r.code, 2) << r.out;
        const std::size_t at = r.out.find(k.output);
        EXPECT_NE(at, std::string::npos) << r.out;
        // Without this guard, npos plus the length would wrap round to a small offset and the
        // search below would start near the beginning of the text.
        if (at != std::string::npos) {
            // The search starts past the first match because output and guarded path are often the
            // same. For "--trace: S/skycrowd.db" guarding "S/skycrowd.db", a search from 0 would
            // be satisfied by the output alone; from here the path must appear a second time.
            EXPECT_NE(r.out.find(k.guarded, at + k.output.size()), std::string::npos) << r.out;
        }
        EXPECT_EQ(SaveFiles(), before) << "the save folder is as it was";
        EXPECT_FALSE(fs::exists(content / "scenes/trace.jsonl"));
        EXPECT_FALSE(fs::exists(content / "out"));
    }
    EXPECT_EQ(proof::ReadText(dir / "script.json"), R"({"events": []})");
    // Two outputs share this file in one row; its absence shows the refusal came before either was
    // created.
    EXPECT_FALSE(fs::exists(dir / "t.jsonl"));
    // Drops only the extra name of the database, whose data stays under its name in the save
    // folder. It goes before Progress(), which loads this content.
    fs::remove(content / "data/kept.json");
    EXPECT_EQ(Progress(), progress) << "the level and the coins are still there";
}

TEST_F(OutputPaths, AnEmptyPathIsRefusedNamingTheOption) {
    for (const std::string option :
         {"--save-dir", "--trace", "--screenshot", "--sweep-out", "--sweep-merge"}) {
        const std::string more = option == "--screenshot"  ? " --at 1"
                                 : option == "--sweep-out" ? " --sweep"
                                                           : "";
        // The quotes reach the shell as an empty argument. Without them the option would take the
        // next word as its value, or have none.
        const proof::RunResult r = Run(option + " ''" + more);
        EXPECT_EQ(r.code, 2) << option << ": " << r.out;
        EXPECT_NE(r.out.find(option + ": an empty path"), std::string::npos) << r.out;
    }
    // Run apart from the loop because it also passes a real save folder, which must still not
    // exist afterwards: the refusal has to come before the folder is made.
    const proof::RunResult r = Run("--save-dir " + save.string() + " --bot --record ''");
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_NE(r.out.find("--record: an empty path"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(save)) << "nothing was made";
}

TEST_F(OutputPaths, ALinkAmongTheSaveFolderFilesIsRefusedAndNothingIsWrittenThroughIt) {
    const path elsewhere = dir / "elsewhere";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "kept") << "kept";
    for (const std::string name : {"skycrowd.db", "skycrowd.lock", "analytics.jsonl", "skycrowd.db-wal"}) {
        // An existing target shows whether its bytes were overwritten; a missing one shows whether
        // opening the link created the file it points to.
        for (const bool dangling : {false, true}) {
            SCOPED_TRACE(name + (dangling ? " (to no file)" : ""));
            // Rebuilt for each of the eight combinations, so the link under test is the sole entry
            // when the run starts. The count of 1 below relies on that.
            fs::remove_all(save);
            fs::create_directories(save);
            const path target = elsewhere / (dangling ? "none" : "kept");
            fs::create_symlink(target, save / name);
            const proof::RunResult r = Run("--bot --save-dir " + save.string());
            EXPECT_EQ(r.code, 2) << r.out;
            EXPECT_NE(r.out.find((save / name).string() + " ("), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("is a symbolic link"), std::string::npos) << r.out;
            EXPECT_EQ(proof::ReadText(elsewhere / "kept"), "kept");
            EXPECT_FALSE(fs::exists(elsewhere / "none"));
            EXPECT_EQ(std::distance(fs::directory_iterator(save), fs::directory_iterator()), 1)
                << "nothing was made beside the link";
        }
    }
}

// The template the level's gates name, replaced by one outside the folder in each way a path can lead out.
struct Escape {
    std::string what;
    std::function<void(const path& content, const path& outside)> make;
    std::string line;  // the refusal --validate, --resave and play print (after the object's name)
};

TEST_F(OutputPaths, AContentPathOutOfTheFolderIsRefusedInValidateResaveAndPlay) {
    const path outside = dir / "outside";
    fs::create_directories(outside);
    // Written in a form --resave would change, so a rewrite through the path would show.
    const std::string gateText = proof::ReadJson(content / "templates/gate.json").dump();
    std::ofstream(outside / "gate.json") << gateText;
    // Replaces every mention of the template in the level; 21 is the length of the searched text
    // with its two quotes. The loop ends only if `to` is not that same path, and `to` is spliced
    // in raw, so it must need no JSON escaping.
    const auto retarget = [](const path& c, const std::string& to) {
        std::string text = proof::ReadText(c / "scenes/level1.json");
        for (std::size_t at; (at = text.find("\"templates/gate.json\"")) != std::string::npos;)
            text.replace(at, 21, "\"" + to + "\"");
        std::ofstream(c / "scenes/level1.json", std::ios::trunc) << text;
    };
    // The first two paths can be told as outside from their text alone. The last two read as
    // inside the folder and leave it only once a link is followed, hence the different message.
    const Escape cases[] = {
        {"climbs out", [&](const path& c, const path&) { retarget(c, "../outside/gate.json"); },
         "key 'template': '../outside/gate.json' lies outside the content folder"},
        {"absolute", [&](const path& c, const path& o) { retarget(c, (o / "gate.json").string()); },
         "key 'template': '" + (outside / "gate.json").string() + "' is an absolute path"},
        {"file link out",
         [&](const path& c, const path& o) {
             fs::remove(c / "templates/gate.json");
             fs::create_symlink(o / "gate.json", c / "templates/gate.json");
         },
         "key 'template': 'templates/gate.json' leads out of the content folder"},
        {"folder link out",
         [&](const path& c, const path& o) {
             fs::create_directory_symlink(o, c / "elsewhere");
             retarget(c, "elsewhere/gate.json");
         },
         "key 'template': 'elsewhere/gate.json' leads out of the content folder"},
    };
    const std::string pristine = content.string() + ".pristine";
    fs::copy(content, pristine, fs::copy_options::recursive);
    for (const Escape& e : cases) {
        SCOPED_TRACE(e.what);
        // Each case edits the level, the template or the folder, so the copy is restored first.
        // Deleting the folder removes a link left by the last case without following it, so the
        // outside template survives.
        fs::remove_all(content);
        fs::copy(pristine, content, fs::copy_options::recursive);
        e.make(content, outside);
        const std::string where = "scenes/level1.json: object '";
        for (const std::string mode : {"--validate", "--resave"}) {
            const proof::RunResult r = Run(mode);
            EXPECT_EQ(r.code, 1) << mode << ": " << r.out;
            EXPECT_NE(r.out.find(where), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("(id 'gate-1a'): " + e.line), std::string::npos) << mode << ": " << r.out;
        }
        EXPECT_EQ(proof::ReadText(outside / "gate.json"), gateText) << "nothing outside was rewritten";
        if (e.what == "file link out") {
            // The status is that of the link itself, not its target; a resave that replaced the
            // link with a regular file would fail here.
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(content / "templates/gate.json")))
                << "the link stays a link";
        }
        fs::remove_all(save);  // a fresh player starts at the level that names the template
        const proof::RunResult played = Run("--bot --save-dir " + save.string());
        // Play reports the same fault differently from the two modes above: exit 8 and a skipped
        // level, not exit 1.
        EXPECT_EQ(played.code, 8) << played.out;
        EXPECT_NE(played.out.find("skipped: level 1 could not be loaded: " + where), std::string::npos)
            << played.out;
        EXPECT_NE(played.out.find(e.line), std::string::npos) << played.out;
    }
}

TEST_F(OutputPaths, ResaveWritesWhereALinkInsideTheFolderLeadsAndKeepsTheLink) {
    // The shipped text serves as the expected result, so this test relies on the shipped template
    // already being in the form --resave writes.
    const std::string canonical = proof::ReadText(content / "templates/gate.json");
    // The gate template kept under another name, the old name a link to it, its text in a form to rewrite.
    fs::rename(content / "templates/gate.json", content / "templates/gate-real.json");
    std::ofstream(content / "templates/gate-real.json", std::ios::trunc)
        << nlohmann::ordered_json::parse(canonical).dump();
    // The target is relative, so it is resolved from the templates folder, and the link must still
    // hold this bare name after the resave.
    fs::create_symlink("gate-real.json", content / "templates/gate.json");
    const proof::RunResult r = Run("--resave");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(content / "templates/gate.json")));
    EXPECT_EQ(fs::read_symlink(content / "templates/gate.json"), "gate-real.json");
    EXPECT_EQ(proof::ReadText(content / "templates/gate-real.json"), canonical);
    EXPECT_EQ(Run("--validate").code, 0);
}

}  // namespace
