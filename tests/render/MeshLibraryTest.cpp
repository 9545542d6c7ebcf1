// The meshes made in code: every one is a sound triangle list, the stretchable capsule stretches without
// folding, the gate frame stands where its navigation posts are, and every mesh name in the content is
// one the renderer knows (a typo would otherwise draw as a plain box).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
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
    // Likewise for the coarser capsules of figures small on screen.
    for (MeshId id : {MeshId::Capsule, MeshId::CapsuleCoarse, MeshId::CapsuleTiny, MeshId::CapsuleInset,
                      MeshId::CapsuleCoarseInset}) {
        SCOPED_TRACE(int(id));
        const std::vector<MeshVertex> m = BuildMesh(id);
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
            EXPECT_GT(std::abs(glm::dot(glm::normalize(n), glm::normalize(c - axis))), 0.3f) << "triangle " << t / 3;
        }
    }
}

TEST(MeshLibrary, FigurePartsSmallOnScreenTakeFewerTriangles) {
    // Near parts keep the full mesh; smaller ones step down, never up, and a sphere stays a sphere (no
    // stretching vertices) and a capsule a capsule.
    struct Case {
        float pixels;
        MeshId sphere, capsule;
    };
    const Case cases[] = {
        {1e9f, MeshId::Sphere, MeshId::Capsule},
        {40.0f, MeshId::Sphere, MeshId::Capsule},
        {5.5f, MeshId::Sphere, MeshId::Capsule},
        {5.4f, MeshId::SphereCoarse, MeshId::CapsuleCoarse},
        {2.5f, MeshId::SphereCoarse, MeshId::CapsuleCoarse},
        {2.4f, MeshId::SphereTiny, MeshId::CapsuleTiny},
        {0.0f, MeshId::SphereTiny, MeshId::CapsuleTiny},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::render::FigurePartMesh(MeshId::Sphere, c.pixels), c.sphere) << c.pixels;
        EXPECT_EQ(engine::render::FigurePartMesh(MeshId::Capsule, c.pixels), c.capsule) << c.pixels;
    }
    EXPECT_EQ(engine::render::FigurePartMesh(MeshId::Box, 0.0f), MeshId::Box);
    auto stretches = [](MeshId id) {
        for (const MeshVertex& v : BuildMesh(id))
            if (v.stretch != 0.0f) return true;
        return false;
    };
    const MeshId spheres[] = {MeshId::Sphere, MeshId::SphereCoarse, MeshId::SphereTiny};
    const MeshId capsules[] = {MeshId::Capsule, MeshId::CapsuleCoarse, MeshId::CapsuleTiny};
    for (int k = 0; k < 3; ++k) {
        EXPECT_FALSE(stretches(spheres[k]));
        EXPECT_TRUE(stretches(capsules[k]));
        if (k > 0) {
            EXPECT_LT(BuildMesh(spheres[k]).size(), BuildMesh(spheres[k - 1]).size());
            EXPECT_LT(BuildMesh(capsules[k]).size(), BuildMesh(capsules[k - 1]).size());
        }
    }
}

