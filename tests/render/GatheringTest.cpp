// The frame's instances come from what components registered, and only from that: a drawable added,
// moved, hidden, disabled or destroyed is drawn, moved, left out, gone; its bounds cull it.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/anim/Animator.h"
#include "engine/anim/Figure.h"
#include "engine/anim/Renderer.h"
#include "engine/render/Gathering.h"
#include "engine/scene/World.h"

namespace engine::render {
namespace {

// Builds a small world per test, runs the gathering pass over it and checks the lists and counters
// that pass leaves behind. The fixture holds the world, the gathering and its stats, with one
// fixed view set up front. A test changes components, calls Gather() and then reads g.opaque,
// g.floors, g.casters or g.traced, so each expectation describes the latest pass only. Destroyed
// objects get a world step before the next pass.
constexpr float kFrame = 1.0f / 60.0f;

class GatheringTest : public ::testing::Test {
  protected:
    World world;
    Gathering g;
    FrameStats stats;
    // Looking along +z from z -10 at the origin.
    GatheringTest() {
        g.SetView(glm::lookAt(Vec3(0, 0, -10), Vec3(0), Vec3(0, 1, 0)),
                  glm::perspective(glm::radians(60.0f), 9.0f / 16.0f, 0.3f, 500.0f), 0.3f, false, 960);
    }
    void Gather() {
        // Cleared first, so the counters read afterwards belong to this pass alone.
        stats = {};
        g.Gather(world, world.time(), stats);
    }
    std::size_t Drawn(MeshId id) const { return g.opaque[int(id)].size(); }
    Renderer* Add(const char* mesh, Vec3 at) {
        GameObject* go = world.CreateObject(mesh);
        go->transform().SetPosition(at);
        auto* r = go->AddComponent<Renderer>();
        r->mesh = mesh;
        // mesh is a plain field, so Refresh() follows the write; the same goes for visible below,
        // while the setters are used without it.
        r->Refresh();
        return r;
    }
};

TEST_F(GatheringTest, ARegisteredMeshIsDrawnWhereItIsUntilHiddenDisabledOrDestroyed) {
    Renderer* r = Add("sphere", {1, 0, 0});
    Add("coin", {0, 1, 0});
    Gather();
    ASSERT_EQ(Drawn(MeshId::Sphere), 1u);
    EXPECT_EQ(Drawn(MeshId::Coin), 1u);
    EXPECT_EQ(Vec3(g.opaque[int(MeshId::Sphere)][0].model[3]), Vec3(1, 0, 0));

    // Moved, and shaped by its owner: drawn at transform × local.
    r->transform().SetPosition({0, -2, 0});
    // Scaling in local space leaves the position at (0, -2, 0) and shortens the model's first
    // column from 1 to 0.5.
    r->SetLocal(glm::scale(Mat4(1.0f), Vec3(0.5f)));
    Gather();
    ASSERT_EQ(Drawn(MeshId::Sphere), 1u);
    // Refers into the gathered list, so it is read before the next Gather() refills that list.
    const Mat4& model = g.opaque[int(MeshId::Sphere)][0].model;
    EXPECT_EQ(Vec3(model[3]), Vec3(0, -2, 0));
    EXPECT_FLOAT_EQ(glm::length(Vec3(model[0])), 0.5f);

    r->SetMaterialColor({0, 1, 0, 1});
    Gather();
    EXPECT_EQ(g.opaque[int(MeshId::Sphere)][0].color, Color(0, 1, 0, 1));

    r->visible = false;
    r->Refresh();
    Gather();
    EXPECT_EQ(Drawn(MeshId::Sphere), 0u) << "hidden";
    // Shown again before disabling, so that only the disabled state can explain the empty list.
    r->visible = true;
    r->Refresh();
    r->SetEnabled(false);
    Gather();
    EXPECT_EQ(Drawn(MeshId::Sphere), 0u) << "disabled";
    r->SetEnabled(true);
    Gather();
    EXPECT_EQ(Drawn(MeshId::Sphere), 1u) << "enabled again";
    world.Destroy(&r->gameObject());
    world.Step(kFrame);
    Gather();
    EXPECT_EQ(Drawn(MeshId::Sphere), 0u) << "destroyed";
    EXPECT_EQ(Drawn(MeshId::Coin), 1u) << "the other one stays";
}

TEST_F(GatheringTest, BoundsOutOfViewCullAMeshButNotItsFloor) {
    struct Case {
        const char* what;
        Vec3 at;
        float boundsRadius;  // < 0: the mesh's own
        bool drawn;
    };
    // The view is about 6.5 units wide at the origin's depth; the sphere's radius is 1.
    const Case cases[] = {
        {"in view", {0, 0, 0}, -1.0f, true},
        {"behind the eye", {0, 0, -20}, -1.0f, false},
        {"far to the side", {40, 0, 0}, -1.0f, false},
        {"just out, the mesh reaching in", {3.8f, 0, 0}, -1.0f, true},
        {"just out, own bounds too small to reach in", {3.8f, 0, 0}, 0.01f, false},
        {"far out, own bounds large enough", {40, 0, 0}, 45.0f, true},
    };
    // At depth 10 the half width is 10 · tan 30° · 9/16 ≈ 3.25. A sphere at x 3.8 lies about 0.53
    // from the side plane: radius 1 reaches in, 0.01 does not. At x 40 the gap is about 35, which
    // 45 spans.
    for (const Case& c : cases) {
        Renderer* r = Add("sphere", c.at);
        r->SetFloor(0.0f, 0.5f);
        if (c.boundsRadius >= 0.0f) {
            Drawables& drawn = Drawables::Of(world);
            // Overrides the radius after Add() has refreshed the renderer, and before the pass
            // that culls by it.
            drawn.Find(r->drawable())->boundsRadius = c.boundsRadius;
        }
        Gather();
        EXPECT_EQ(Drawn(MeshId::Sphere), c.drawn ? 1u : 0u) << c.what;
        EXPECT_EQ(stats.culled, c.drawn ? 0 : 1) << c.what;
        EXPECT_EQ(g.floors.size(), 1u) << c.what << ": a floor out of view still catches shadows";
        // All cases share one world, so a leftover sphere or floor would upset the next case's
        // counts.
        world.Destroy(&r->gameObject());
        world.Step(kFrame);
    }
}

TEST_F(GatheringTest, AnAnimatedFigureIsTracedInViewAndCastsItsShadowEitherWay) {
    for (const auto& [at, inView] : {std::pair{Vec3(0, -1, 0), true}, std::pair{Vec3(60, -1, 0), false}}) {
        GameObject* root = world.CreateObject("Figure");
        root->transform().SetPosition(at);
        GameObject* body = world.CreateObject("Body");
        body->transform().SetParent(&root->transform(), false);
        body->AddComponent<Renderer>()->mesh = "anything";
        CreateFigure(world, body->transform());
        root->AddComponent<Animator>();
        Gather();
        EXPECT_EQ(stats.figures, inView ? 1 : 0) << at.x;
        EXPECT_EQ(g.traced.empty(), !inView) << at.x;
        EXPECT_EQ(g.casters.size(), 1u) << at.x;
        for (const auto& list : g.opaque) EXPECT_TRUE(list.empty()) << "a figure draws no mesh";
        // Only the root is destroyed; the second round still expects exactly one caster, so the
        // child body must go with it.
        world.Destroy(root);
        world.Step(kFrame);
    }
}

}  // namespace
}  // namespace engine::render
