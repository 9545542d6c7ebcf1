// `skycrowd --validate` on the shipped content and on a copy broken on purpose, through the real binary.
#include <algorithm>
#include <functional>

#include "tests/proof/ProofSupport.h"

namespace {

using nlohmann::json;
using proof::fs::path;

// Damages JSON content on disk, runs the game binary on it with --validate and reads the exit code
// and the printed lines back. The shipped content must give exit code 0 and one line. The other
// two tests edit a private copy: one plants many field and scene faults and matches each against
// the output of a single run, the other damages whole files. Every edit has to be written to disk
// before the run, because the binary is a separate process that sees only the files.
struct Validate : proof::TempDirTest {};

TEST_F(Validate, ShippedContentIsSound) {
    proof::RunResult r = proof::Skycrowd("--validate --content " + std::string(SKYCROWD_CONTENT));
    EXPECT_EQ(r.code, 0) << r.out;
    // Only the summary line; no fault.
    EXPECT_EQ(proof::Lines(r.out).size(), 1u) << r.out;
    EXPECT_NE(r.out.find("0 fault(s)"), std::string::npos) << r.out;
}

// A board of 9 plates standing in for the level's own, with two faults: a plate off the mask and a plate
// without a collider. The plates keep the shipped ids so that whatever names them still resolves.
json HandmadeBoard() {
    // The board keeps two parallel lists: references to the plates by id for the manager, and the
    // plate objects themselves as children. Both are filled in the same order, so plate i sits at
    // index i - 1, and the expected messages rely on that.
    json plates = json::array();
    json children = json::array();
    for (int i = 1; i <= 9; ++i) {
        const std::string id = "plate-" + std::to_string(i);
        plates.push_back({{"ref", id}});
        // json::array is spelled out because nlohmann guesses between an array and an object when
        // it is given bare braces.
        json components = json::array({{{"type", "MergePlate"}}});
        // Plate 9 is left without its collider and is reported as plates[8]. Plate 5 gets the
        // layer Default below and is reported as plates[4]. Two different plates keep the two
        // faults on separate lines.
        if (i != 9) components.push_back({{"type", "BoxCollider"}});
        children.push_back({{"id", id},
                            {"name", "Plate " + std::to_string(i)},
                            {"layer", i == 5 ? "Default" : "MergePlate"},
                            {"position", {i % 3, 0, i / 3}},
                            {"components", components}});
    }
    return {{"id", "board"},
            {"name", "Board"},
            {"components", json::array({{{"type", "MergeManager"},
                                         {"mergePlateLayerMask", json::array({"MergePlate"})},
                                         {"plates", plates}}})},
            {"children", children}};
}

TEST_F(Validate, BrokenCopyNamesEveryFault) {
    const path content = CopyContent();

    // level1: faults in field values, found by the loader and by the components' hooks.
    json level1 = proof::ReadJson(content / "scenes/level1.json");
    // This is a reference, so the edits below land in level1 itself. The pointers from FindObject
    // stay usable because nothing is added to or removed from this list, only inside its objects.
    json& objects1 = level1["objects"];
    json* crowd = proof::FindObject(objects1, "crowd");
    ASSERT_TRUE(crowd);
    json& mover = proof::ComponentOf(*crowd, "Mover");
    // The band is turned upside down: 3 is not above 5, and the message expected below quotes both
    // numbers.
    mover["MinY"] = 5;
    mover["MaxY"] = 3;
    mover["bogus"] = 1;
    json& hart = proof::ComponentOf(*crowd, "CrowdHart");
    hart["maxStickmansCount"] = "many";
    // No object has this id, so the reference has the right shape but leads nowhere.
    hart["mergeManager"] = {{"ref", "nowhere"}};
    json* camGame = proof::FindObject(objects1, "cam-game");
    ASSERT_TRUE(camGame);
    auto& camComponents = (*camGame)["components"];
    // remove_if only moves the kept components to the front, and erase then cuts off the tail. A
    // component without a type reads as an empty string and is kept.
    camComponents.erase(std::remove_if(camComponents.begin(), camComponents.end(),
                                       [](const json& c) { return c.value("type", "") == "CameraFollow"; }),
                        camComponents.end());
    json* gate1a = proof::FindObject(objects1, "gate-1a");
    json* gate1b = proof::FindObject(objects1, "gate-1b");
    ASSERT_TRUE(gate1a && gate1b);
    // Each gate gets one fault, so neither can hide the other. The expected lines tell the gates
    // apart by id, not by name.
    proof::ComponentOf(*gate1a, "MultiplierGate")["multiplier"] = 0;
    proof::ComponentOf(*gate1b, "BoxCollider")["isTrigger"] = false;
    json* boss = proof::FindObject(objects1, "boss");
    ASSERT_TRUE(boss);
    // Zero is the boundary case: the value must be strictly above 0.
    proof::ComponentOf(*boss, "Boss")["takeTamagePerSecond"] = 0;
    json* group = proof::FindObject(objects1, "enemies-1");
    ASSERT_TRUE(group);
    auto& groupComponents = (*group)["components"];
    // The EnemyGroup component stays on the object, so what gets reported is that group lacking a
    // SmartEnemyGroup that names it.
    groupComponents.erase(
        std::remove_if(groupComponents.begin(), groupComponents.end(),
                       [](const json& c) { return c.value("type", "") == "SmartEnemyGroup"; }),
        groupComponents.end());
    proof::WriteJson(content / "scenes/level1.json", level1);

    // level2: a rig of one camera, and a level without its crowd, boss and board.
    json level2 = proof::ReadJson(content / "scenes/level2.json");
    json* rig = proof::FindObject(level2["objects"], "camera-rig");
    ASSERT_TRUE(rig);
    proof::ComponentOf(*rig, "VirtualCameraController")["cameras"] = json::array({{{"ref", "cam-start"}}});
    // With the whole object gone there is nothing to attach the fault to, so these three are
    // expected against the scene itself.
    for (const char* id : {"crowd", "boss", "board"}) {
        auto& list = level2["objects"];
        list.erase(
            std::remove_if(list.begin(), list.end(), [&](const json& o) { return o.value("id", "") == id; }),
            list.end());
    }
    proof::WriteJson(content / "scenes/level2.json", level2);

    // level3: a board with faulty plates.
    json level3 = proof::ReadJson(content / "scenes/level3.json");
    auto& objects3 = level3["objects"];
    objects3.erase(std::remove_if(objects3.begin(), objects3.end(),
                                  [](const json& o) { return o.value("id", "") == "board"; }),
                   objects3.end());
    objects3.push_back(HandmadeBoard());
    // Looked up only after the erase and the push_back, since either can move the elements of the
    // list and leave an earlier pointer dangling.
    json* flight = proof::FindObject(objects3, "flight");
    ASSERT_TRUE(flight);
    // Room for 8 agents is too little for a crowd of 40, the figure that the expected message
    // quotes.
    proof::ComponentOf(*flight, "NavSurface")["maxAgents"] = 8;
    proof::WriteJson(content / "scenes/level3.json", level3);

    // The merge data asset with no unit template, written in full so the test needs no shipped copy.
    proof::WriteJson(
        content / "data/merge-data.json",
        {{"object", {{"name", "MergeData"}, {"components", json::array({{{"type", "MergeData"}}})}}}});
    json persistent = proof::ReadJson(content / "scenes/persistent.json");
    // The scene is searched as plain text, so a mention at any depth counts.
    if (persistent.dump().find("data/merge-data.json") == std::string::npos) {
        // Not named by the shipped content (yet): name it from the game controller.
        json* first = &persistent["objects"][0];
        // value() hands back a copy of the components, so the loop remembers the object o rather
        // than the component c, and ComponentOf fetches the real one afterwards. If several
        // objects carry a GameC, the last one is used.
        for (auto& o : persistent["objects"])
            for (auto& c : o.value("components", json::array()))
                if (c.value("type", "") == "GameC") first = &o;
        proof::ComponentOf(*first, "GameC")["MergeData"] = {{"prefab", "data/merge-data.json"},
                                                            {"component", "MergeData"}};
        proof::WriteJson(content / "scenes/persistent.json", persistent);
    }

    // One run covers all the edits above, so no fault may stop the validator from reaching the
    // others.
    proof::RunResult r = proof::Skycrowd("--validate --quiet --content " + content.string());
    EXPECT_EQ(r.code, 1) << r.out;
    const std::vector<std::string> lines = proof::Lines(r.out);

    struct Expected {
        const char* what;
        std::vector<const char*> parts;  // all in one line, in this order
    };
    // Text that may vary is left out between the parts. The surface row, for example, skips the
    // total between "the level can put" and "(a crowd of 40, ". Indices in field names count from
    // 0.
    const Expected expected[] = {
        {"unknown field", {"scenes/level1.json: object 'Crowd'", "Mover", "'bogus'"}},
        {"wrong type", {"scenes/level1.json: object 'Crowd'", "CrowdHart", "'maxStickmansCount'"}},
        {"dangling reference",
         {"scenes/level1.json: object 'Crowd'", "CrowdHart", "'mergeManager'", "nowhere"}},
        {"mover band",
         {"scenes/level1.json: object 'Crowd'", "Mover: field 'MaxY': 3 is not above MinY (5)"}},
        {"camera without follow",
         {"scenes/level1.json: object 'CameraRig'",
          "VirtualCameraController: field 'cameras[1]': camera 'GameCamera' has no CameraFollow"}},
        {"rig of one camera",
         {"scenes/level2.json: object 'CameraRig'",
          "VirtualCameraController: field 'cameras': needs at least 2 cameras"}},
        {"gate multiplier",
         {"scenes/level1.json: object '",
          "(id 'gate-1a'): MultiplierGate: field 'multiplier': 0 is below 1"}},
        {"gate without trigger",
         {"scenes/level1.json: object '", "(id 'gate-1b'): MultiplierGate: its collider",
          "is not a trigger"}},
        {"boss damage steps",
         {"scenes/level1.json: object 'Boss'", "Boss: field 'takeTamagePerSecond': 0 is not above 0"}},
        {"unsized enemy group",
         {"scenes/level1.json: object '",
          "(id 'enemies-1'): EnemyGroup: no SmartEnemyGroup names this group"}},
        {"level without crowd", {"scenes/level2.json: scene: CrowdHart: missing"}},
        {"level without boss", {"scenes/level2.json: scene: Boss: missing"}},
        {"level without board", {"scenes/level2.json: scene: MergeManager: missing"}},
        {"plate off the mask",
         {"scenes/level3.json: object 'Board'",
          "MergeManager: field 'plates[4]': plate 'Plate 5' is on layer 0, outside mergePlateLayerMask"}},
        {"plate without collider",
         {"scenes/level3.json: object 'Board'",
          "MergeManager: field 'plates[8]': plate 'Plate 9' has no collider"}},
        {"surface too small for the level",
         {"scenes/level3.json: object 'FlightSurface'",
          "NavSurface: field 'maxAgents': 8 agents; the level can put", "(a crowd of 40, "}},
        {"empty merge data",
         {"data/merge-data.json: object 'MergeData'", "MergeData: field 'Levels': empty"}},
    };
    for (const Expected& e : expected) {
        const bool found = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            // The search position moves past each part found. "scenes/level1.json: object 'Crowd'"
            // is 34 characters long, so when it opens the line the next part, "Mover", must start
            // at 34 or later.
            std::size_t at = 0;
            for (const char* part : e.parts) {
                at = line.find(part, at);
                // Must return before the addition below, because npos plus a length would wrap
                // round to a small, valid-looking position.
                if (at == std::string::npos) return false;
                at += std::string_view(part).size();
            }
            return true;
        });
        // EXPECT rather than ASSERT, so one run lists every fault that went unreported.
        EXPECT_TRUE(found) << e.what << " is not reported; output:\n" << r.out;
    }
    // Every line names a file of the content; the untouched gate template stays quiet on its own.
    for (const std::string& line : lines) {
        // rfind with position 0 can match only at the very start, which makes it a prefix test.
        EXPECT_TRUE(line.rfind("scenes/", 0) == 0 || line.rfind("data/", 0) == 0 ||
                    line.rfind("templates/", 0) == 0 || line.rfind(content.string(), 0) == 0)
            << line;
        EXPECT_NE(line.rfind("templates/gate.json", 0), 0u) << line;
    }
}

