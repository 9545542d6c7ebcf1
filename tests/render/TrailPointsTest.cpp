// A trail is drawn through its oldest and newest points and, between them, through points some pixels
// apart on screen: dense points are skipped, sparse ones all kept, and the ribbon still reaches both ends.
// Of those, a point that a straight segment passes within half a pixel of goes too, and segments wholly
// out of view are left out.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/render/TrailPoints.h"

namespace {

using namespace engine;

// The indices drawn through, as a list.
std::vector<std::size_t> TrailPointsToDraw(const std::vector<Trail::Point>& points, float minPixels,
                                           const std::function<float(Vec3, float)>& pixels) {
    std::vector<std::size_t> kept{99};  // whatever it held before is replaced
    engine::render::TrailPointsToDraw(points, minPixels, pixels, kept);
    return kept;
}

// Points along +x at these x positions; one unit spans 100 pixels wherever it is.
std::vector<Trail::Point> Along(const std::vector<float>& xs) {
    std::vector<Trail::Point> out;
    for (float x : xs) out.push_back({Vec3(x, 0, 0), 0.0});
    return out;
}

float HundredPerUnit(Vec3, float d) {
    return d * 100.0f;
}

struct ThinCase {
    const char* name;
    std::vector<float> xs;
    std::vector<std::size_t> drawn;
};

TEST(TrailPointsTest, DrawsThroughBothEndsAndPointsSomePixelsApart) {
    const ThinCase cases[] = {
        {"no points", {}, {}},
        {"one point", {0.0f}, {0}},
        {"two points close together", {0.0f, 0.01f}, {0, 1}},
        {"points 1 px apart: every 8th",
         {0, .01f, .02f, .03f, .04f, .05f, .06f, .07f, .08f, .09f, .10f},
         {0, 8, 10}},
        {"points 10 px apart: all", {0.0f, 0.1f, 0.2f, 0.3f}, {0, 1, 2, 3}},
        {"a jump after dense points", {0.0f, 0.01f, 0.02f, 0.5f, 0.51f, 0.52f}, {0, 3, 5}},
        {"back and forth: distance from the last drawn", {0.0f, 0.05f, 0.0f, 0.09f, 0.2f}, {0, 3, 4}},
    };
    for (const ThinCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TrailPointsToDraw(Along(c.xs), 8.0f, HundredPerUnit), c.drawn);
    }
}

TEST(TrailPointsTest, FartherPointsAreSpacedWiderInTheWorld) {
    // Pixels shrink with the distance from the eye at x = -10: the same spacing keeps fewer far points.
    std::vector<float> xs;
    for (int i = 0; i <= 200; ++i) xs.push_back(float(i) * 0.05f);
    const auto perspective = [](Vec3 p, float d) { return d * 800.0f / (p.x + 10.0f); };
    const auto drawn = TrailPointsToDraw(Along(xs), 8.0f, perspective);
    ASSERT_GE(drawn.size(), 3u);
    EXPECT_EQ(drawn.front(), 0u);
    EXPECT_EQ(drawn.back(), xs.size() - 1);
    for (std::size_t k = 1; k + 1 < drawn.size(); ++k) {
        const float step = xs[drawn[k]] - xs[drawn[k - 1]];
        EXPECT_GE(perspective(Vec3(xs[drawn[k]], 0, 0), step), 8.0f);
        // The point before it was still too close: none is skipped that was far enough.
        const float before = xs[drawn[k] - 1] - xs[drawn[k - 1]];
        if (drawn[k] - 1 > drawn[k - 1]) {
            EXPECT_LT(perspective(Vec3(xs[drawn[k] - 1], 0, 0), before), 8.0f);
        }
    }
}

// The indices left after dropping straight runs from all of `points`.
std::vector<std::size_t> Straightened(const std::vector<Trail::Point>& points, float bendPixels,
                                      const std::function<float(Vec3, float)>& pixels) {
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < points.size(); ++i) kept.push_back(i);
    engine::render::DropStraightRuns(points, bendPixels, pixels, kept);
    return kept;
}

std::vector<Trail::Point> Through(const std::vector<Vec3>& ps) {
    std::vector<Trail::Point> out;
    for (Vec3 p : ps) out.push_back({p, 0.0});
    return out;
}

struct StraightCase {
    const char* name;
    std::vector<Vec3> points;
    std::vector<std::size_t> drawn;
};

