// What no level can play is refused by name, through the real binary: one table a family (content and the
// files the game reads, input scripts, options). Each row: what is done, the line expected, the exit status.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "tests/proof/ProofSupport.h"

namespace {

using nlohmann::json;
using proof::fs::path;

// Every test drives the real binary through Run, which folds stderr into stdout, so one string
// holds both the log lines and the report. That is why the tests search r.out as a whole and why
// Report has to pick the JSON out of it.
struct Refusal : proof::TempDirTest {
    // The binary with a guard against a run that blocks (a FIFO opened for reading would): a refusal is
    // immediate, so the guard is never reached when the behaviour is right.
    proof::RunResult Run(const std::string& args) { return proof::Skycrowd(args + " < /dev/null", "2>&1"); }
};

// Every object of a scene's tree, depth first.
void EachObject(json& objects, const std::function<void(json&)>& f) {
    // f is handed a reference into the tree, so its edits stay. It sees an object before that
    // object's children and must not add to or erase from the array being walked, which would
    // invalidate this loop.
    for (json& o : objects) {
        f(o);
        // The contains test matters because operator[] on a mutable json inserts a missing key:
        // without it each leaf would gain a null "children" that EditLevel then writes to the
        // scene file.
        if (o.contains("children")) EachObject(o["children"], f);
    }
}

// An object without "components" falls back to an empty array and gives false. value() returns a
// copy, so this is only good for asking; SetOn goes through ComponentOf to write.
bool HasComponent(const json& object, const std::string& type) {
    for (const json& c : object.value("components", json::array()))
        if (c.value("type", "") == type) return true;
    return false;
}

// Text of a scene with `object` put first among its objects.
void PutFirst(const path& scene, const std::string& object) {
    // The object is spliced in as text, so the test itself never builds or serialises a tree tens
    // of thousands of levels deep. The file is read whole before the stream below truncates it.
    const std::string text = proof::ReadText(scene);
    // The first '[' after the first "objects" is taken as the start of the list: {"objects": [A]}
    // becomes {"objects": [X,A]}. The scene must have that key and at least one object, since a
    // comma always follows the new one.
    const auto at = text.find('[', text.find("\"objects\""));
    std::ofstream(scene, std::ios::trunc) << text.substr(0, at + 1) + object + "," + text.substr(at + 1);
}

// Each step opens an object and an array, so the nesting grows by two levels a step: a depth of 2
// gives d, [, d, [, leaf, and 20,000 gives over 40,000 levels against the limit of 128.
std::string DeepChildren(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += R"({"name":"d","children":[)";
    s += R"({"name":"leaf"})";
    for (int i = 0; i < depth; ++i) s += "]}";
    return s;
}

// The brackets are the value of one component field, so the depth lies in plain data and not in
// the tree of objects: a depth of 2 gives "triggerType":[[]]. The closing text ends the component,
// the components array and the object, in that order.
std::string DeepArrayField(int depth) {
    return R"({"name":"deep","components":[{"type":"Trigger","triggerType":)" +
           std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']') + "}]}";
}

// edit receives the "objects" array by reference and the whole scene is written back afterwards,
// so the other keys of the scene are kept.
void EditLevel(const path& content, const std::string& file, const std::function<void(json&)>& edit) {
    json scene = proof::ReadJson(content / file);
    edit(scene["objects"]);
    proof::WriteJson(content / file, scene);
}

// Changes every object that has the component, at any depth, so a row using it can make several
// objects wrong at once; its expected text then names just one of them or none. A null value
// leaves the key in place, holding null.
void SetOn(json& objects, const std::string& type, const std::string& field, const json& value) {
    EachObject(objects, [&](json& o) {
        if (HasComponent(o, type)) proof::ComponentOf(o, type)[field] = value;
    });
}

// The JSON report of a run whose log lines share the output.
json Report(const std::string& out) {
    // The report starts at the first line that begins with '{': in "log\n{..." the match is at 3
    // and the JSON at 4. It must be the last thing printed, since parse throws on text after it,
    // and it also throws when no such line exists.
    const std::size_t at = out.rfind("\n{") == std::string::npos ? 0 : out.find("\n{") + 1;
    return json::parse(out.substr(out[0] == '{' ? 0 : at));
}

