// The meshes made in code: every one is a sound triangle list, the stretchable capsule stretches without
// folding, the gate frame stands where its navigation posts are, and every mesh name in the content is
// one the renderer knows (a typo would otherwise draw as a plain box).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include <nlohmann/json.hpp>

#include "engine/render/MeshLibrary.h"

namespace {

using engine::render::BuildMesh;
using engine::render::MeshId;
using engine::render::MeshVertex;

TEST(MeshLibrary, EveryMeshIsATriangleListOfRealArea) {
    for (int i = 0; i < engine::render::kMeshCount; ++i) {
        const std::vector<MeshVertex> m = BuildMesh(MeshId(i));
        ASSERT_FALSE(m.empty()) << "mesh " << i;
        ASSERT_EQ(m.size() % 3, 0u) << "mesh " << i;
        // Capsules are measured stretched (their side wall has no area until it is).
        auto pos = [&](std::size_t v) { return m[v].position + glm::vec3(0, m[v].stretch, 0); };
        int degenerate = 0;
        for (std::size_t t = 0; t < m.size(); t += 3) {
            for (int k = 0; k < 3; ++k) {
                ASSERT_TRUE(std::isfinite(m[t + k].position.x + m[t + k].position.y + m[t + k].position.z));
                ASSERT_GE(m[t + k].tint.r, 0.0f);
            }
            const float area = glm::length(glm::cross(pos(t + 1) - pos(t), pos(t + 2) - pos(t)));
            degenerate += area < 1e-7f ? 1 : 0;
        }
        EXPECT_EQ(degenerate, 0) << "mesh " << i << " has triangles of no area";
    }
}

TEST(MeshLibrary, CapsuleStretchesAlongYWithoutFolding) {
    // The far cap (stretch 1) lies at y >= 0 and the near cap at y <= 0, both of radius 1; the side wall
    // joins them. Stretched by L the capsule then spans -1 .. L + 1 with every triangle still facing out.
    const std::vector<MeshVertex> m = BuildMesh(MeshId::Capsule);
    int far = 0, near = 0;
    for (const MeshVertex& v : m) {
        EXPECT_NEAR(glm::length(v.position), 1.0f, 1e-4f);
        if (v.stretch > 0.5f) {
            EXPECT_GE(v.position.y, -1e-5f);
            ++far;
        } else {
            EXPECT_LE(v.position.y, 1e-5f);
            ++near;
        }
    }
    EXPECT_GT(far, 0);
    EXPECT_GT(near, 0);
    // Every triangle of the stretched capsule points away from its axis (no inside-out wall).
    const float L = 3.0f;
    for (std::size_t t = 0; t < m.size(); t += 3) {
        glm::vec3 p[3];
        for (int k = 0; k < 3; ++k) p[k] = m[t + k].position + glm::vec3(0, m[t + k].stretch * L, 0);
        const glm::vec3 n = glm::cross(p[1] - p[0], p[2] - p[0]);
        if (glm::length(n) < 1e-7f) continue;
        const glm::vec3 c = (p[0] + p[1] + p[2]) / 3.0f;
        const glm::vec3 axis(0, std::clamp(c.y, 0.0f, L), 0);
        EXPECT_GT(std::abs(glm::dot(glm::normalize(n), glm::normalize(c - axis))), 0.3f)
            << "triangle " << t / 3;
    }
}

TEST(MeshLibrary, EveryTriangleHasOneTint) {
    // The colour reaches the fragments without interpolation (flat), from one vertex of the triangle.
    for (int i = 0; i < engine::render::kMeshCount; ++i) {
        const std::vector<MeshVertex> m = BuildMesh(MeshId(i));
        for (std::size_t t = 0; t < m.size(); t += 3) {
            EXPECT_EQ(m[t].tint, m[t + 1].tint) << "mesh " << i << ", triangle " << t / 3;
            EXPECT_EQ(m[t].tint, m[t + 2].tint) << "mesh " << i << ", triangle " << t / 3;
        }
    }
}

TEST(MeshLibrary, GateFrameStandsWhereItsPostsAre) {
    // The gate's navigation posts stand at x = ±2.1 (0.3 wide) from y 0 to 4: the drawn posts must cover them.
    const std::vector<MeshVertex> m = BuildMesh(MeshId::Gate);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const MeshVertex& v : m) {
        minX = std::min(minX, v.position.x);
        maxX = std::max(maxX, v.position.x);
        minY = std::min(minY, v.position.y);
        maxY = std::max(maxY, v.position.y);
    }
    EXPECT_LE(minX, -2.25f);
    EXPECT_GE(maxX, 2.25f);
    EXPECT_LE(minY, 0.0f);
    EXPECT_GE(maxY, 4.0f);
}

