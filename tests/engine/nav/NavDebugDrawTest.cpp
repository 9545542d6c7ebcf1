// NavSystem::DebugDraw: each surface's walkable mesh as Detour's debug drawing lays it out, moved into the
// world by the surface's pose, and a ring per agent. No window: the geometry is only collected.
#include <cmath>

#include "engine/core/DebugGeometry.h"
#include "tests/engine/nav/NavFixture.h"

namespace engine::test {
namespace {

struct SurfacePose {
    const char* name;
    Vec3 position;
    Vec3 euler;
};

const SurfacePose kPoses[] = {
    {"flat at the origin", {0, 0, 0}, {0, 0, 0}},
    {"moved and turned", {30, 4, -12}, {0, 35, 0}},
    {"vertical, as in flight", {0, 20, 60}, {0, 0, 90}},
};

class NavDebugDrawTest : public NavFixture, public ::testing::WithParamInterface<SurfacePose> {};

TEST_P(NavDebugDrawTest, DrawsTheMeshOnTheSurfaceAndARingPerAgent) {
    const SurfacePose& pose = GetParam();
    const Vec2 size(10.0f, 6.0f);
    NavSurface* s = MakeSurface(size, pose.position, pose.euler);
    const Vec3 spots[] = {{-2, 0, 1}, {3, 0, -1}};
    for (const Vec3& local : spots) MakeAgent(s->SurfaceToWorld(local), 3.5f, 8.0f, 0.4f);
    Run(0.1f);
    ASSERT_TRUE(s->built());
    ASSERT_EQ(s->agentCount(), 2);

    DebugGeometry g;
    NavSystem::Of(world).DebugDraw(g);
    ASSERT_FALSE(g.triangles.empty());
    ASSERT_FALSE(g.lines.empty());

    // The walkable polygons lie in the surface's plane, inside its rectangle less the agents' clearance,
    // and fill it (the mesh keeps agentRadius from the edges, to about a cell).
    Vec2 lo(INFINITY), hi(-INFINITY);
    double area = 0.0;
    for (const DebugTriangle& t : g.triangles) {
        const Vec3 a = s->WorldToSurface(t.a), b = s->WorldToSurface(t.b), c = s->WorldToSurface(t.c);
        for (const Vec3& p : {a, b, c}) {
            EXPECT_NEAR(p.y, 0.0f, 0.5f) << pose.name;
            lo = glm::min(lo, Vec2(p.x, p.z));
            hi = glm::max(hi, Vec2(p.x, p.z));
        }
        area += 0.5 * std::abs(double((b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z)));
    }
    const float inset = s->agentRadius, slack = s->cellSize + 0.05f;
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(lo[i], -size[i] * 0.5f + inset, slack) << pose.name << " axis " << i;
        EXPECT_NEAR(hi[i], size[i] * 0.5f - inset, slack) << pose.name << " axis " << i;
    }
    // A rectangle with no obstacle is walkable throughout: its polygons tile their bounds, each part once.
    const double inner = double(hi.x - lo.x) * double(hi.y - lo.y);
    EXPECT_NEAR(area, inner, inner * 0.03) << pose.name << ": the polygons cover the walkable area once";

    // Each agent: a closed ring of its radius around where it stands, in the surface's plane.
    for (const Vec3& spot : spots) {
        int ring = 0;
        for (const DebugLine& l : g.lines) {
            const Vec3 a = s->WorldToSurface(l.a) - spot, b = s->WorldToSurface(l.b) - spot;
            const auto onRing = [](Vec3 p) { return std::abs(std::hypot(p.x, p.z) - 0.4f) < 0.15f; };
            if (onRing(a) && onRing(b) && std::abs(a.y) < 0.5f) ++ring;
        }
        EXPECT_GE(ring, 20) << pose.name << ": agent at " << spot.x << ", " << spot.z;
    }
}

INSTANTIATE_TEST_SUITE_P(Poses, NavDebugDrawTest, ::testing::ValuesIn(kPoses), [](const auto& p) {
    std::string n = p.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST_F(NavFixture, DebugDrawShowsCarvedHolesAndLeavesDisabledSurfacesOut) {
    NavSurface* s = MakeSurface({12.0f, 12.0f});
    MakeBox({0.0f, 0.5f, 0.0f}, {4.0f, 2.0f, 4.0f});
    Run(0.2f);
    DebugGeometry g;
    NavSystem::Of(world).DebugDraw(g);
    ASSERT_FALSE(g.triangles.empty());
    for (const DebugTriangle& t : g.triangles) {
        const Vec3 centre = (t.a + t.b + t.c) / 3.0f;
        EXPECT_FALSE(std::abs(centre.x) < 1.5f && std::abs(centre.z) < 1.5f)
            << "a walkable triangle inside the obstacle at " << centre.x << ", " << centre.z;
    }

    s->SetEnabled(false);
    g.Clear();
    NavSystem::Of(world).DebugDraw(g);
    EXPECT_TRUE(g.empty());
}

}  // namespace
}  // namespace engine::test
