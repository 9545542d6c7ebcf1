// A figure's shadow lies on the highest level floor under its feet: on a plate of the board rather than
// the pad beneath it, on the pad between plates, on the track, never off every floor, fading out as the
// figure flies higher; a tilted floor takes none.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/render/Shadows.h"

namespace {

using namespace engine;
using engine::render::MakeShadowFloor;
using engine::render::PlaceShadow;
using engine::render::ShadowFloor;

// The floors of a small scene, built as the renderer builds their model matrices.
std::vector<ShadowFloor> Scene() {
    std::vector<ShadowFloor> floors;
    // Track: a slab 12 wide and 40 long, its top at y 0, centred at z 30 (top 0 local, half 0.5 of a unit).
    floors.push_back(*MakeShadowFloor(glm::scale(glm::translate(Mat4(1.0f), Vec3(0, 0, 30)), Vec3(12, 1, 40)),
                                      0.0f, 0.5f));
    // The board's pad (10 × 10 mesh, top 0.01) at the origin, and one plate 1.5 wide, 0.2 high standing on
    // it.
    floors.push_back(*MakeShadowFloor(Mat4(1.0f), 0.01f, 5.0f));
    floors.push_back(*MakeShadowFloor(
        glm::scale(glm::translate(Mat4(1.0f), Vec3(2, 0.1f, 0)), Vec3(1.5f, 0.2f, 1.5f)), 0.5f, 0.5f));
    return floors;
}

TEST(Shadows, LieOnTheHighestFloorUnderTheFeet) {
    const auto floors = Scene();
    struct Case {
        const char* where;
        Vec3 feet;
        std::optional<float> floorY;
    } cases[] = {
        {"on the plate", {2.2f, 0.2f, 0.3f}, 0.2f},
        {"sunk a little into the plate's rim", {2.0f, 0.12f, 0.0f}, 0.2f},
        {"on the pad beside the plate", {-2.0f, 0.01f, 0.0f}, 0.01f},
        {"on the track", {3.0f, -0.05f, 25.0f}, 0.0f},
        {"gliding above the track", {0.0f, 6.0f, 40.0f}, 0.0f},
        {"off the track's edge", {7.0f, 0.0f, 25.0f}, std::nullopt},
        {"beyond the track's end", {0.0f, 0.0f, 51.0f}, std::nullopt},
        {"fallen below the track", {0.0f, -3.0f, 25.0f}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto spot = PlaceShadow(floors, c.feet, 1.0f);
        ASSERT_EQ(spot.has_value(), c.floorY.has_value()) << c.where;
        if (!spot) continue;
        EXPECT_NEAR(spot->centre.y, *c.floorY, 1e-4f) << c.where;
        EXPECT_FLOAT_EQ(spot->centre.x, c.feet.x) << c.where;
        EXPECT_FLOAT_EQ(spot->centre.z, c.feet.z) << c.where;
    }
}

TEST(Shadows, FadeAndWidenWithHeightAndGrowWithTheFigure) {
    const auto floors = Scene();
    const auto standing = PlaceShadow(floors, {0, 0, 30}, 1.0f);
    const auto high = PlaceShadow(floors, {0, 6, 30}, 1.0f);
    const auto boss = PlaceShadow(floors, {0, 0, 30}, 3.0f);
    ASSERT_TRUE(standing && high && boss);
    EXPECT_GT(standing->alpha, high->alpha);
    EXPECT_LT(standing->radius, high->radius);
    EXPECT_NEAR(boss->radius, 3.0f * standing->radius, 1e-5f);
    EXPECT_FALSE(PlaceShadow(floors, {0, engine::render::kShadowFade + 0.5f, 30}, 1.0f))
        << "a shadow far below a flyer";
}

TEST(Shadows, OnlyLevelFloorsTakeThem) {
    const Mat4 tilted = glm::rotate(Mat4(1.0f), 0.3f, Vec3(1, 0, 0));
    EXPECT_FALSE(MakeShadowFloor(tilted, 0.0f, 0.5f));
    EXPECT_FALSE(MakeShadowFloor(glm::scale(Mat4(1.0f), Vec3(1, 0, 1)), 0.0f, 0.5f)) << "a flattened matrix";
    const Mat4 turned = glm::rotate(Mat4(1.0f), 0.7f, Vec3(0, 1, 0));
    ASSERT_TRUE(MakeShadowFloor(turned, 0.0f, 0.5f)) << "turning about the vertical keeps a floor level";
    // A floor turned by 45°: its corner reaches further along x than its side.
    const auto floor =
        MakeShadowFloor(glm::rotate(Mat4(1.0f), glm::radians(45.0f), Vec3(0, 1, 0)), 0.0f, 0.5f);
    EXPECT_TRUE(PlaceShadow({*floor}, {0.65f, 0.0f, 0.0f}, 1.0f));
    EXPECT_FALSE(PlaceShadow({*floor}, {0.5f, 0.0f, 0.5f}, 1.0f));
}

}  // namespace
