/*
 * Checks that navigation tiles prepared ahead of time give the same mesh as building on the spot,
 * and that they are used up properly. Prepare adds a set of tiles for some settings to a store
 * shared by all surfaces, and a later Build with fitting settings takes the set out. The count of
 * prepared sets is the tests' view of that store. It is shared state, so they compare it with a
 * value read beforehand, not with zero.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/nav/NavSurfaceMesh.h"

namespace engine::test {
namespace {

// The mesh's tiles as stored, in tile order: equal bytes mean equal meshes.
std::vector<std::vector<unsigned char>> TileBytes(const NavSurfaceMesh& m) {
    std::vector<std::vector<unsigned char>> out;
    const dtNavMesh& mesh = *m.mesh;
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh.getTile(i);
        // A slot without a header holds no tile and is skipped. The bytes are copied, so the
        // result does not depend on the mesh staying alive.
        if (tile && tile->header) out.emplace_back(tile->data, tile->data + tile->dataSize);
    }
    return out;
}

NavMeshSettings Settings(Vec2 size, float cellSize = 0.3f, float agentRadius = 0.3f, int maxAgents = 64) {
    NavMeshSettings s;
    s.size = size;
    s.cellSize = cellSize;
    s.agentRadius = agentRadius;
    s.maxAgents = maxAgents;
    return s;
}

struct PrepareCase {
    const char* name;
    NavMeshSettings settings;
};

TEST(NavPrepareTest, APreparedMeshIsTheMeshBuiltInPlace) {
    const PrepareCase cases[] = {
        {"a level's flight", Settings({16.0f, 249.0f})},
        {"a start area", Settings({12.0f, 40.0f})},
        {"one tile", Settings({4.0f, 4.0f})},
        {"no agent radius", Settings({20.0f, 32.0f}, 0.3f, 0.0f)},
        {"coarse cells, odd sizes", Settings({7.3f, 31.1f}, 0.5f, 0.45f)},
    };
    for (const PrepareCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // Built before Prepare is called, since afterwards this Build would take the prepared
        // tiles and the comparison would prove nothing.
        const auto inPlace = NavSurfaceMesh::Build(c.settings, &error);
        ASSERT_TRUE(inPlace) << error;
        const int before = NavSurfaceMesh::preparedCount();
        NavSurfaceMesh::Prepare(c.settings);
        EXPECT_EQ(NavSurfaceMesh::preparedCount(), before + 1);
        const auto prepared = NavSurfaceMesh::Build(c.settings, &error);
        ASSERT_TRUE(prepared) << error;
        EXPECT_EQ(NavSurfaceMesh::preparedCount(), before) << "the prepared tiles were not taken";
        const auto a = TileBytes(*inPlace), b = TileBytes(*prepared);
        // Two empty lists would also compare equal, so the mesh must have at least one tile.
        EXPECT_FALSE(a.empty());
        EXPECT_TRUE(a == b) << "the prepared mesh differs from the one built in place";
    }
}

TEST(NavPrepareTest, PreparedTilesAreTakenOnceAndOnlyBySurfacesTheyFit) {
    const NavMeshSettings flight = Settings({16.0f, 101.0f});
    const int before = NavSurfaceMesh::preparedCount();
    NavSurfaceMesh::Prepare(flight);
    NavSurfaceMesh::Prepare(flight);  // asked twice, built once
    EXPECT_EQ(NavSurfaceMesh::preparedCount(), before + 1);

    // Another size, cell or radius does not take them; another crowd size does (the tiles do not hold it).
    for (const NavMeshSettings& other : {Settings({16.0f, 102.0f}), Settings({16.0f, 101.0f}, 0.31f),
                                         Settings({16.0f, 101.0f}, 0.3f, 0.35f)}) {
        // Each of these builds its own tiles, so the prepared set has to be still there after
        // every round.
        ASSERT_TRUE(NavSurfaceMesh::Build(other, nullptr));
        EXPECT_EQ(NavSurfaceMesh::preparedCount(), before + 1);
    }
    // Differs from `flight` only in the crowd size, 12 where the default is 64. The mesh must
    // carry the 12 even though its tiles were prepared for 64.
    const auto taken = NavSurfaceMesh::Build(Settings({16.0f, 101.0f}, 0.3f, 0.3f, 12), nullptr);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->settings.maxAgents, 12);
    EXPECT_EQ(NavSurfaceMesh::preparedCount(), before);
    // Taken once: the next surface builds its own, the same.
    const auto again = NavSurfaceMesh::Build(flight, nullptr);
    ASSERT_TRUE(again);
    EXPECT_TRUE(TileBytes(*again) == TileBytes(*taken));
}

TEST(NavPrepareTest, SettingsThatCannotBeBuiltAreNotPreparedAndFailAsBefore) {
    // In turn: a zero width, a zero cell, a negative radius, and a radius of 5 / 0.01 = 500 cells.
    const NavMeshSettings bad[] = {Settings({0.0f, 10.0f}), Settings({10.0f, 10.0f}, 0.0f),
                                   Settings({10.0f, 10.0f}, 0.3f, -1.0f), Settings({10.0f, 10.0f}, 0.01f, 5.0f)};
    for (const NavMeshSettings& s : bad) {
        const int before = NavSurfaceMesh::preparedCount();
        // Prepare hands back no error, so the unchanged count is the sign that it refused; the
        // message comes from Build.
        NavSurfaceMesh::Prepare(s);
        EXPECT_EQ(NavSurfaceMesh::preparedCount(), before);
        std::string error;
        EXPECT_FALSE(NavSurfaceMesh::Build(s, &error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace engine::test
