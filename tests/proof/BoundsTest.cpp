// What sizes memory or time is bounded where a scene is read, through the real binary: each value below
// once validated clean and then aborted, crashed, took gigabytes or stalled the level until the run's
// limit. Now --validate names the field and exits 1, and a played build skips the level for the next one.
#include "tests/proof/ProofSupport.h"

namespace {

using nlohmann::json;
using proof::fs::path;

struct Bounds : proof::TempDirTest {};

struct Case {
    const char* object;  // id in the first level
    const char* type;    // the component, or "position"
    const char* field;   // the field, or the axis of the position
    json value;
    const char* expected;  // a part of the --validate line
};

void Apply(const path& content, const Case& c) {
    json scene = proof::ReadJson(content / "scenes/level1.json");
    json* object = proof::FindObject(scene["objects"], c.object);
    ASSERT_NE(object, nullptr) << c.object;
    if (std::string(c.type) == "position")
        (*object)["position"][std::stoi(c.field)] = c.value;
    else
        proof::ComponentOf(*object, c.type)[c.field] = c.value;
    proof::WriteJson(content / "scenes/level1.json", scene);
}

TEST_F(Bounds, ValidatorNamesTheFieldAndPlaySkipsTheLevel) {
    const Case cases[] = {
        {"flight", "NavSurface", "maxAgents", 536870912,
         "(id 'flight'): NavSurface: field 'maxAgents': 536870912 is above 2048 agents"},
        {"flight", "NavSurface", "maxAgents", 100000, "field 'maxAgents': 100000 is above 2048 agents"},
        {"crowd", "CrowdHart", "maxStickmansCount", 2147483647,
         "CrowdHart: field 'maxStickmansCount': 2147483647 is above 1000 units"},
        {"ground", "NavSurface", "size", {0, 0}, "NavSurface: field 'size': 0 is below 1 units"},
        {"flight", "NavSurface", "size", {1e30, 1e30}, "NavSurface: field 'size': 1e+30 is above 2000 units"},
        {"ground", "NavSurface", "size", {2000, 1000}, "2000 by 1000 at cellSize 0.3 is 2.22e+07 cells"},
        {"ground", "NavSurface", "cellSize", 0.001, "field 'cellSize': 0.001 is below 0.05 units"},
        {"crowd", "Mover", "SlowSpeed", 1e-30, "Mover: field 'SlowSpeed': 1e-30 is below 2 units/s"},
        {"crowd", "Mover", "FastSpeed", 1e-30, "Mover: field 'FastSpeed': 1e-30 is below 2 units/s"},
        {"crowd", "CrowdHart", "MinimumSpeed", 1e-30, "field 'MinimumSpeed': 1e-30 is below 1 units/s"},
        {"crowd", "CrowdHart", "goToBossfightDuration", 1e6,
         "field 'goToBossfightDuration': 1000000 is above 30 s"},
        {"enemies-1", "SmartEnemyGroup", "StickmansWillCome", 1e6,
         "'StickmansWillCome': 1000000 is above 1000"},
        {"takeoff",
         "BoxCollider",
         "size",
         {0, 0, 0},
         "(id 'takeoff'): BoxCollider: field 'size': 0 is below 0.01 units"},
        {"takeoff",
         "BoxCollider",
         "size",
         {1e30, 1e30, 1e30},
         "BoxCollider: field 'size': 1e+30 is above 2000 units"},
        {"plate-1",
         "MergePlate",
         "posOffset",
         {1e30, 1e30, 1e30},
         "MergePlate: field 'posOffset': 1e+30 is above 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.object) + " " + c.type + "." + c.field + " = " + c.value.dump());
        proof::fs::remove_all(dir / "content");
        proof::fs::remove_all(dir / "save");
        const path content = CopyContent();
        Apply(content, c);
        const proof::RunResult v = proof::Skycrowd("--validate --quiet --content " + content.string());
        EXPECT_EQ(v.code, 1) << v.out;
        EXPECT_NE(v.out.find(c.expected), std::string::npos) << v.out;
        const proof::RunResult r = proof::Skycrowd(
            "--headless --quiet --bot --levels 1 --report json --max-seconds 300 "
            "--content " +
                content.string() + " --save-dir " + (dir / "save").string(),
            "2>/dev/null");
        EXPECT_EQ(r.code, 8) << r.out.substr(0, 2000);
        json report;
        ASSERT_NO_THROW(report = json::parse(r.out)) << r.out.substr(0, 2000);
        ASSERT_EQ(report["skipped"].size(), 1u) << report.dump();
        EXPECT_NE(report["skipped"][0].value("why", "").find(c.expected), std::string::npos) << report.dump();
        ASSERT_EQ(report["levels"].size(), 1u);
        EXPECT_EQ(report["levels"][0]["level"], 1);
    }
}

// The persistent scene's layout: a start button laid out 1e30 points away could never be tapped, and the
// bot's run waited for it until its limit. Now the scene does not load: exit 1, naming the field.
TEST_F(Bounds, APersistentLayoutOutOfRangeStopsTheRunNamingTheField) {
    struct Row {
        const char* object;
        const char* type;
        const char* field;
        json value;
        const char* expected;
    };
    const Row rows[] = {
        {"start",
         "RectTransform",
         "anchoredPosition",
         {1e30, 1e30},
         "(id 'start'): RectTransform: field 'anchoredPosition': 1e+30 is above 100000 points"},
        {"start-panel", "RectTransform", "anchorMin", {1e30, 1e30}, "field 'anchorMin': 1e+30 is above 10"},
        {"canvas",
         "Canvas",
         "referenceResolution",
         {0, 0},
         "field 'referenceResolution': 0 is below 1 points"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.object) + " " + row.field);
        proof::fs::remove_all(dir / "content");
        proof::fs::remove_all(dir / "save");
        const path content = CopyContent();
        json scene = proof::ReadJson(content / "scenes/persistent.json");
        json* object = proof::FindObject(scene["objects"], row.object);
        ASSERT_NE(object, nullptr);
        proof::ComponentOf(*object, row.type)[row.field] = row.value;
        proof::WriteJson(content / "scenes/persistent.json", scene);
        const proof::RunResult v = proof::Skycrowd("--validate --quiet --content " + content.string());
        EXPECT_EQ(v.code, 1) << v.out;
        EXPECT_NE(v.out.find(row.expected), std::string::npos) << v.out;
        const proof::RunResult r =
            proof::Skycrowd("--headless --quiet --bot --levels 1 --max-seconds 300 --content " +
                            content.string() + " --save-dir " + (dir / "save").string());
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_NE(r.out.find(row.expected), std::string::npos) << r.out;
    }
}

// Where a unit bought on a plate walks to the crowd: a plate off the crowd's surface held the start for
// good. A validator rule (a place, not a field), so the played build is not asked.
TEST_F(Bounds, APlateOffTheCrowdsSurfaceIsRefused) {
    struct Row {
        double x;
        bool refused;
    };
    for (const Row& row : {Row{6.5, false}, Row{7.5, true}, Row{9000, true}}) {
        SCOPED_TRACE(row.x);
        proof::fs::remove_all(dir / "content");
        const path content = CopyContent();
        Apply(content, {"plate-1", "position", "0", row.x, ""});
        const proof::RunResult v = proof::Skycrowd("--validate --quiet --content " + content.string());
        EXPECT_EQ(v.code, row.refused ? 1 : 0) << v.out;
        if (row.refused) {
            EXPECT_NE(v.out.find("(id 'plate-1'): MergePlate: at ("), std::string::npos) << v.out;
        }
        EXPECT_EQ(
            v.out.find("lies over no walkable surface (NavSurface) that the crowd starts on; its units never "
                       "reach the crowd") != std::string::npos,
            row.refused)
            << v.out;
    }
}

}  // namespace
