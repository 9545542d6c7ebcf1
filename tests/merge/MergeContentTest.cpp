// The merge data asset and the unit templates per merge level: loaded through the game controller's
// field, grown and coloured per level, wired to their own Stickman, and played on the board.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "crowd/RegisterCrowdComponents.h"
#include "crowd/Stickman.h"
#include "engine/anim/AnimComponents.h"
#include "engine/anim/Renderer.h"
#include "engine/content/Content.h"
#include "engine/content/Instantiate.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/Physics.h"
#include "engine/scene/World.h"
#include "engine/ui/UiComponents.h"
#include "game/GameC.h"
#include "game/RegisterGameComponents.h"
#include "merge/MergeData.h"
#include "merge/MergeManager.h"
#include "merge/RegisterMergeComponents.h"
#include "merge/StickmanMergeController.h"
#include "tests/merge/MergeFixture.h"

namespace skycrowd::test {
namespace {

using engine::Vec3;

// Checks the merge data first as loaded data and then in play. The first test needs no running
// game: it validates the files, loads a one-object scene whose GameC refers to the asset, and
// compares the levels with each other and with their templates. The second boots the fixture's
// game, puts the real asset in GameC's field before the first frame and merges two units on the
// board. Both read a unit's colour through BodyColor.
constexpr const char* kData = "data/merge-data.json";

engine::Color BodyColor(const StickmanMergeController& unit) {
    engine::Transform* body = unit.transform().Find("Body");
    engine::Renderer* r = body ? body->gameObject().GetComponent<engine::Renderer>() : nullptr;
    // A missing Body or Renderer gives -1 in place of a null dereference. Two units broken this
    // way have equal colours and so fail the check that all levels differ.
    return r ? r->color : engine::Color(-1.0f);
}

TEST(MergeContent, TheGameControllerNamesTheDataAssetWhoseLevelsGrowAndChangeColour) {
    // This test has no fixture to boot the game, so the component types are registered by hand
    // before any content that names them is loaded.
    engine::RegisterPhysicsComponents();
    engine::RegisterNavComponents();
    engine::RegisterAnimComponents();
    engine::RegisterUiComponents();  // the worth badge over a merged unit
    RegisterGameComponents();
    RegisterCrowdComponents();
    RegisterMergeComponents();
    engine::Content content;
    std::string error;
    ASSERT_TRUE(content.Open(SKYCROWD_CONTENT, error)) << error;

    std::vector<std::string> files{kData};
    for (int k = 0; k < 5; ++k) files.push_back("templates/unit" + std::to_string(k) + ".json");
    for (const std::string& file : files) {
        std::vector<std::string> faults;
        EXPECT_TRUE(engine::ValidateFile(content, file, faults)) << file;
        for (const auto& f : faults) ADD_FAILURE() << f;
    }

    // Declared after the content, so it is destroyed first: the world never outlives the content
    // attached to it.
    engine::World world;
    content.Attach(world);
    // The smallest scene that exercises the reference: one object whose GameC field names the
    // asset by file and component type. The world is never stepped, so the checks below see the
    // wiring that loading alone produced.
    const nlohmann::json doc = {
        {"objects",
         {{{"id", "game"},
           {"components",
            {{{"type", "GameC"}, {"MergeData", {{"prefab", kData}, {"component", "MergeData"}}}}}}}}}};
    engine::Scene* scene = world.scenes().CreateScene("test");
    world.scenes().SetActiveScene(scene);
    std::vector<std::string> errors;
    ASSERT_TRUE(content.LoadSceneJson(*scene, doc, "test.json", errors)) << ::testing::PrintToString(errors);
    GameC* game = scene->rootObjects().front()->GetComponent<GameC>();
    ASSERT_NE(game, nullptr);
    MergeData* data = game->MergeData.get();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->Levels.size(), 5u);
    EXPECT_EQ(data->HighestLevel(), 4);

    std::vector<engine::Color> colors;
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        StickmanMergeController* level = data->Level(k);
        ASSERT_NE(level, nullptr);
        // Compares addresses, not values: the level entry must be the very object that Prefab
        // returns for that path, not a second copy of the template.
        EXPECT_EQ(&level->gameObject(),
                  content.Prefab(world, "templates/unit" + std::to_string(k) + ".json"));
        EXPECT_EQ(level->Index, k);
        // Each level adds 0.15 to the scale, from 1.0 at level 0 to 1.6 at level 4. The next check
        // requires the same scale on all three axes.
        EXPECT_NEAR(level->transform().localScale().x, 1.0f + 0.15f * float(k), 1e-5f);
        EXPECT_EQ(level->transform().localScale(), Vec3(level->transform().localScale().x));
        ASSERT_TRUE(level->stickman);
        EXPECT_EQ(&level->stickman->gameObject(), &level->gameObject());
        const engine::Color c = BodyColor(*level);
        // Comparing with each earlier colour covers every pair of levels, not just neighbours.
        for (const engine::Color& other : colors) EXPECT_NE(c, other);
        colors.push_back(c);
    }
    // A copy gets its own Stickman, not the template's.
    StickmanMergeController* copy = engine::Instantiate(*data->Level(2));
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->stickman);
    EXPECT_EQ(&copy->stickman->gameObject(), &copy->gameObject());
    EXPECT_EQ(BodyColor(*copy), colors[2]);
}

class MergeContentBoard : public MergeFixture {};

TEST_F(MergeContentBoard, RealUnitTemplatesMergeIntoTheNextLevel) {
    engine::Content content;
    std::string error;
    ASSERT_TRUE(content.Open(SKYCROWD_CONTENT, error)) << error;
    coins = 100;
    BootGame();
    engine::GameObject* asset = content.Prefab(*world, kData, &error);
    ASSERT_NE(asset, nullptr) << error;
    MergeData* data = asset->GetComponent<MergeData>();
    // BootGame does not step, so the data is replaced before the board's first frame. Setting it
    // after PlayLoadedLevel would be too late for the units already placed.
    GameC::Instance()->MergeData = data;
    PlayLoadedLevel();

    ASSERT_NE(UnitOn(0), nullptr);
    // The game starts with one level 0 unit on plate 0 and the purchase lands on plate 1. Dragging
    // 1 onto 0 should leave a single level 1 unit on plate 0 and empty plate 1.
    Board().BuyUnit();
    DragToPlate(1, 0);
    Settle();
    StickmanMergeController* merged = UnitOn(0);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->Index, 1);
    EXPECT_EQ(merged->transform().localScale(), data->Level(1)->transform().localScale());
    EXPECT_EQ(BodyColor(*merged), BodyColor(*data->Level(1)));
    EXPECT_EQ(UnitOn(1), nullptr);
    const auto units = Board().GetUnits();
    ASSERT_EQ(units.size(), 1u);
    // Guards against a unit list that still holds one of the merged pair, or a Stickman belonging
    // to the template.
    EXPECT_EQ(units[0], merged->stickman);
    // The content is a local and is gone before the fixture's TearDown runs, so the game is shut
    // down here while the content still exists.
    Shutdown();
}

}  // namespace
}  // namespace skycrowd::test