// The rules of a level's course: one level broken each way, and a boss whose fight lasts exactly 12 s that
// passes.
TEST_F(Validate, ALevelsCourseKeepsTheFirstChoiceFirstTheBossFightShortAndTheFullCrowdLast) {
    const path content = CopyContent();
    auto edit = [&](int level, auto change) {
        const path file = content / ("scenes/level" + std::to_string(level) + ".json");
        json scene = proof::ReadJson(file);
        change(scene["objects"]);
        proof::WriteJson(file, scene);
    };
    auto boss = [](json& objects) -> json& {
        return proof::ComponentOf(*proof::FindObject(objects, "boss"), "Boss");
    };
    // Level 1: the first group moved before the first row (z 30), just after the take-off.
    edit(1, [](json& objects) { (*proof::FindObject(objects, "enemies-1"))["position"][2] = 20; });
    // Level 2: a boss of 39 health losing 3 a second: 13 s.
    edit(2, [&](json& objects) { boss(objects)["startHP"] = 39; });
    // Level 3: 36 health at 3 a second is 12 s, the longest fight allowed.
    edit(3, [&](json& objects) { boss(objects)["startHP"] = 36; });
    // Level 5: a boss that loses no health: a fight without end.
    edit(5, [&](json& objects) { boss(objects)["damagePerSecond"] = 0; });
    // Level 4: a first row of x5 fills a full board's crowd at once.
    edit(4, [](json& objects) {
        proof::ComponentOf(*proof::FindObject(objects, "gate-1b"), "MultiplierGate")["multiplier"] = 5;
    });

    proof::RunResult r = proof::Skycrowd("--validate --quiet --content " + content.string());
    EXPECT_EQ(r.code, 1) << r.out;
    const std::vector<std::string> lines = proof::Lines(r.out);
    struct Expected {
        const char* what;
        std::vector<std::string> parts;  // all in one line
    } expected[] = {
        {"a group before the first row",
         {"scenes/level1.json: object 'Enemy group 1' (id 'enemies-1'): EnemyGroup: at z 20",
          "before the first row of gates (z 30)"}},
        {"a boss fight over 12 s",
         {"scenes/level2.json: object 'Boss' (id 'boss'): Boss: the fight lasts 13 s"}},
        {"a boss fight without end",
         {"scenes/level5.json: object 'Boss' (id 'boss'): Boss: the fight never ends (health "}},
        {"the crowd full before the last row",
         {"scenes/level4.json: scene: MultiplierGate: a crowd of 9 taking the best gates reaches its maximum "
          "(40) at "
          "row 1 of "}},
    };
    for (const Expected& e : expected) {
        const bool found = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return std::all_of(e.parts.begin(), e.parts.end(),
                               [&](const std::string& p) { return line.find(p) != std::string::npos; });
        });
        EXPECT_TRUE(found) << e.what << " is not reported; output:\n" << r.out;
    }
    EXPECT_EQ(lines.size(), std::size(expected)) << "only these faults; output:\n" << r.out;
    for (const std::string& line : lines) EXPECT_EQ(line.find("level3.json"), std::string::npos) << line;
}