TEST(MeshLibrary, IndexedMeshDrawsTheSameTrianglesWithFewerVertices) {
    for (int i = 0; i < engine::render::kMeshCount; ++i) {
        const std::vector<MeshVertex> m = BuildMesh(MeshId(i));
        const engine::render::IndexedMesh x = engine::render::Indexed(m);
        ASSERT_EQ(x.indices.size(), m.size()) << "mesh " << i;
        EXPECT_LT(x.vertices.size(), m.size()) << "mesh " << i;
        for (std::size_t k = 0; k < m.size(); ++k) {
            const MeshVertex& v = x.vertices.at(x.indices[k]);
            EXPECT_EQ(v.position, m[k].position) << "mesh " << i << " index " << k;
            EXPECT_EQ(v.tint, m[k].tint);
            EXPECT_EQ(v.stretch, m[k].stretch);
        }
    }
}

TEST(MeshLibrary, MeshesDrawnWithBackFacesCulledAreClosedAndFaceOutwards) {
    // A hole or an inward triangle would show the background through a culled mesh.
    const float L = 3.0f;
    for (int i = 0; i < engine::render::kMeshCount; ++i) {
        if (!engine::render::IsClosedOutward(MeshId(i))) continue;
        const std::vector<MeshVertex> m = BuildMesh(MeshId(i));
        auto pos = [&](std::size_t v) { return m[v].position + glm::vec3(0, m[v].stretch * L, 0); };
        auto key = [&](std::size_t v) {
            const glm::vec3 p = glm::round(pos(v) * 1e4f);
            return std::make_tuple(int(p.x), int(p.y), int(p.z));
        };
        std::map<std::pair<std::tuple<int, int, int>, std::tuple<int, int, int>>, int> edges;
        for (std::size_t t = 0; t < m.size(); t += 3) {
            const glm::vec3 n = glm::cross(pos(t + 1) - pos(t), pos(t + 2) - pos(t));
            const glm::vec3 c = (pos(t) + pos(t + 1) + pos(t + 2)) / 3.0f;
            const bool stretched = m[t].stretch + m[t + 1].stretch + m[t + 2].stretch > 0.0f;
            const glm::vec3 axis(0, std::clamp(c.y, 0.0f, stretched ? L : 0.0f), 0);
            EXPECT_GT(glm::dot(n, c - axis), 0.0f) << "mesh " << i << ", triangle " << t / 3 << ": inwards";
            for (int k = 0; k < 3; ++k) ++edges[{key(t + k), key(t + (k + 1) % 3)}];
        }
        for (const auto& [e, n] : edges) {
            if (e.first == e.second) continue;  // a pole's collapsed edge
            const auto back = edges.find({e.second, e.first});
            EXPECT_TRUE(back != edges.end() && back->second == n) << "mesh " << i << " has an open edge";
        }
    }
}

void CollectMeshNames(const nlohmann::json& j, std::set<std::string>& out) {
    if (j.is_object()) {
        if (j.value("type", "") == "Renderer" && j.contains("mesh") && j["mesh"].is_string())
            out.insert(j["mesh"].get<std::string>());
        for (const auto& [k, v] : j.items()) CollectMeshNames(v, out);
    } else if (j.is_array()) {
        for (const auto& v : j) CollectMeshNames(v, out);
    }
}

TEST(MeshLibrary, EveryMeshNamedInTheContentIsKnown) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(SKYCROWD_CONTENT)) {
        if (e.path().extension() != ".json") continue;
        std::ifstream in(e.path());
        const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << e.path();
        CollectMeshNames(j, names);
    }
    ASSERT_FALSE(names.empty()) << "no Renderer found under " << SKYCROWD_CONTENT;
    for (const std::string& n : names) EXPECT_TRUE(engine::render::IsKnownMesh(n)) << "content names mesh '" << n << "'";
    EXPECT_TRUE(names.count("stickman"));
}

}  // namespace
