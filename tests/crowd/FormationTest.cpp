// The hexagon and triangle point sets of the formation generators.
#include <gtest/gtest.h>

#include <vector>

#include "crowd/SexanglePositionCreator.h"
#include "crowd/TriangleGridCreator.h"
#include "engine/scene/World.h"

namespace skycrowd::test {
namespace {

using engine::Vec3;

void ExpectPoints(const std::vector<Vec3>& got, const std::vector<Vec3>& want) {
    // The comparison is by position in the list, so order matters. The assertion on the size
    // leaves the function before the loop could read past the end of a shorter list.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i].x, want[i].x, 1e-5f);
        EXPECT_NEAR(got[i].y, want[i].y, 1e-5f);
        EXPECT_NEAR(got[i].z, want[i].z, 1e-5f);
    }
}

class FormationTest : public ::testing::Test {
  protected:
    engine::World world;
    engine::GameObject* go = world.CreateObject("Formation");
};

TEST_F(FormationTest, HexagonOfRadiusOneAndZero) {
    auto* hex = go->AddComponent<SexanglePositionCreator>();
    hex->GeneratePoints();
    ExpectPoints(hex->points, {{0, 0, 0},
                               {0, 0, 1},
                               {0, 0, -1},
                               {0.866f, 0, 0.5f},
                               {0.866f, 0, -0.5f},
                               {-0.866f, 0, 0.5f},
                               {-0.866f, 0, -0.5f}});
    // Zero and negative radii both leave just the centre. The same component is reused, so
    // generating must also replace the earlier points.
    for (int r : {0, -3}) {
        hex->radius = r;
        hex->GeneratePoints();
        ExpectPoints(hex->points, {{0, 0, 0}});
    }
}

TEST_F(FormationTest, HexagonSizesAndColumns) {
    auto* hex = go->AddComponent<SexanglePositionCreator>();
    for (int r : {2, 3, 5}) {
        SCOPED_TRACE(r);
        hex->radius = r;
        hex->GeneratePoints();
        // The centre plus rings of 6, 12, 18 and so on: 19 points for radius 2, 37 for 3 and 91
        // for 5.
        ASSERT_EQ(hex->points.size(), std::size_t(3 * r * r + 3 * r + 1));
        // Neighbouring points are one unit apart: none closer than that.
        for (std::size_t i = 0; i < hex->points.size(); ++i)
            for (std::size_t j = i + 1; j < hex->points.size(); ++j)
                EXPECT_GT(glm::length(hex->points[i] - hex->points[j]), 0.99f) << i << " " << j;
    }
    hex->radius = 2;
    hex->GeneratePoints();
    // After the centre column (5 points), the column at x = 0.866 from its top: 1.5, 0.5, -0.5, -1.5.
    ExpectPoints({hex->points.begin() + 5, hex->points.begin() + 9},
                 {{0.866f, 0, 1.5f}, {0.866f, 0, 0.5f}, {0.866f, 0, -0.5f}, {0.866f, 0, -1.5f}});
}

TEST_F(FormationTest, HexagonWorldPointsAreTurnedAcrossTheTrackAndSortedByZ) {
    go->transform().SetPosition({10, 2, 100});
    auto* hex = go->AddComponent<SexanglePositionCreator>();
    hex->offset = {0, 1, 0};
    // The spacing scales the points but not the offset. The local point (0.866, 0, 0.5) becomes
    // (10 + 0.5 * 2, 2 + 1, 100 - 0.866 * 2), which is (11, 3, 98.268).
    hex->distance = 2.0f;
    hex->GeneratePoints();
    // (x, y, z) -> origin + (z, y, -x) * 2; equal z keep their list order.
    ExpectPoints(hex->Points(), {{11, 3, 100 - 1.732f},
                                 {9, 3, 100 - 1.732f},
                                 {10, 3, 100},
                                 {12, 3, 100},
                                 {8, 3, 100},
                                 {11, 3, 100 + 1.732f},
                                 {9, 3, 100 + 1.732f}});
    const auto markers = hex->Markers();
    ASSERT_EQ(markers.size(), 7u);
    EXPECT_FLOAT_EQ(markers[0].color.r, 0.0f);
    // The last of seven markers has index 6, so its green is 6/7 and stays below 1.
    EXPECT_FLOAT_EQ(markers[6].color.g, 6.0f / 7.0f);
    EXPECT_FLOAT_EQ(markers[6].color.a, 1.0f);
    EXPECT_FLOAT_EQ(markers[3].radius, 0.1f);
}

TEST_F(FormationTest, PointsAreMadeOnTheFirstFrame) {
    auto* hex = go->AddComponent<SexanglePositionCreator>();
    hex->radius = 2;
    auto* grid = go->AddComponent<TriangleGridCreator>();
    // Adding the component makes no points yet, which is why the radius set above still counts:
    // the first step yields the 19 points of radius 2.
    EXPECT_TRUE(hex->points.empty());
    world.Step(1.0f / 60.0f);
    EXPECT_EQ(hex->points.size(), 19u);
    EXPECT_EQ(grid->points.size(), 46u);
}

TEST_F(FormationTest, TriangleDefaultsGiveThirteenRows) {
    auto* grid = go->AddComponent<TriangleGridCreator>();
    grid->offsetPosition = {1, 2, 3};
    grid->CreateGrid();
    ASSERT_EQ(grid->points.size(), 46u);  // 1 + 2 + 3 + 4 × 10
    // The x values of rows 1 to 4 before the offset is added; from row 4 on, each row repeats the
    // fourth list.
    const std::vector<std::vector<float>> rowX = {{0.5f}, {1, 0}, {1.5f, -0.5f, -0.5f}, {2, -1, 0, 1}};
    std::size_t k = 0;
    for (int row = 1; row <= 13; ++row) {
        const std::vector<float>& xs = rowX[std::size_t(std::min(row, 4) - 1)];
        for (float x : xs) {
            SCOPED_TRACE(::testing::Message() << "row " << row << " point " << k);
            EXPECT_NEAR(grid->points[k].x, x + 1.0f, 1e-5f);
            EXPECT_NEAR(grid->points[k].y, 2.0f, 1e-5f);
            // Each row lies one unit further back than the one before, starting at the offset: row
            // 1 is at z = 3 and row 13 at z = -9.
            EXPECT_NEAR(grid->points[k].z, 3.0f - float(row - 1), 1e-5f);
            ++k;
        }
    }
    EXPECT_EQ(k, grid->points.size());
    go->transform().SetPosition({0, 10, 0});
    const auto markers = grid->Markers();
    // Points hold only the grid's own offset, while markers add the object's position: 10 + 2 =
    // 12.
    EXPECT_FLOAT_EQ(markers[0].position.y, 12.0f);
    EXPECT_FLOAT_EQ(markers[0].radius, 2.0f);
}

TEST_F(FormationTest, TriangleLimits) {
    auto* grid = go->AddComponent<TriangleGridCreator>();
    // A row holds as many points as its number, up to maxY. In the last case rows 1 to 5 give 15
    // points and rows 6 to 39, 34 of them, give 6 each, 219 in all.
    struct Case {
        int maxPoints, maxZ, maxY;
        std::size_t count;
    } cases[] = {
        {5, 14, 4, 5},  // rows 1 and 2, then the first two points of row 3
        {0, 14, 4, 0},
        {100, 1, 4, 0},  // row numbers stay below MaxZSize
        {100, 4, 4, 6},
        {100, 14, 1, 13},
        {100, 14, 0, 0},  // rows without points
        {1000, 40, 6, 6 * 34 + 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.maxPoints << " " << c.maxZ << " " << c.maxY);
        grid->MaxPoints = c.maxPoints;
        grid->MaxZSize = c.maxZ;
        grid->MaxYSize = c.maxY;
        // The grid is reused from case to case, so the counts hold only if each call starts from
        // an empty list.
        grid->CreateGrid();
        EXPECT_EQ(grid->points.size(), c.count);
    }
    grid->MaxPoints = 5;
    grid->MaxZSize = 14;
    grid->MaxYSize = 4;
    grid->XDistance = 2.0f;
    grid->ZDistance = 0.5f;
    grid->CreateGrid();
    // The x values are doubled and rows are half a unit apart: row 2 goes from {1, 0} to {2, 0} at
    // z = -0.5. The limit of 5 cuts row 3 after its second point.
    ExpectPoints(grid->points, {{1, 0, 0}, {2, 0, -0.5f}, {0, 0, -0.5f}, {3, 0, -1}, {-1, 0, -1}});
}

}  // namespace
}  // namespace skycrowd::test
