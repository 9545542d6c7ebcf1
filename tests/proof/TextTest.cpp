// Text that is not UTF-8, or that a message cuts short, through the real binary: every JSON text the run
// writes (the report, the trace) stays valid JSON, and a level that cannot load is skipped for the next.
#include <functional>

#include "tests/proof/ProofSupport.h"

namespace {

using nlohmann::json;
using proof::fs::path;

struct Text : proof::TempDirTest {};

// The NavSurface of the first level's ground, where a value of the wrong form is a load error.
void SetGroundField(const path& content, const std::string& field, const json& value) {
    json scene = proof::ReadJson(content / "scenes/level1.json");
    json* ground = proof::FindObject(scene["objects"], "ground");
    ASSERT_NE(ground, nullptr);
    proof::ComponentOf(*ground, "NavSurface")[field] = value;
    proof::WriteJson(content / "scenes/level1.json", scene);
}

// A byte of another encoding inside the first level's first name.
void PutLatin1Byte(const path& content) {
    std::string text = proof::ReadText(content / "scenes/level1.json");
    const std::size_t at = text.find("\"name\": \"");
    ASSERT_NE(at, std::string::npos);
    text.insert(at + 9, "\xE9");
    std::ofstream(content / "scenes/level1.json", std::ios::binary | std::ios::trunc) << text;
}

// Every byte belongs to a whole UTF-8 sequence (a strict dump throws otherwise).
bool ValidUtf8(const std::string& text) {
    try {
        const std::string dumped = json(text).dump();
        return !dumped.empty();
    } catch (const json::type_error&) {
        return false;
    }
}

TEST_F(Text, ReportsAndTracesStayJsonAndTheNextLevelPlays) {
    struct Case {
        const char* what;
        std::function<void(const path& content)> edit;
        std::string saveDir;   // under dir; the default one when empty
        bool skipsFirst;       // the first level cannot load
        const char* expected;  // in the report's text (skipped reason or notSaved)
        bool cutInValidate;    // --validate quotes the value cut short
    };
    const std::string e30 = [] {
        std::string s = "a";
        for (int i = 0; i < 30; ++i) s += "\xC3\xA9";
        return s;
    }();
    const Case cases[] = {
        {"a field \"a\" + \"é\"×30", [&](const path& c) { SetGroundField(c, "maxAgents", e30); }, "", true,
         "field 'maxAgents': expected an integer, got \"a\xC3\xA9", true},
        {"a Latin-1 byte in a scene", PutLatin1Byte, "", true, "not valid JSON", false},
        {"a save path that is not UTF-8", nullptr, "file/\xFF", false, "cannot open the save database",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        proof::fs::remove_all(dir / "content");
        const path content = CopyContent();
        if (c.edit) c.edit(content);
        std::ofstream(dir / "file") << "not a folder";
        const path save = c.saveDir.empty() ? dir / "save" : dir / c.saveDir;
        proof::fs::remove_all(dir / "save");
        const path trace = dir / "trace.jsonl";
        const proof::RunResult r = proof::Skycrowd(
            "--headless --quiet --bot --levels 1 --report json --max-seconds 300 --content '" +
                content.string() + "' --save-dir '" + save.string() + "' --trace '" + trace.string() + "'",
            "2>/dev/null");
        EXPECT_NE(r.code, 134);
        json report;
        ASSERT_NO_THROW(report = json::parse(r.out)) << r.out.substr(0, 300);
        std::string told = report.value("notSaved", "");
        for (const json& s : report.value("skipped", json::array())) told += s.value("why", "") + "\n";
        EXPECT_NE(told.find(c.expected), std::string::npos) << told;
        // The run moved on: the one level it played is the one after a skipped first level.
        ASSERT_EQ(report["levels"].size(), 1u);
        EXPECT_EQ(report["levels"][0]["level"], c.skipsFirst ? 1 : 0);
        EXPECT_TRUE(report["levels"][0]["result"] == "won" || report["levels"][0]["result"] == "lost");
        EXPECT_EQ(r.code, c.skipsFirst ? 8 : 5);
        const std::vector<std::string> lines = proof::Lines(proof::ReadText(trace));
        ASSERT_FALSE(lines.empty());
        bool failedLoad = false;
        for (const std::string& line : lines) {
            json event;
            ASSERT_NO_THROW(event = json::parse(line)) << line;
            failedLoad |= event.value("event", "") == "OnLevelLoadFailed";
        }
        EXPECT_EQ(failedLoad, c.skipsFirst);
        // What --validate prints is cut between characters.
        if (c.skipsFirst) {
            const proof::RunResult v =
                proof::Skycrowd("--validate --quiet --content '" + content.string() + "'");
            EXPECT_EQ(v.code, 1);
            if (c.cutInValidate) {
                EXPECT_NE(v.out.find("..."), std::string::npos) << v.out;
                EXPECT_TRUE(ValidUtf8(v.out)) << v.out;
            }
        }
    }
}

}  // namespace