// Every height of the crowd's band leads through one gate of each row, at every moment of a moving row's
// swing, and the gates of a row name each other (collecting one closes the rest). Each broken row is told
// once, on its first gate, with the heights that reach no gate.
TEST_F(Validate, EveryRowOfGatesSpansTheCrowdsBand) {
    const path content = CopyContent();
    struct Break {
        const char* level;
        const char* gate;
        std::function<void(json& gate)> change;
        std::vector<const char*> parts;  // all in one line, in this order
    };
    const Break breaks[] = {
        // A still row: the low gate lowered by 2 opens a gap under the high one.
        {"scenes/level4.json",
         "gate-1a",
         [](json& g) { g["position"][1] = g["position"][1].get<double>() - 2; },
         {"scenes/level4.json: object 'Gate 1A x1' (id 'gate-1a'): MultiplierGate: field 'rowGates': "
          "heights 5.252 to 7.25 of the crowd's band (0.5 to 14, Mover on 'Crowd') lead through no gate"}},
        // A moving row whose gates no longer swing together: only what each spans all the time counts.
        {"scenes/level4.json",
         "gate-2b",
         [](json& g) { proof::ComponentOf(g, "GateMover")["deltaYPos"] = 4; },
         {"(id 'gate-2a'): MultiplierGate: field 'rowGates': heights 6.252 to 10.25 of the crowd's band"}},
        // A gate that forgets its partner: collecting the partner would leave it open.
        {"scenes/level4.json",
         "gate-3b",
         [](json& g) { proof::ComponentOf(g, "MultiplierGate")["rowGates"] = json::array(); },
         {"(id 'gate-3a'): MultiplierGate: field 'rowGates': gate 'Gate 3B x3' does not name this one"}},
        // Two gates side by side that know nothing of each other: a crowd across both takes both.
        {"scenes/level5.json",
         "gate-1a",
         [](json& g) { proof::ComponentOf(g, "MultiplierGate")["rowGates"] = json::array(); },
         {}},
        {"scenes/level5.json",
         "gate-1b",
         [](json& g) { proof::ComponentOf(g, "MultiplierGate")["rowGates"] = json::array(); },
         {"(id 'gate-1a'): MultiplierGate: field 'rowGates': gate 'Gate 1B x2' stands in the same row (z "
          "30)"}},
        // The top gate of a moving row at its template's size: the top of the band reaches nothing.
        {"scenes/level2.json",
         "gate-2b",
         [](json& g) {
             g["scale"] = json::array({1, 1, 1});
         },
         {"(id 'gate-2a'): MultiplierGate: field 'rowGates': heights 10.25 to 14 of the crowd's band"}},
    };
    for (const Break& b : breaks) {
        json level = proof::ReadJson(content / b.level);
        json* gate = proof::FindObject(level["objects"], b.gate);
        ASSERT_TRUE(gate) << b.level << " " << b.gate;
        b.change(*gate);
        proof::WriteJson(content / b.level, level);
    }
    proof::RunResult r = proof::Skycrowd("--validate --quiet --content " + content.string());
    EXPECT_EQ(r.code, 1) << r.out;
    const std::vector<std::string> lines = proof::Lines(r.out);
    std::size_t told = 0;
    for (const Break& b : breaks) {
        if (b.parts.empty()) continue;
        ++told;
        const bool found = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            std::size_t at = 0;
            for (const char* part : b.parts) {
                at = line.find(part, at);
                if (at == std::string::npos) return false;
                at += std::string_view(part).size();
            }
            return true;
        });
        EXPECT_TRUE(found) << b.gate << " in " << b.level << " is not reported; output:\n" << r.out;
    }
    // Nothing else: the rows left alone and the other gates of a broken row stay quiet.
    EXPECT_EQ(lines.size(), told) << r.out;
}

TEST_F(Validate, UnreadableBuildListAndFilesAreFaults) {
    const path content = CopyContent();
    // The stream is a temporary that closes at the end of the statement, so the cut-off JSON is on
    // disk before the binary starts.
    std::ofstream(content / "scenes/level2.json") << "{ \"objects\": [ ";
    // The build list still names this scene, so its absence has to be reported.
    proof::fs::remove(content / "scenes/level3.json");
    proof::RunResult r = proof::Skycrowd("--validate --quiet --content " + content.string());
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("level2.json"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("level3.json"), std::string::npos) << r.out;

    // This parses as JSON but has a number where the list of scenes belongs. The two scene files
    // are still damaged, so the mention of build.json, not the exit code, ties the fault to this
    // file.
    std::ofstream(content / "build.json") << "{ \"scenes\": 3 }";
    r = proof::Skycrowd("--validate --quiet --content " + content.string());
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("build.json"), std::string::npos) << r.out;
}

}  // namespace
