#include "engine/render/TracedParts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace engine;
using namespace engine::render;

namespace {

// Points all over a capsule's surface (a ball when a == b): rings around the axis along the side and
// over both round ends.
std::vector<Vec3> SurfacePoints(Vec3 a, Vec3 b, float r) {
    Vec3 axis = b - a;
    const float length = glm::length(axis);
    axis = length > 1e-6f ? axis / length : Vec3(0, 1, 0);
    const Vec3 helper = std::abs(axis.x) < 0.9f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
    const Vec3 s = glm::normalize(glm::cross(axis, helper)), t = glm::cross(axis, s);
    std::vector<Vec3> out;
    for (int i = 0; i <= 24; ++i) {
        const float lat = kPi * float(i) / 24.0f - kPi * 0.5f;  // -90 (far from b) .. 90 degrees
        for (int j = 0; j < 48; ++j) {
            const float lon = 2.0f * kPi * float(j) / 48.0f;
            const Vec3 round = std::cos(lat) * (std::cos(lon) * s + std::sin(lon) * t);
            const Vec3 cap = std::sin(lat) * axis;
            out.push_back((i < 12 ? a : b) + r * (round + cap));
            for (int k = 1; k < 8 && i == 12; ++k) out.push_back(a + (b - a) * (float(k) / 8.0f) + r * round);
        }
    }
    return out;
}

Vec2 OnPlane(Vec3 p, float depth, bool orthographic) {
    return orthographic ? Vec2(p) : Vec2(p) * (depth / -p.z);
}

}  // namespace

TEST(TracedParts, TheRectangleHoldsTheWholeImageOfThePartAndNotMuchMore) {
    struct Case {
        const char* name;
        Vec3 a, b;
        float r;
        bool orthographic;
        float tight = 0.75f;  // the image spans at least this much of the rectangle each way
    };
    const Case cases[] = {
        {"limb across the view, ahead", {-0.2f, 0, -10}, {0.3f, 0.1f, -10.2f}, 0.08f, false},
        {"limb near a corner of the view", {5.0f, 8.0f, -12}, {5.4f, 8.3f, -12.5f}, 0.09f, false},
        {"limb pointing at the eye", {0.5f, 0.5f, -6}, {0.5f, 0.5f, -5}, 0.1f, false},
        {"limb along the view off-axis", {2, -3, -9}, {2.4f, -3.6f, -6}, 0.1f, false},
        {"head", {-1, 2, -8}, {-1, 2, -8}, 0.2f, false},
        // Near the eye the bound is looser (it takes the nearest depth for the whole part); parts are seldom
        // there.
        {"near part, wide angle", {0.6f, -0.4f, -1.2f}, {0.9f, -0.7f, -1.4f}, 0.1f, false, 0.6f},
        {"part cut by the near plane", {0, 0, -0.32f}, {0.2f, 0, -0.8f}, 0.1f, false, 0.6f},
        {"orthographic limb", {1, 1, -5}, {1.5f, 0.5f, -7}, 0.1f, true},
        {"orthographic head", {-2, 0, -4}, {-2, 0, -4}, 0.3f, true},
    };
    const float nearClip = 0.3f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto quad = TracedPartQuad(c.a, c.b, c.r, nearClip, c.orthographic);
        ASSERT_TRUE(quad);
        const float depth = -quad->centre.z;
        EXPECT_FLOAT_EQ(depth, std::max(std::min(-c.a.z, -c.b.z) - c.r, nearClip));
        EXPECT_FLOAT_EQ(quad->u.z, 0.0f);
        EXPECT_FLOAT_EQ(quad->v.z, 0.0f);
        EXPECT_NEAR(glm::dot(quad->u, quad->v), 0.0f, 1e-6f);
        const float hu = glm::length(quad->u), hv = glm::length(quad->v);
        const Vec2 eu = Vec2(quad->u) / hu, ev = Vec2(quad->v) / hv;
        float reachU = 0, reachV = 0;
        for (Vec3 p : SurfacePoints(c.a, c.b, c.r)) {
            const Vec2 d = OnPlane(p, depth, c.orthographic) - Vec2(quad->centre);
            reachU = std::max(reachU, std::abs(glm::dot(d, eu)));
            reachV = std::max(reachV, std::abs(glm::dot(d, ev)));
        }
        EXPECT_LE(reachU, hu * (1.0f + 1e-5f));
        EXPECT_LE(reachV, hv * (1.0f + 1e-5f));
        // Loose enough to hold, tight enough that the shader does not trace much empty screen.
        EXPECT_GE(reachU, hu * c.tight);
        EXPECT_GE(reachV, hv * c.tight);
    }
}

TEST(TracedParts, NoRectangleForAPartThatReachesTheEyeOrLiesBeforeTheNearPlane) {
    const float nearClip = 0.3f;
    // Through the eye's plane: its image has no bound.
    EXPECT_FALSE(TracedPartQuad({0, 0, -0.05f}, {0, 0.3f, -1.0f}, 0.1f, nearClip, false));
    EXPECT_FALSE(TracedPartQuad({0, 0, 0.5f}, {0, 0, 0.5f}, 0.2f, nearClip, false));
    // Wholly between the eye and the near plane.
    EXPECT_FALSE(TracedPartQuad({0, 0, -0.15f}, {0.02f, 0, -0.12f}, 0.05f, nearClip, false));
    EXPECT_FALSE(TracedPartQuad({0, 0, -0.1f}, {0, 0, -0.1f}, 0.05f, nearClip, true));
    // Behind the eye, looking away from it.
    EXPECT_FALSE(TracedPartQuad({0, 0, 3}, {0, 1, 3}, 0.1f, nearClip, false));
}
