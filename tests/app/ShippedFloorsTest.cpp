// The shipped levels' floors as drawn: through their own Floor component, at their colliders' size.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "app/Game.h"
#include "engine/anim/Renderer.h"
#include "engine/content/Content.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Drawables.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/ValidationReport.h"
#include "engine/scene/World.h"
#include "level/Floor.h"

namespace skycrowd {
namespace {

// Every shipped level's floors (run-up, start pad, arena, the board's plates) draw at the size they are
// walked at and catch the figures' shadows, through their own Floor component.
TEST(ShippedFloors, ShippedFloorsDrawAtTheirCollidersSizeAndCatchShadows) {
    app::RegisterAllComponents();
    engine::World world;
    engine::Content content;
    std::string error;
    ASSERT_TRUE(content.Open(SKYCROWD_CONTENT, error)) << error;
    content.Attach(world);
    const nlohmann::json build =
        nlohmann::json::parse(std::ifstream(std::string(SKYCROWD_CONTENT) + "/build.json"));
    // The loop starts at entry 1, so a list of one scene or none would check nothing and still
    // pass; this stops the test first.
    ASSERT_GT(build["scenes"].size(), 1u);
    for (std::size_t i = 1; i < build["scenes"].size(); ++i) {
        const std::string path = build["scenes"][i].get<std::string>();
        engine::Scene& scene = *world.scenes().CreateScene("shipped-" + std::to_string(i));
        ASSERT_TRUE(content.LoadScene(scene, path, error)) << error;
        int floors = 0;
        for (engine::GameObject* go : scene.rootObjects()) {
            const auto* r = go->GetComponent<engine::Renderer>();
            // Floors are picked by mesh name, not by their Floor component, so one that lacks the
            // component is still found and fails below. Only root objects are looked at.
            if (!r || (r->mesh != "ground" && r->mesh != "arena" && r->mesh != "startArea")) continue;
            ++floors;
            // An ASSERT here leaves the whole test, so the levels after a failing one are not
            // looked at.
            ASSERT_NE(go->GetComponent<Floor>(), nullptr) << path << ": " << go->name();
            const engine::Drawable* d = engine::Drawables::Of(world).Find(r->drawable());
            ASSERT_NE(d, nullptr) << path << ": " << go->name();
            EXPECT_TRUE(d->floor) << path << ": " << go->name();
            // A floor with no box collider is not measured, only checked for its component and
            // shadow flag.
            if (const auto* box = go->GetComponent<engine::BoxCollider>()) {
                // The mesh's top face (y 0) on the collider's top, its unit size scaled to the box.
                const engine::Vec3 top = box->center + engine::Vec3(0, box->size.y * 0.5f, 0);
                // Column 3 of the matrix is its translation. A box with centre (0, -0.5, 10) and
                // size (8, 1, 20) needs (0, 0, 10) here and the diagonal (8, 1, 20) below; both
                // comparisons are exact.
                EXPECT_EQ(engine::Vec3(d->local[3]), top) << path << ": " << go->name();
                EXPECT_EQ((engine::Vec3{d->local[0][0], d->local[1][1], d->local[2][2]}), box->size)
                    << path << ": " << go->name();
            }
        }
        EXPECT_EQ(floors, 3) << path << ": run-up, start pad and arena";
        int plates = 0;
        world.ForEachObject([&](engine::GameObject& go) {
            const auto* r = go.GetComponent<engine::Renderer>();
            // The walk covers the whole world at any depth, so objects of other scenes are
            // filtered out before counting.
            if (go.scene() != &scene || !r || r->mesh != "plate") return;
            ++plates;
            const auto* box = go.GetComponent<engine::BoxCollider>();
            // Inside the lambda a failed ASSERT ends only this object's visit; the remaining
            // plates are still checked.
            ASSERT_NE(box, nullptr) << path << ": " << go.name();
            EXPECT_NE(go.GetComponent<Floor>(), nullptr) << path << ": " << go.name();
            // Unlike the floors above, no half height is added: centre y 0.1 with size y 0.2 must
            // give 0.1, not 0.2.
            EXPECT_TRUE(r->local() == glm::scale(glm::translate(engine::Mat4(1.0f), box->center), box->size))
                << path << ": " << go.name() << ": a tile is centred on its box";
        });
        EXPECT_EQ(plates, 9) << path;
        // Neither the scene nor its objects may be used from here on; the two steps run before the
        // next level is loaded.
        world.scenes().UnloadSceneAsync(&scene);
        world.Step(1.0f / 60.0f);
        world.Step(1.0f / 60.0f);
    }
}

TEST(ShippedFloors, AFloorWithoutARendererIsADesignersFault) {
    engine::World world;
    engine::GameObject* go = world.CreateObject("Floor");
    auto* floor = go->AddComponent<Floor>();
    engine::ValidationReport report;
    floor->Validate(report);
    // Fatal, because the next line indexes the first entry.
    ASSERT_EQ(report.entries().size(), 1u);
    EXPECT_NE(report.entries()[0].what.find("no Renderer"), std::string::npos);
    go->AddComponent<engine::Renderer>();
    // A fresh report is needed, as the first one still holds its entry.
    engine::ValidationReport again;
    floor->Validate(again);
    EXPECT_TRUE(again.entries().empty());
}

}  // namespace
}  // namespace skycrowd