void MakeFifo(const path& p) {
    // mkfifo fails when the name is taken, so the file copied from the content goes first;
    // removing a name that isn't there does no harm. The parent folder must already exist.
    proof::fs::remove(p);
    // A failed ASSERT returns from this helper only, so the calling test goes on to run the binary
    // but is still marked as failed.
    ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0) << p;
}

TEST_F(Refusal, SceneAndFileFaults) {
    struct Case {
        const char* what;
        std::function<void(const path& content, const path& save)> make;
        // This picks the command line in the loop below and with it the meaning of status: the
        // validate rows all expect 1, while a played run expects 8 for a skipped level, 5 for
        // progress that can't be saved and 0 when just the analytics log is lost.
        const char* mode;      // "validate" or "play" (the bot plays two levels headless)
        const char* expected;  // a part of one line of the output
        int status;
    };
    // The rows capture this by reference, so it has to be declared before the table and outlive
    // it.
    const std::string L1 = "scenes/level1.json";
    const Case cases[] = {
        {"children nested 20,000 deep",
         [&](const path& c, const path&) { PutFirst(c / L1, DeepChildren(20000)); }, "validate",
         "scenes/level1.json: nested deeper than 128 levels of arrays and objects", 1},
        {"children nested 20,000 deep, played",
         [&](const path& c, const path&) { PutFirst(c / L1, DeepChildren(20000)); }, "play",
         "skipped: level 1 could not be loaded: ", 8},
        {"an array nested 100,000 deep under a field",
         [&](const path& c, const path&) { PutFirst(c / L1, DeepArrayField(100000)); }, "validate",
         "scenes/level1.json: nested deeper than 128 levels", 1},
        {"a negative slow speed",
         [&](const path& c, const path&) {
             // -3.5 is exact in binary, so the message can be matched digit for digit.
             EditLevel(c, L1, [](json& o) { SetOn(o, "Mover", "SlowSpeed", -3.5); });
         },
         "validate",
         "scenes/level1.json: object 'Crowd' (id 'crowd'): Mover: field 'SlowSpeed': -3.5 is below 2 units/s",
         1},
        {"a fast speed of 0",
         [&](const path& c, const path&) {
             EditLevel(c, L1, [](json& o) { SetOn(o, "Mover", "FastSpeed", 0); });
         },
         "validate", "Mover: field 'FastSpeed': 0 is below 2 units/s", 1},
        {"a fast speed infinite as a float",
         [&](const path& c, const path&) {
             // 1e39 is an ordinary double and is written as a valid JSON number; it only overflows
             // when narrowed to a float, whose largest value is about 3.4e38. A real infinity
             // would not do, because the JSON library writes it as null.
             EditLevel(c, L1, [](json& o) { SetOn(o, "Mover", "FastSpeed", 1e39); });
         },
         "validate", "(id 'crowd'): Mover: field 'FastSpeed': 1e+39 does not fit a float", 1},
        {"a position infinite as a float",
         [&](const path& c, const path&) {
             // FindObject's result is used without a null check here and in the rows below, so the
             // ids they name must stay in the shipped level. "position 2" in the message is the
             // index from 0, the third number.
             EditLevel(c, L1, [](json& o) { (*proof::FindObject(o, "boss"))["position"] = {0, 0, 1e39}; });
         },
         "validate",
         "(id 'boss'): key 'position': 1e+39 does not fit a float (at most 3.4e+38 either way) at position 2",
         1},
        {"a boss beyond the world's extent",
         [&](const path& c, const path&) {
             // 1e6 fits a float easily, so this row gets past the check of the row above and
             // reaches the limit on the world's extent.
             EditLevel(c, L1, [](json& o) { (*proof::FindObject(o, "boss"))["position"] = {0, 0, 1e6}; });
         },
         "validate", "(id 'boss'): key 'position': (0, 0, 1e+06) in the world lies beyond 10000 units", 1},
        {"every gate multiplier at 1,000,000",
         [&](const path& c, const path&) {
             EditLevel(c, L1, [](json& o) { SetOn(o, "MultiplierGate", "multiplier", 1000000); });
         },
         "validate", "(id 'gate-1a'): MultiplierGate: field 'multiplier': 1000000 is above 1000", 1},
        {"a gate multiplier above the crowd's maximum",
         [&](const path& c, const path&) {
             EditLevel(c, L1, [](json& o) {
                 // 41 is well under the fixed limit of 1000 that the row above meets, so only the
                 // comparison with the level's own crowd can refuse it. One gate is changed, which
                 // makes the named id certain.
                 proof::ComponentOf(*proof::FindObject(o, "gate-1a"), "MultiplierGate")["multiplier"] = 41;
             });
         },
         "validate", "(id 'gate-1a'): MultiplierGate: field 'multiplier': 41 is above the crowd's maximum",
         1},
        {"an enemy group's MaxStickmans of 0",
         [&](const path& c, const path&) {
             EditLevel(c, L1, [](json& o) { SetOn(o, "SmartEnemyGroup", "MaxStickmans", 0); });
         },
         "validate", "(id 'enemies-1'): SmartEnemyGroup: field 'MaxStickmans': 0 is below 1", 1},
        {"an enemy group's multiplier of 0",
         [&](const path& c, const path&) {
             EditLevel(c, L1,
                       [](json& o) { SetOn(o, "SmartEnemyGroup", "StickmansMultiplierBeforeCollision", 0); });
         },
         "validate", "SmartEnemyGroup: field 'StickmansMultiplierBeforeCollision': 0 is below 1", 1},
        {"enemies that come below 0",
         [&](const path& c, const path&) {
             EditLevel(c, L1, [](json& o) { SetOn(o, "SmartEnemyGroup", "StickmansWillCome", -1); });
         },
         "validate", "SmartEnemyGroup: field 'StickmansWillCome': -1 is below 0", 1},
        {"enemies that leave below 0",
         [&](const path& c, const path&) {
             EditLevel(c, L1, [](json& o) { SetOn(o, "SmartEnemyGroup", "StickmansWillLeave", -2); });
         },
         "validate", "SmartEnemyGroup: field 'StickmansWillLeave': -2 is below 0", 1},
        {"a slow speed beyond what the units can follow",
         [&](const path& c, const path&) {
             EditLevel(c, L1, [](json& o) { SetOn(o, "Mover", "SlowSpeed", 1000); });
         },
         "validate", "Mover: field 'SlowSpeed': 1000 is above 100 units/s, faster than the units can follow",
         1},
        {"a negative lead of the crowd's root",
         [&](const path& c, const path&) {
             EditLevel(c, L1, [](json& o) { SetOn(o, "Mover", "MaxZDistanceFromPlaner", -3); });
         },
         "validate", "Mover: field 'MaxZDistanceFromPlaner': -3 is below 0", 1},
        {"a crowd without its board",
         [&](const path& c, const path&) {
             // nullptr is stored as a JSON null: the field is still there but refers to nothing,
             // which is reported as empty.
             EditLevel(c, L1, [](json& o) { SetOn(o, "CrowdHart", "mergeManager", nullptr); });
         },
         "validate", "(id 'crowd'): CrowdHart: field 'mergeManager': empty", 1},
        {"a take-off where the crowd stands",
         [&](const path& c, const path&) {
             // Only the third coordinate is replaced. The others in the expected (0, 2, 0) come
             // from the shipped level, so moving this trigger there means changing this row too;
             // the landing and enemy group rows depend on the content in the same way.
             EditLevel(c, L1, [](json& o) { (*proof::FindObject(o, "takeoff"))["position"][2] = 0; });
         },
         "validate", "(id 'takeoff'): Trigger: the take-off at (0, 2, 0) is not ahead of the crowd's start",
         1},
        {"a ground that ends before the take-off",
         [&](const path& c, const path&) {
             // The surface is moved and not removed, so the scene still has a ground and the row
             // tests how far it reaches.
             EditLevel(c, L1, [](json& o) { (*proof::FindObject(o, "ground"))["position"][2] = -30; });
         },
         "validate", "lies over no walkable surface (NavSurface) that the crowd starts on", 1},
        {"no take-off",
         [&](const path& c, const path&) {
             EditLevel(c, L1, [](json& o) {
                 // Erasing is done here and not through EachObject, whose loop it would break.
                 // Only top-level objects are searched, and those without an id compare as "" and
                 // are kept.
                 o.erase(std::remove_if(o.begin(), o.end(),
                                        [](const json& x) { return x.value("id", "") == "takeoff"; }),
                         o.end());
             });
         },
         "validate", "scenes/level1.json: scene: Trigger: no StartFly trigger; the crowd never takes off", 1},
        {"a landing behind the take-off",
         [&](const path& c, const path&) {
             EditLevel(c, L1, [](json& o) { (*proof::FindObject(o, "landing"))["position"][2] = -245; });
         },
         "validate", "(id 'landing'): Trigger: the landing at (0, 8, -245) is not ahead of the take-off", 1},
        {"a flight surface that does not reach the landing",
         [&](const path& c, const path&) {
             EditLevel(c, L1, [](json& o) { (*proof::FindObject(o, "flight"))["position"][2] = 0; });
         },
         "validate", "Trigger: no walkable surface (NavSurface) spans the flight from the take-off", 1},
        {"an enemy group met on foot",
         [&](const path& c, const path&) {
             EditLevel(c, L1, [](json& o) { (*proof::FindObject(o, "enemies-1"))["position"][2] = 0; });
         },
         "validate", "(id 'enemies-1'): EnemyGroup: at (0, 6.5, 0), outside the flight from the take-off", 1},
        {"an empty build list",
         [](const path& c, const path&) { std::ofstream(c / "build.json") << R"({"scenes": []})"; },
         "validate", "build.json: field 'scenes': empty", 1},
        {"a build of the persistent scene alone",
         [](const path& c, const path&) {
             std::ofstream(c / "build.json") << R"({"scenes": ["scenes/persistent.json"]})";
         },
         "validate", "build.json: field 'scenes': only the persistent scene", 1},
        {"a template listed as a level",
         [](const path& c, const path&) {
             // The first two entries are valid, so the fault is the third alone, which the message
             // counts from 0 as scenes[2].
             std::ofstream(c / "build.json")
                 << R"({"scenes": ["scenes/persistent.json", "scenes/level1.json", "templates/gate.json"]})";
         },
         "validate", "build.json: field 'scenes[2]': 'templates/gate.json' is a template file, not a scene",
         1},
        {"a scene listed twice",
         [](const path& c, const path&) {
             std::ofstream(c / "build.json")
                 << R"({"scenes": ["scenes/persistent.json", "scenes/level1.json", "scenes/level1.json"]})";
         },
         "validate",
         "build.json: field 'scenes[2]': 'scenes/level1.json' is listed twice (also at scenes[1])", 1},
        {"a FIFO where a scene file goes", [&](const path& c, const path&) { MakeFifo(c / L1); }, "validate",
         "scenes/level1.json: not a regular file (a FIFO, socket or device); refused", 1},
        {"a FIFO where a scene file goes, played", [&](const path& c, const path&) { MakeFifo(c / L1); },
         "play", "skipped: level 1 could not be loaded: ", 8},
        {"a FIFO where a template goes",
         [&](const path& c, const path&) { MakeFifo(c / "templates/gate.json"); }, "validate",
         "templates/gate.json: not a regular file", 1},
        {"a FIFO where the analytics log goes",
         [](const path&, const path& s) { MakeFifo(s / "analytics.jsonl"); }, "play",
         "analytics log not written: ", 0},
        {"a FIFO where the save store goes", [](const path&, const path& s) { MakeFifo(s / "skycrowd.db"); },
         "play", "skycrowd.db is not a regular file); progress will not be saved", 5},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each row damages its own numbered copy, so the shipped content stays as it is and no row
        // sees the fault or the save of another.
        const path content = dir / ("content" + std::to_string(n));
        const path save = dir / ("save" + std::to_string(n++));
        proof::fs::copy(SKYCROWD_CONTENT, content, proof::fs::copy_options::recursive);
        // The save folder has to exist before make runs, because two rows put a FIFO inside it.
        proof::fs::create_directories(save);
        c.make(content, save);
        // Made a std::string so that the comparison below is of text and not of pointers.
        const std::string mode = c.mode;
        const proof::RunResult r = mode == "validate"
                                       ? Run("--validate --quiet --content " + content.string())
                                       : Run("--headless --bot --levels 2 --content " + content.string() +
                                             " --save-dir " + save.string());
        // EXPECT and not ASSERT, so one failing row doesn't hide the rest; what tells which row it
        // was, and the output is cut to 4000 characters to keep the failure readable.
        EXPECT_EQ(r.code, c.status) << c.what << "\n" << r.out.substr(0, 4000);
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.what << "\n" << r.out.substr(0, 4000);
        proof::fs::remove_all(content);
    }
}

