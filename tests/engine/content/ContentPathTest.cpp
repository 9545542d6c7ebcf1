// Content paths stay inside the content folder: climbing out, starting at the root, or passing a link that
// leads out is refused by name wherever the content names a file (the build list, a template instance, a
// prefab field); a link that stays inside is followed.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/content/Content.h"
#include "engine/content/ContentPath.h"
#include "engine/core/Log.h"
#include "tests/engine/content/TestComponents.h"

namespace contenttest {
namespace {

namespace fs = std::filesystem;
using engine::Content;

struct ContentPathTest : ::testing::Test {
    void SetUp() override {
        RegisterTestComponents();
        engine::Log::SetStderr(false);
        root = fs::path(outer.path()) / "content";
        outer.Write("content/build.json", R"({"scenes": ["scenes/persistent.json"]})");
        outer.Write("content/scenes/persistent.json", R"({"objects": []})");
        outer.Write("content/templates/plain.json", kPlain);
        outer.Write("outside/plain.json", kPlain);
        outer.Write("outside/sub/plain.json", kPlain);
        fs::create_symlink(fs::path(outer.path()) / "outside/plain.json", root / "templates/out.json");
        fs::create_symlink("plain.json", root / "templates/in.json");
        fs::create_symlink(fs::path(outer.path()) / "outside/sub", root / "linked");
        fs::create_symlink("templates", root / "alias");
    }
    void TearDown() override { engine::Log::SetStderr(true); }

    static constexpr const char* kPlain = R"({ "object": { "name": "Plain" } })";
    TempDir outer;
    fs::path root;
};

TEST_F(ContentPathTest, PathsOutOfTheFolderAreRefusedWherePathsAreNamed) {
    Content content;
    std::string error;
    ASSERT_TRUE(content.Open(root.string(), error)) << error;
    struct Case {
        std::string path;
        bool inside;
        std::string why;  // part of the refusal
    };
    const Case cases[] = {
        {"templates/plain.json", true, ""},
        {"templates/in.json", true, ""},  // a link to a file beside it
        {"alias/plain.json", true, ""},   // through a folder link that stays inside
        {"templates/../templates/plain.json", false, "'..' climbs out"},
        {"../outside/plain.json", false, "lies outside the content folder"},
        {(fs::path(outer.path()) / "outside/plain.json").string(), false, "is an absolute path"},
        {"templates/out.json", false, "leads out of the content folder"},
        {"linked/plain.json", false, "leads out of the content folder"},
        {"", false, "empty path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string full, why;
        EXPECT_EQ(content.Locate(c.path, full, why), c.inside) << why;
        if (c.inside) {
            EXPECT_EQ(fs::path(full), fs::canonical(root / "templates/plain.json"));
        } else {
            EXPECT_NE(why.find("'" + c.path + "'"), std::string::npos) << why;
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        }

        // A template instance and a prefab field naming the path: loaded, or refused naming file, object,
        // key or field and the path.
        for (const bool prefab : {false, true}) {
            engine::World world;
            content.Attach(world);
            const std::string object =
                prefab
                    ? R"({ "id": "a", "name": "A", "components": [ { "type": "Probe", "target": { "prefab": ")" +
                          c.path + R"(" } } ] })"
                    : R"({ "template": ")" + c.path + R"(", "id": "a", "name": "A" })";
            outer.Write("content/scenes/use.json", R"({ "objects": [ )" + object + " ] }");
            std::string loadError;
            engine::Scene* scene = world.scenes().LoadSceneNowFromPath("scenes/use.json", &loadError);
            EXPECT_EQ(scene != nullptr, c.inside) << loadError;
            if (c.inside) continue;
            EXPECT_NE(loadError.find("'" + c.path + "' "), std::string::npos) << loadError;
            const std::string named = prefab ? "scenes/use.json: object 'A' (id 'a'): Probe: field 'target'"
                                             : "scenes/use.json: object 'A' (id 'a'): key 'template'";
            EXPECT_NE(loadError.find(named), std::string::npos) << loadError;
        }
    }
}

TEST_F(ContentPathTest, ABuildListEntryOutOfTheFolderIsRefusedByTheBuildFile) {
    for (const std::string entry : {"../outside/plain.json", "linked/plain.json", "/etc/hostname"}) {
        outer.Write("content/build.json", R"({"scenes": ["scenes/persistent.json", ")" + entry + R"("]})");
        Content content;
        std::string error;
        EXPECT_FALSE(content.Open(root.string(), error)) << entry;
        EXPECT_NE(error.find("build.json: field 'scenes[1]': '" + entry + "'"), std::string::npos) << error;
    }
    // The build list itself, or the layer names, behind a link out of the folder.
    outer.Write("outside/build.json", R"({"scenes": ["scenes/persistent.json"]})");
    for (const std::string own : {"build.json", "layers.json"}) {
        fs::remove(root / own);
        fs::create_symlink(fs::path(outer.path()) / "outside/build.json", root / own);
        Content content;
        std::string error;
        EXPECT_FALSE(content.Open(root.string(), error)) << own;
        EXPECT_NE(error.find(own + ": leads out of the content folder"), std::string::npos) << error;
        fs::remove(root / own);
        outer.Write("content/build.json", R"({"scenes": ["scenes/persistent.json"]})");
    }
}

}  // namespace
}  // namespace contenttest
