// Opaque meshes are drawn nearest first: every kind exactly once, the round kinds before the rest,
// the other kinds keeping their order (a tie of depths between them resolves as it did), and the
// instances of a kind sorted by distance, ties kept in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/DrawOrder.h"

namespace {

using namespace engine;
using namespace engine::render;

TEST(DrawOrderTest, EveryKindOnceRoundKindsFirstTheRestInOrder) {
    const auto order = OpaqueDrawOrder();
    for (int i = 0; i < kMeshCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::count(order.begin(), order.end(), MeshId(i)), 1);
    }
    const auto firstOther =
        std::find_if(order.begin(), order.end(), [](MeshId id) { return !IsClosedOutward(id); });
    EXPECT_TRUE(std::all_of(order.begin(), firstOther, IsClosedOutward));
    EXPECT_TRUE(std::none_of(firstOther, order.end(), IsClosedOutward));
    EXPECT_TRUE(std::is_sorted(firstOther, order.end()));
}

struct Item {
    int name;
    Vec3 at;
};

struct SortCase {
    const char* label;
    Vec3 eye;
    std::vector<Item> items;
    std::vector<int> expected;
};

TEST(DrawOrderTest, NearestFirstTiesKeepTheirOrder) {
    const SortCase cases[] = {
        {"nothing", {0, 0, 0}, {}, {}},
        {"one", {0, 0, 0}, {{1, {5, 0, 0}}}, {1}},
        {"far to near", {0, 0, 0}, {{1, {9, 0, 0}}, {2, {0, 5, 0}}, {3, {0, 0, 1}}}, {3, 2, 1}},
        {"already near first", {0, 0, 0}, {{1, {1, 0, 0}}, {2, {2, 0, 0}}, {3, {3, 0, 0}}}, {1, 2, 3}},
        {"as near in other directions keep their order",
         {0, 0, 0},
         {{1, {0, 0, 4}}, {2, {4, 0, 0}}, {3, {1, 0, 0}}, {4, {0, -4, 0}}},
         {3, 1, 2, 4}},
        {"distance from the eye, not the origin", {10, 0, 0}, {{1, {1, 0, 0}}, {2, {9, 0, 0}}}, {2, 1}},
        {"a position that is not a number goes last",
         {0, 0, 0},
         {{1, {NAN, 0, 0}}, {2, {3, 0, 0}}, {3, {1, 0, 0}}},
         {3, 2, 1}},
    };
    // One scratch for all: what an earlier sort left in it must not leak into the next.
    NearestFirstScratch<Item> scratch;
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<Item> items = c.items;
        SortNearestFirst(
            items, c.eye, [](const Item& i) { return i.at; }, scratch);
        std::vector<int> names;
        for (const Item& i : items) names.push_back(i.name);
        EXPECT_EQ(names, c.expected);
    }
}

}  // namespace