// A template that contains itself, and two that contain each other: one line each, worded as a cycle.
TEST_F(Refusal, TemplateCycleIsOneLineNamingItsFiles) {
    struct Case {
        const char* what;
        // The first entry is also the template the levels name, so it decides where the printed
        // cycle starts: a, then b, then a again.
        std::vector<std::pair<const char*, const char*>> templates;  // file, the template its child is
        const char* expected;
    };
    const Case cases[] = {
        {"itself",
         {{"templates/loop.json", "templates/loop.json"}},
         "templates/loop.json: template cycle: templates/loop.json -> templates/loop.json"},
        {"two",
         {{"templates/a.json", "templates/b.json"}, {"templates/b.json", "templates/a.json"}},
         "template cycle: templates/a.json -> templates/b.json -> templates/a.json"},
    };
    for (const Case& c : cases) {
        const path content = CopyContent();
        // Writes for example {"object":{"name":"T","children":[{"template":"templates/b.json"}]}}.
        // json::array is spelled out because the library turns a braced list of key and value
        // pairs into an object.
        for (auto [file, child] : c.templates)
            proof::WriteJson(
                content / file,
                {{"object", {{"name", "T"}, {"children", json::array({{{"template", child}}})}}}});
        // Named by several objects of two levels, as a real mistake would be.
        for (const char* level : {"scenes/level1.json", "scenes/level2.json"})
            EditLevel(content, level, [&](json& o) {
                // Four instances in each of two levels give eight ways into the same cycle,
                // against the single line counted below.
                for (int i = 0; i < 4; ++i)
                    o.push_back({{"template", c.templates[0].first}, {"id", "t" + std::to_string(i)}});
            });
        const proof::RunResult r = Run("--validate --quiet --content " + content.string());
        EXPECT_EQ(r.code, 1) << c.what << "\n" << r.out;
        const auto lines = proof::Lines(r.out);
        const auto cycles = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("cycle") != std::string::npos;
        });
        EXPECT_EQ(cycles, 1) << c.what << "\n" << r.out;
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.what << "\n" << r.out;
        // A message in these other words would slip past the count of lines with "cycle", so its
        // absence is checked separately.
        EXPECT_EQ(r.out.find("contains an instance of itself"), std::string::npos) << r.out;
        proof::fs::remove_all(content);
    }
}

