// The unit template loads with every scene field the unit knows, and a copy of a unit (as cloning makes
// one) carries over its settings and the crowd's values but none of its run-time state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "crowd/Glider.h"
#include "crowd/RegisterCrowdComponents.h"
#include "crowd/Stickman.h"
#include "engine/anim/AnimComponents.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Trail.h"
#include "engine/content/Content.h"
#include "engine/content/Instantiate.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/Physics.h"
#include "engine/scene/World.h"
#include "game/EventManager.h"
#include "level/RegisterLevelComponents.h"

namespace skycrowd::test {
namespace {

constexpr const char* kTemplate = "templates/stickman.json";

// Loads units from the content folder into a bare world, without booting the game. SetUp registers
// the component types and attaches the content; Load then builds a scene holding a single unit.
class UnitTemplateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::RegisterPhysicsComponents();
        engine::RegisterNavComponents();
        engine::RegisterAnimComponents();
        RegisterCrowdComponents();
        RegisterLevelComponents();
        std::string error;
        // If the content cannot be opened, this ends SetUp and gtest skips the test body.
        ASSERT_TRUE(content.Open(SKYCROWD_CONTENT, error)) << error;
        content.Attach(world);
    }
    Stickman* Load() {
        // The braces spell a scene document whose "objects" array has one entry, naming the
        // template and the id "unit".
        const nlohmann::json doc = {{"objects", {{{"template", kTemplate}, {"id", "unit"}}}}};
        engine::Scene* scene = world.scenes().CreateScene("test");
        world.scenes().SetActiveScene(scene);
        std::vector<std::string> errors;
        EXPECT_TRUE(content.LoadSceneJson(*scene, doc, "test.json", errors))
            << ::testing::PrintToString(errors);
        // Returns the first root object that is a unit, or null if there is none, so callers check
        // the result before using it.
        for (engine::GameObject* r : scene->rootObjects())
            if (Stickman* s = r->GetComponent<Stickman>()) return s;
        return nullptr;
    }

    // Members are destroyed in reverse order, so the content goes before the world it is attached
    // to.
    engine::World world;
    engine::Content content;
};

TEST_F(UnitTemplateTest, ValidatesAndWiresTheUnitsParts) {
    std::vector<std::string> faults;
    // Checks the template file by itself, apart from loading it through a scene, and prints the
    // faults if it fails.
    EXPECT_TRUE(engine::ValidateFile(content, kTemplate, faults)) << ::testing::PrintToString(faults);
    Stickman* unit = Load();
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->Agent(), unit->gameObject().GetComponent<engine::NavAgent>());
    EXPECT_NE(unit->Plane(), nullptr);
    EXPECT_TRUE(unit->Animator);
    EXPECT_TRUE(unit->hips);
    EXPECT_FALSE(unit->trails.empty());
    EXPECT_TRUE(unit->IsAlive);
    EXPECT_TRUE(unit->Landed());
}

TEST_F(UnitTemplateTest, ACopyCarriesTheCrowdsValuesButNoRunTimeState) {
    Stickman* unit = Load();
    ASSERT_NE(unit, nullptr);
    unit->MaxAgentSpeed = 7.0f;
    unit->MaxSlowDistance = 9.0f;
    unit->MinSlowDistance = 5.0f;
    unit->DeltaPos = {0, 1.5f, 0};
    unit->landingLenght = 4.0f;
    // These two calls put the original into a started game and into flight, so the copy's fresh
    // state below differs from its source and cannot have been carried over.
    unit->StartGame();
    unit->InitSpawned();
    // This speed lives in the agent and not in the unit, so it shows that the other components are
    // copied with their settings too.
    unit->Agent()->speed = 13.0f;

    Stickman* copy = engine::Instantiate(*unit, {2, 3, 4}, engine::kIdentity);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, unit);
    EXPECT_EQ(copy->transform().position(), engine::Vec3(2, 3, 4));
    EXPECT_FLOAT_EQ(copy->MaxAgentSpeed, 7.0f);
    EXPECT_FLOAT_EQ(copy->MaxSlowDistance, 9.0f);
    EXPECT_FLOAT_EQ(copy->MinSlowDistance, 5.0f);
    EXPECT_EQ(copy->DeltaPos, engine::Vec3(0, 1.5f, 0));
    EXPECT_FLOAT_EQ(copy->landingLenght, 4.0f);
    EXPECT_TRUE(copy->IsAlive);
    EXPECT_FLOAT_EQ(copy->Agent()->speed, 13.0f) << "the agent's settings come along";
    // Run-time state starts fresh.
    EXPECT_FALSE(copy->IsGameStarted());
    EXPECT_TRUE(copy->Landed());
    EXPECT_FALSE(copy->InFight());
    // Its parts are its own.
    EXPECT_NE(copy->Agent(), unit->Agent());
    // The copy's reference must lead to the agent on its own object; one still pointing at the
    // original would steer the wrong unit.
    EXPECT_EQ(copy->Agent(), copy->gameObject().GetComponent<engine::NavAgent>());
    EXPECT_NE(copy->Plane(), unit->Plane());
    // The glider sits on a child object, so the copy must have its own child and not merely a
    // reference to another glider.
    EXPECT_TRUE(copy->Plane()->transform().IsChildOf(copy->transform()));
    EXPECT_NE(copy->Animator.get(), unit->Animator.get());

    world.Destroy(&unit->gameObject());
    world.Destroy(&copy->gameObject());
    // A frame is run before the count is read, so that both destructions have gone through and the
    // handlers are removed.
    world.Step(1.0f / 60.0f);
    EXPECT_EQ(EventManager::HandlerCount(), 0u) << "both removed their subscriptions";
}

}  // namespace
}  // namespace skycrowd::test