TEST(MeshLibrary, LimbStartingInsideAThickerEndDropsItsHiddenCap) {
    // Only while the start's ball lies wholly inside that end's ball: a joint pulled apart (a ragdoll) or
    // a thicker limb keeps its round cap. A full capsule in a full one always drops it; otherwise the cap
    // may reach out of the end's coarser faces, so only while the end is small enough on screen.
    struct Case {
        const char* label;
        MeshId mesh, outer;
        float offset, radius, outerRadius, outerPixels;
        MeshId expected;
    };
    const MeshId full = MeshId::Capsule, coarse = MeshId::CapsuleCoarse, tiny = MeshId::CapsuleTiny;
    const Case cases[] = {
        {"elbow: same centre, thinner", full, full, 0.0f, 0.9f, 1.0f, 8.0f, MeshId::CapsuleInset},
        {"just inside", full, full, 0.1f, 0.9f, 1.0f, 8.0f, MeshId::CapsuleInset},
        {"pulled out of the joint", full, full, 0.2f, 0.9f, 1.0f, 8.0f, full},
        {"as thick: same centre", full, full, 0.0f, 1.0f, 1.0f, 8.0f, MeshId::CapsuleInset},
        {"thicker than the end", full, full, 0.0f, 1.1f, 1.0f, 8.0f, full},
        {"full in full, however near", full, full, 0.0f, 0.9f, 1.0f, 1e9f, MeshId::CapsuleInset},
        {"coarse knee, small", coarse, coarse, 0.0f, 0.9f, 1.0f, 3.0f, MeshId::CapsuleCoarseInset},
        {"coarse knee, larger", coarse, coarse, 0.0f, 0.9f, 1.0f, 5.0f, coarse},
        {"coarse shoulder", coarse, coarse, 0.0f, 0.87f, 1.0f, 5.4f, MeshId::CapsuleCoarseInset},
        {"coarse, pulled out", coarse, coarse, 0.2f, 0.9f, 1.0f, 1.0f, coarse},
        {"coarse, thicker", coarse, coarse, 0.0f, 1.1f, 1.0f, 0.1f, coarse},
        {"coarse, at the near plane", coarse, coarse, 0.0f, 0.87f, 1.0f, 1e9f, coarse},
        {"coarse in full", coarse, full, 0.0f, 0.9f, 1.0f, 40.0f, MeshId::CapsuleCoarseInset},
        {"full in coarse, small", full, coarse, 0.0f, 0.9f, 1.0f, 3.0f, MeshId::CapsuleInset},
        {"full in coarse, larger", full, coarse, 0.0f, 0.9f, 1.0f, 5.0f, full},
        {"coarse in tiny, under a pixel", coarse, tiny, 0.0f, 0.9f, 1.0f, 0.8f, MeshId::CapsuleCoarseInset},
        {"coarse in tiny", coarse, tiny, 0.0f, 0.9f, 1.0f, 2.0f, coarse},
        {"tiny limb: its cap is a cone already", tiny, tiny, 0.0f, 0.5f, 1.0f, 0.5f, tiny},
        {"in a ball, not a capsule", coarse, MeshId::SphereCoarse, 0.0f, 0.5f, 1.0f, 1.0f, coarse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(
            engine::render::JointCapsule(c.mesh, c.outer, c.offset, c.radius, c.outerRadius, c.outerPixels),
            c.expected);
    }
}

TEST(MeshLibrary, InsetCapsuleIsTheCapsuleWithAConeForItsNearCap) {
    // Down to its side wall the same triangles; below it fewer, with corners among the cap's own (the pole
    // to a float's rounding), so the cone lies inside the cap it replaces.
    for (const auto& [base, cone] : {std::pair{MeshId::Capsule, MeshId::CapsuleInset},
                                     std::pair{MeshId::CapsuleCoarse, MeshId::CapsuleCoarseInset}}) {
        SCOPED_TRACE(int(cone));
        const std::vector<MeshVertex> full = BuildMesh(base), inset = BuildMesh(cone);
        EXPECT_LT(inset.size(), full.size());
        auto above = [](const std::vector<MeshVertex>& m) {
            std::vector<MeshVertex> out;
            for (std::size_t t = 0; t < m.size(); t += 3) {
                bool wallOrFar = false;
                for (std::size_t k = t; k < t + 3; ++k) wallOrFar = wallOrFar || m[k].stretch > 0.0f;
                if (wallOrFar)
                    out.insert(out.end(), m.begin() + std::ptrdiff_t(t), m.begin() + std::ptrdiff_t(t + 3));
            }
            return out;
        };
        const std::vector<MeshVertex> keptFull = above(full), keptInset = above(inset);
        ASSERT_EQ(keptFull.size(), keptInset.size());
        for (std::size_t v = 0; v < keptFull.size(); ++v) {
            EXPECT_EQ(keptFull[v].position, keptInset[v].position) << v;
            EXPECT_EQ(keptFull[v].stretch, keptInset[v].stretch) << v;
        }
        for (const MeshVertex& v : inset)
            if (v.stretch == 0.0f) {
                const bool corner = std::any_of(full.begin(), full.end(), [&](const MeshVertex& f) {
                    return f.stretch == 0.0f && glm::length(f.position - v.position) < 1e-6f;
                });
                EXPECT_TRUE(corner) << v.position.x << " " << v.position.y << " " << v.position.z;
            }
    }
}

TEST(MeshLibrary, DroppedCapStaysInsideTheEndAroundIt) {
    // Place the meshes as a joint is drawn: a thicker capsule's end (far or near) around the start of a
    // limb turned every which way. Wherever JointCapsule drops the limb's cap, none of that cap's corners
    // (nor, as its faces span them, the cap) reaches past the end's faces by more than a third of a pixel.
    // A full capsule in a full one keeps the rule it had and is left out.
    const MeshId capsules[] = {MeshId::Capsule, MeshId::CapsuleCoarse, MeshId::CapsuleTiny};
    const float L = 3.0f;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const auto direction = [&] { return glm::normalize(glm::vec3(unit(rng), unit(rng), unit(rng)) + 1e-3f); };
    int dropped = 0;
    for (MeshId outer : capsules)
        for (const float farEnd : {1.0f, 0.0f}) {
            // The end's faces as planes (outward normal, a point), its centre at the origin.
            std::vector<std::pair<glm::vec3, glm::vec3>> faces;
            const std::vector<MeshVertex> end = BuildMesh(outer);
            for (std::size_t t = 0; t < end.size(); t += 3) {
                glm::vec3 p[3];
                for (std::size_t k = 0; k < 3; ++k)
                    p[k] = end[t + k].position + glm::vec3(0, (end[t + k].stretch - farEnd) * L, 0);
                const glm::vec3 n = glm::cross(p[1] - p[0], p[2] - p[0]);
                if (glm::length(n) > 1e-7f) faces.push_back({glm::normalize(n), p[0]});
            }
            for (MeshId mesh : {MeshId::Capsule, MeshId::CapsuleCoarse}) {
                if (mesh == MeshId::Capsule && outer == MeshId::Capsule) continue;
                std::vector<glm::vec3> cap;
                for (const MeshVertex& v : BuildMesh(mesh))
                    if (v.stretch == 0.0f && v.position.y < 0.0f &&
                        std::find(cap.begin(), cap.end(), v.position) == cap.end())
                        cap.push_back(v.position);
                for (const float radius : {0.8f, 0.87f, 0.9f, 0.95f})
                    for (const float offset : {0.0f, 0.03f})
                        for (const float pixels : {0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 5.4f, 8.0f}) {
                            if (engine::render::JointCapsule(mesh, outer, offset, radius, 1.0f, pixels) ==
                                mesh)
                                continue;
                            ++dropped;
                            float past = -1.0f;
                            for (int turn = 0; turn < 50; ++turn) {
                                const glm::quat q =
                                    glm::normalize(glm::quat(unit(rng), unit(rng), unit(rng), unit(rng)));
                                const glm::vec3 start = offset * direction();
                                for (const glm::vec3& c : cap) {
                                    const glm::vec3 corner = start + q * (radius * c);
                                    for (const auto& [n, at] : faces)
                                        past = std::max(past, glm::dot(n, corner - at));
                                }
                            }
                            EXPECT_LE(past * pixels, 1.0f / 3.0f + 1e-4f)
                                << "limb " << int(mesh) << " in " << int(outer) << ", radius " << radius
                                << ", offset " << offset << ", " << pixels << " px, far end " << farEnd;
                        }
            }
        }
    EXPECT_GT(dropped, 0);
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