TEST(TrailPointsTest, AStraightRunIsDrawnAsOneSegment) {
    // One unit spans 100 pixels; half a pixel is 0.005 units.
    const StraightCase cases[] = {
        {"no points", {}, {}},
        {"two points", {{0, 0, 0}, {1, 0, 0}}, {0, 1}},
        {"a straight line", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, {0, 4}},
        {"a corner", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 2, 0}}, {0, 2, 4}},
        {"a step of less than half a pixel", {{0, 0, 0}, {1, 0.004f, 0}, {2, 0, 0}}, {0, 2}},
        {"a step of more than half a pixel", {{0, 0, 0}, {1, 0.006f, 0}, {2, 0, 0}}, {0, 1, 2}},
        {"a step in depth counts too", {{0, 0, 0}, {1, 0, 0.006f}, {2, 0, 0}}, {0, 1, 2}},
        {"a zigzag keeps every point",
         {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}},
         {0, 1, 2, 3, 4}},
        {"doubling back: the turn is kept",
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 0, 0}, {0, 0, 0}},
         {0, 2, 4}},
        {"points on one spot", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {0, 2}},
    };
    for (const StraightCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Straightened(Through(c.points), 0.5f, HundredPerUnit), c.drawn);
    }
}

TEST(TrailPointsTest, EveryDroppedPointStaysWithinTheBendOfItsSegment) {
    // Waves from gentle to tight, near and far: whatever is dropped lies within the bend, on screen, of the
    // segment drawn in its place; gentle curves lose most of their points.
    const auto perspective = [](Vec3 p, float d) { return d * 800.0f / (p.x + 10.0f); };
    for (float amplitude : {0.001f, 0.02f, 0.3f, 2.0f}) {
        for (float wavelength : {3.0f, 20.0f}) {
            SCOPED_TRACE(testing::Message() << "amplitude " << amplitude << ", wavelength " << wavelength);
            std::vector<Vec3> ps;
            for (int i = 0; i <= 200; ++i) {
                const float x = float(i) * 0.05f;
                ps.push_back({x, amplitude * std::sin(x * 6.2832f / wavelength), 0.3f * x});
            }
            const auto points = Through(ps);
            const auto drawn = Straightened(points, 0.5f, perspective);
            ASSERT_GE(drawn.size(), 2u);
            EXPECT_EQ(drawn.front(), 0u);
            EXPECT_EQ(drawn.back(), ps.size() - 1);
            for (std::size_t k = 0; k + 1 < drawn.size(); ++k) {
                const Vec3 a = ps[drawn[k]], ab = ps[drawn[k + 1]] - a;
                for (std::size_t i = drawn[k] + 1; i < drawn[k + 1]; ++i) {
                    const float t = glm::clamp(glm::dot(ps[i] - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
                    EXPECT_LE(perspective(ps[i], glm::length(ps[i] - (a + t * ab))), 0.5f) << "point " << i;
                }
            }
            if (amplitude * 6.2832f * 6.2832f / (wavelength * wavelength) < 0.01f) {
                EXPECT_LT(drawn.size(), ps.size() / 4);
            }
        }
    }
}

// The view of the box |x|, |y|, |z| <= 1, its planes' normals inwards.
const std::array<Vec4, 6> kBox = {Vec4(1, 0, 0, 1),  Vec4(-1, 0, 0, 1), Vec4(0, 1, 0, 1),
                                  Vec4(0, -1, 0, 1), Vec4(0, 0, 1, 1),  Vec4(0, 0, -1, 1)};

struct SegmentCase {
    const char* name;
    Vec3 a, b;
    float halfWidth;
    bool inView;
};

TEST(TrailPointsTest, ARibbonSegmentIsLeftOutOnlyWhenWhollyOutsideOnePlane) {
    const SegmentCase cases[] = {
        {"inside", {0, 0, 0}, {0.5f, 0, 0}, 0.1f, true},
        {"one end inside", {0, 0, 0}, {5, 0, 0}, 0.1f, true},
        {"both ends outside, on either side: it crosses the view", {-5, 0, 0}, {5, 0, 0}, 0.1f, true},
        {"both ends outside, beyond different planes: it crosses the view",
         {-0.5f, 3, 0},
         {0.5f, -3, 0},
         0.1f,
         true},
        {"beyond one plane", {2, 0, 0}, {3, 0.5f, 0}, 0.1f, false},
        {"beyond the far side", {0, 0, -1.5f}, {0.2f, 0.1f, -4}, 0.1f, false},
        {"an end beyond by less than the half width: an edge reaches in",
         {1.05f, 0, 0},
         {3, 0, 0},
         0.1f,
         true},
        {"both ends beyond by more than the half width", {1.15f, 0, 0}, {3, 0, 0}, 0.1f, false},
    };
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine::render::RibbonSegmentInView(kBox, c.a, c.b, c.halfWidth), c.inView);
        EXPECT_EQ(engine::render::RibbonSegmentInView(kBox, c.b, c.a, c.halfWidth), c.inView);
    }
}

}  // namespace