TEST_F(Refusal, ScriptFaults) {
    struct Case {
        const char* what;
        const char* script;  // empty: a FIFO
        const char* extra;   // more options
        // What follows the script's path in the message, starting with the line number where there
        // is one. It is not looked at when status is 0.
        const char* expected;
        int status;
    };
    const Case cases[] = {
        {"a point infinite as a float", R"({ "t": 0.5, "move": [540, 1e39] })", "",
         ":1: \"move\" point [540, 1e+39] is more than a screen away", 2},
        {"a point far off the screen", "# far\n{ \"t\": 0.5, \"down\": [5000, 10] }", "",
         ":2: \"down\" point [5000, 10] is more than a screen away from the 1080 x 1920 screen", 2},
        {"a point just a screen beyond the edge", R"({ "t": 0.5, "up": [-1080, 3840] })", "--max-seconds 1",
         "", 0},
        {"an event after --max-seconds", "{ \"t\": 0.5, \"down\": [1, 1] }\n{ \"t\": 30, \"up\": [1, 1] }",
         "--max-seconds 20", ":2: \"t\" is 30 s, after the end of the run at 20 s (--max-seconds)", 2},
        {"an event at a million seconds", R"({ "t": 1e6, "tap": "ButtonStartGame" })", "",
         ":1: \"t\" is 1e+06 s, after the end of the run at 3600 s (the longest script run)", 2},
        {"a FIFO for a script", "", "", ": not a regular file (a FIFO, socket or device); refused", 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        const path script = dir / ("script" + std::to_string(n++) + ".jsonl");
        // A FIFO has no text to give, so the empty script stands for it; the other scripts are
        // written as regular files with a closing newline.
        if (std::string(c.script).empty())
            MakeFifo(script);
        else
            std::ofstream(script) << c.script << "\n";
        const proof::RunResult r =
            Run("--headless --quiet --content " + std::string(SKYCROWD_CONTENT) + " --save-dir " +
                (dir / "save").string() + " --input " + script.string() + " " + c.extra);
        EXPECT_EQ(r.code, c.status) << c.what << "\n" << r.out;
        // The accepted script has no complaint to look for, and searching for "--input: " with its
        // path would demand one.
        if (c.status != 0) {
            // The path and the expected text are joined before the search, so the line number must
            // come directly after the file name.
            EXPECT_NE(r.out.find("--input: " + script.string() + c.expected), std::string::npos)
                << c.what << "\n"
                << r.out;
        }
    }
}

TEST_F(Refusal, OptionFaults) {
    struct Case {
        const char* args;
        const char* expected;
        int status;
    };
    // 18446744073709551615 is the largest unsigned 64-bit number, so the first two rows sit on
    // either side of the limit. -1 has its own row because C's strtoull accepts a minus sign and
    // wraps it to that same maximum. 1e400 is a well-formed number too large for a double, so it
    // is called out of range, while nan is called not a number. At 4 frames a second, 1 s gives
    // the 4 frames expected.
    const Case cases[] = {
        {"--seed 18446744073709551616",
         "--seed: 18446744073709551616 is out of range: a whole number from 0 to 18446744073709551615", 2},
        {"--seed 18446744073709551615 --max-seconds 0.1", "skycrowd headless run", 0},
        {"--seed -1", "--seed: '-1' is not a whole number from 0 to 18446744073709551615", 2},
        {"--fps 99999999999999999999999",
         "--fps: 99999999999999999999999 is out of range: a whole number from 4 to 1000", 2},
        // Longer frames than the world steps at once (1/4 s) would silently play slower than asked.
        {"--fps 3 --max-seconds 0.1", "--fps: 3 is out of range: a whole number from 4 to 1000", 2},
        {"--fps 1 --max-seconds 0.1", "--fps: 1 is out of range: a whole number from 4 to 1000", 2},
        {"--fps 4 --max-seconds 1", "skycrowd headless run: 4 frames, 1.00 s of game time", 0},
        {"--max-seconds 1e400", "--max-seconds: 1e400 is out of range: a number from 0 to 10000000", 2},
        {"--max-seconds nan", "--max-seconds: 'nan' is not a number from 0 to 10000000", 2},
        {"--levels 3", "--levels requires --bot", 2},
        {"--record out.jsonl", "--record requires --bot", 2},
        {"--bot-merge", "--bot-merge requires --bot", 2},
        {"--input SCRIPT --sweep", "--input excludes --sweep", 2},
        {"--input SCRIPT --validate", "--input excludes --validate", 2},
        {"--window-size 99999999999999999999x5",
         "--window-size: '99999999999999999999x5' is not WxH with sides of 64 to 16384 points", 2},
        {"--bogus", "bogus", 2},
    };
    const path script = dir / "script.jsonl";
    // The script is valid, so the rows that use it can be refused only for the options that stand
    // beside it.
    std::ofstream(script) << R"({ "t": 0.1, "tap": "ButtonStartGame" })"
                          << "\n";
    // A run of 30 digits or more: a number no one can read (the old message printed 309 of them).
    const auto longNumber = [](const std::string& text) {
        // Counts digits in a row and drops to 0 at any other character: "12a345" goes 1, 2, 0, 1,
        // 2, 3. The numbers passed in the table are shorter than 30 digits, so a message may quote
        // them back.
        std::size_t run = 0;
        for (char ch : text)
            if ((run = std::isdigit(static_cast<unsigned char>(ch)) ? run + 1 : 0) >= 30) return true;
        return false;
    };
    for (const Case& c : cases) {
        std::string args = c.args;
        // 6 is the length of "SCRIPT"; the real path is known only at run time, so the table can't
        // hold it.
        if (auto at = args.find("SCRIPT"); at != std::string::npos) args.replace(at, 6, script.string());
        const proof::RunResult r = Run("--headless --quiet --save-dir " + (dir / "save").string() +
                                       " --content " + std::string(SKYCROWD_CONTENT) + " " + args);
        EXPECT_EQ(r.code, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.args << "\n" << r.out;
        EXPECT_FALSE(longNumber(r.out)) << c.args << ": a number no one can read\n" << r.out;
    }
}

// A level that fails to load is not played: no OnLevelLoaded for it, the log names the file and why, and the
// next level of the build is started and played.
TEST_F(Refusal, FailedLevelLoadIsSkippedAndTheNextLevelPlayed) {
    const path content = CopyContent();
    // Opening the stream empties the copied level, and what is written is an array that never
    // closes, so the file exists and can be read but does not parse.
    std::ofstream(content / "scenes/level2.json") << "{ \"objects\": [ ";
    const path trace = dir / "trace.jsonl";
    const proof::RunResult r = Run("--headless --bot --levels 2 --report json --content " + content.string() +
                                   " --save-dir " + (dir / "save").string() + " --trace " + trace.string());
    EXPECT_EQ(r.code, 8) << r.out;
    EXPECT_NE(r.out.find("scenes/level2.json: not valid JSON"), std::string::npos) << r.out;
    const auto report = Report(r.out);
    // Asserted because the next line indexes the array, and reading past the end of a const json
    // array is undefined.
    ASSERT_EQ(report["skipped"].size(), 1u) << r.out;
    // The JSON report counts levels from 0, so scenes/level2.json is level 1 here, while the text
    // line in the first test calls scenes/level1.json level 1.
    EXPECT_EQ(report["skipped"][0]["level"], 1);
    // Two levels are still played with --levels 2, so the skipped one doesn't use up a place: the
    // entries are levels 0 and 2.
    ASSERT_EQ(report["levels"].size(), 2u) << r.out;
    EXPECT_EQ(report["levels"][1]["level"], 2) << "the level after the broken one is played";

    std::vector<json> events;
    std::ifstream in(trace);
    for (std::string l; std::getline(in, l);) events.push_back(json::parse(l));
    // The expected order is start 1, load failed, start 2, loaded. started shows that the broken
    // level was begun before it failed, and the flags split the later events into those before and
    // after the next level's start.
    int started = -1;
    bool failed = false, loadedAfterFailure = false, nextStarted = false;
    for (const json& e : events) {
        if (e["event"] == "OnLevelStart") {
            // This is assigned at each start after the failure, so the last such start decides the
            // result.
            if (failed) nextStarted = e["arg"] == 2;
            if (e["arg"] == 1) started = 1;
        }
        if (e["event"] == "OnLevelLoadFailed") {
            failed = true;
            EXPECT_EQ(started, 1);
            EXPECT_NE(e["arg"]["why"].get<std::string>().find("scenes/level2.json"), std::string::npos);
        }
        // Between the failure and the next start, a loaded event could only belong to the broken
        // level; once level 2 has started, its own loaded event is expected and ignored.
        if (e["event"] == "OnLevelLoaded" && failed && !nextStarted) loadedAfterFailure = true;
    }
    EXPECT_TRUE(failed);
    EXPECT_FALSE(loadedAfterFailure) << "the broken level is never announced as loaded";
    EXPECT_TRUE(nextStarted);
}

// No level of the build loads: the run ends at once with the skipped levels, not at its time limit.
TEST_F(Refusal, NoLevelLoadsEndsTheRunWithEverySkippedLevel) {
    const path content = CopyContent();
    const json build = proof::ReadJson(content / "build.json");
    // Entry 0 is the persistent scene and is left intact, so the game itself still comes up and
    // only the levels fail. The same entry is the 1 taken off the expected count below.
    for (std::size_t i = 1; i < build["scenes"].size(); ++i)
        std::ofstream(content / build["scenes"][i].get<std::string>()) << "[";
    // Neither --levels nor --max-seconds is given, so no limit set here can be what ends the run.
    const proof::RunResult r = Run("--headless --bot --report json --content " + content.string() +
                                   " --save-dir " + (dir / "save").string());
    EXPECT_EQ(r.code, 8) << r.out;
    const auto report = Report(r.out);
    EXPECT_EQ(report["skipped"].size(), build["scenes"].size() - 1) << r.out;
    // The bound is in the seconds the report gives, not in the time the test takes.
    EXPECT_LT(report["seconds"].get<double>(), 600.0) << "ended when nothing more could be tried";
}

}  // namespace
