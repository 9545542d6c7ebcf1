#include "engine/render/MeshLibrary.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine::render {

namespace {

using Mesh = std::vector<MeshVertex>;

// Rings and segments of the figure parts' spheres and capsules at each level of detail.
struct Detail {
    int rings, segments;
};
constexpr Detail kFull{6, 8}, kCoarse{4, 6}, kTiny{2, 4};

// How far a hidden cap may reach out of the part around it (JointCapsule).
constexpr float kJointSlackPixels = 1.0f / 3.0f;

void Tri(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 tint) {
    m.push_back({a, tint});
    m.push_back({b, tint});
    m.push_back({c, tint});
}

void Quad(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 tint) {
    Tri(m, a, b, c, tint);
    Tri(m, a, c, d, tint);
}

// An axis-aligned box; the top face gets its own tint so slabs read as floors.
void Box(Mesh& m, Vec3 lo, Vec3 hi, Vec3 top, Vec3 side) {
    const Vec3 bottom = side * 0.6f;
    Quad(m, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, top);
    Quad(m, {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}, bottom);
    Quad(m, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, side);
    Quad(m, {lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z}, side);
    Quad(m, {lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z}, side * 0.9f);
    Quad(m, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}, side * 0.9f);
}

void Box(Mesh& m, Vec3 lo, Vec3 hi, Vec3 tint) { Box(m, lo, hi, tint, tint); }

// A disc-faced cylinder along z, from z0 to z1.
void CylinderZ(Mesh& m, float radius, float z0, float z1, int sides, Vec3 face, Vec3 rim) {
    for (int i = 0; i < sides; ++i) {
        const float a0 = 2.0f * kPi * float(i) / float(sides);
        const float a1 = 2.0f * kPi * float(i + 1) / float(sides);
        const Vec3 p0{radius * std::cos(a0), radius * std::sin(a0), 0};
        const Vec3 p1{radius * std::cos(a1), radius * std::sin(a1), 0};
        const Vec3 f0{0, 0, z0}, f1{0, 0, z1};
        Tri(m, f1, p0 + f1, p1 + f1, face);
        Tri(m, f0, p1 + f0, p0 + f0, face);
        Quad(m, p0 + f0, p1 + f0, p1 + f1, p0 + f1, rim);
    }
}

// A latitude-longitude sphere; vertices with y above `splitY` are marked as stretching (capsules).
void Sphere(Mesh& m, float radius, int rings, int segments, bool splitCaps) {
    auto point = [&](int ring, int seg) {
        const float v = kPi * float(ring) / float(rings);
        const float u = 2.0f * kPi * float(seg) / float(segments);
        return Vec3{radius * std::sin(v) * std::cos(u), radius * std::cos(v), radius * std::sin(v) * std::sin(u)};
    };
    auto vertex = [&](Vec3 p, int ring) {
        MeshVertex vx{p, Vec3(1.0f)};
        // Rings of the upper half belong to the far cap; the equator ring is duplicated so that the
        // stretched side wall has its own triangles.
        vx.stretch = (splitCaps && ring * 2 <= rings) ? 1.0f : 0.0f;
        return vx;
    };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const Vec3 a = point(r, s), b = point(r + 1, s), c = point(r + 1, s + 1), d = point(r, s + 1);
            MeshVertex va = vertex(a, r), vb = vertex(b, r + 1), vc = vertex(c, r + 1), vd = vertex(d, r);
            if (splitCaps && r * 2 + 2 <= rings) vb.stretch = vc.stretch = 1.0f;
            if (splitCaps && r * 2 >= rings) va.stretch = vd.stretch = 0.0f;
            // At the poles one of the quad's two triangles has no area: leave it out.
            // Wound counter-clockwise seen from outside, like the side wall, so back faces can be culled.
            if (r + 1 < rings) m.insert(m.end(), {va, vc, vb});
            if (r > 0) m.insert(m.end(), {va, vd, vc});
        }
    }
    if (splitCaps) {
        // The side wall between the equator of the near cap (stretch 0) and of the far cap (stretch 1).
        const int eq = rings / 2;
        for (int s = 0; s < segments; ++s) {
            const Vec3 a = point(eq, s), d = point(eq, s + 1);
            MeshVertex lo0{a, Vec3(1.0f), 0.0f}, lo1{d, Vec3(1.0f), 0.0f};
            MeshVertex hi0{a, Vec3(1.0f), 1.0f}, hi1{d, Vec3(1.0f), 1.0f};
            m.insert(m.end(), {lo0, hi0, hi1, lo0, hi1, lo1});
        }
    }
}

// The capsule of `rings` and `segments` whose near cap (below the side wall) is one ring of triangles from
// its equator to its pole.
Mesh CapsuleWithConeCap(Detail detail) {
    const int rings = detail.rings, segments = detail.segments;
    Mesh full;
    Sphere(full, 1.0f, rings, segments, true);
    Mesh m;
    for (std::size_t t = 0; t < full.size(); t += 3) {
        bool nearCap = true, below = false;
        for (std::size_t k = t; k < t + 3; ++k) {
            nearCap = nearCap && full[k].stretch == 0.0f;
            below = below || full[k].position.y < -1e-5f;
        }
        if (!(nearCap && below))
            m.insert(m.end(), full.begin() + std::ptrdiff_t(t), full.begin() + std::ptrdiff_t(t + 3));
    }
    // Wound as the sphere's last ring is: equator point, the next one, the pole.
    const MeshVertex pole{{0.0f, -1.0f, 0.0f}, Vec3(1.0f), 0.0f};
    for (int s = 0; s < segments; ++s) {
        const float u0 = 2.0f * kPi * float(s) / float(segments),
                    u1 = 2.0f * kPi * float(s + 1) / float(segments);
        // The equator as Sphere computes it (sin(pi / 2) is not exactly 1 in floats), so that edges match.
        const float v = kPi * float(rings / 2) / float(rings);
        const MeshVertex a{
            {std::sin(v) * std::cos(u0), std::cos(v), std::sin(v) * std::sin(u0)}, Vec3(1.0f), 0.0f};
        const MeshVertex d{
            {std::sin(v) * std::cos(u1), std::cos(v), std::sin(v) * std::sin(u1)}, Vec3(1.0f), 0.0f};
        m.insert(m.end(), {a, d, pole});
    }
    return m;
}

Mesh GroundMesh() {
    Mesh m;
    // Grass slab with darker sides, and two light stripes along the edges of the track.
    Box(m, {-0.5f, -1.0f, -0.5f}, {0.5f, 0.0f, 0.5f}, Vec3(1.0f), Vec3(0.62f, 0.55f, 0.45f));
    const float y = 0.004f;
    Quad(m, {-0.47f, y, -0.5f}, {-0.47f, y, 0.5f}, {-0.44f, y, 0.5f}, {-0.44f, y, -0.5f}, Vec3(1.35f));
    Quad(m, {0.44f, y, -0.5f}, {0.44f, y, 0.5f}, {0.47f, y, 0.5f}, {0.47f, y, -0.5f}, Vec3(1.35f));
    return m;
}

Mesh ArenaMesh() {
    Mesh m;
    Box(m, {-0.5f, -1.0f, -0.5f}, {0.5f, 0.0f, 0.5f}, Vec3(1.0f), Vec3(0.7f, 0.62f, 0.55f));
    // A ring painted on the floor where the fight happens.
    const int sides = 32;
    const float y = 0.004f, r0 = 0.28f, r1 = 0.31f;
    for (int i = 0; i < sides; ++i) {
        const float a0 = 2.0f * kPi * float(i) / float(sides), a1 = 2.0f * kPi * float(i + 1) / float(sides);
        auto at = [&](float r, float a) { return Vec3{r * std::cos(a), y, r * std::sin(a) * 0.625f}; };
        Quad(m, at(r0, a0), at(r1, a0), at(r1, a1), at(r0, a1), Vec3(1.2f, 1.2f, 1.25f));
    }
    return m;
}

Mesh StartAreaMesh() {
    Mesh m;
    // A pad under the merge board with a border a shade darker (the plates are objects of their own).
    Box(m, {-5.0f, -0.3f, -5.0f}, {5.0f, 0.0f, 5.0f}, Vec3(0.9f), Vec3(0.7f));
    Box(m, {-4.6f, 0.0f, -4.6f}, {4.6f, 0.01f, 4.6f}, Vec3(1.0f), Vec3(0.8f));
    return m;
}

Mesh PlateMesh() {
    Mesh m;
    // A unit tile with a raised rim, scaled by the plate's collider.
    Box(m, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.3f, 0.5f}, Vec3(0.8f), Vec3(0.6f));
    Box(m, {-0.4f, 0.3f, -0.4f}, {0.4f, 0.5f, 0.4f}, Vec3(1.1f), Vec3(0.85f));
    return m;
}

Mesh GateMesh() {
    Mesh m;
    const Vec3 white(1.0f), shade(0.8f);
    Box(m, {-2.3f, 0.0f, -0.2f}, {-1.95f, 4.3f, 0.2f}, white, shade);
    Box(m, {1.95f, 0.0f, -0.2f}, {2.3f, 4.3f, 0.2f}, white, shade);
    Box(m, {-2.3f, 3.95f, -0.22f}, {2.3f, 4.35f, 0.22f}, white, shade);
    Box(m, {-2.3f, -0.1f, -0.22f}, {2.3f, 0.15f, 0.22f}, white, shade);
    return m;
}

Mesh GatePaneMesh() {
    Mesh m;
    Quad(m, {-1.95f, 0.15f, 0.0f}, {-1.95f, 3.95f, 0.0f}, {1.95f, 3.95f, 0.0f}, {1.95f, 0.15f, 0.0f}, Vec3(1.0f));
    return m;
}

Mesh GliderMesh() {
    Mesh m;
    const Vec3 nose{0, 0.05f, 0.7f}, tipL{-0.9f, 0, -0.3f}, tipR{0.9f, 0, -0.3f}, tail{0, 0.02f, -0.1f};
    const Vec3 keel{0, -0.12f, 0.1f};
    Tri(m, nose, tipL, tail, Vec3(1.0f));
    Tri(m, nose, tail, tipR, Vec3(0.92f));
    // The keel under the wing, in a darker tint so the wing reads from the side.
    Tri(m, nose, keel, tail, Vec3(0.55f));
    // A bar the figure holds.
    Box(m, {-0.35f, -0.42f, 0.08f}, {0.35f, -0.38f, 0.12f}, Vec3(0.35f));
    Box(m, {-0.02f, -0.42f, 0.08f}, {0.02f, 0.0f, 0.12f}, Vec3(0.35f));
    return m;
}

Mesh CoinMesh() {
    Mesh m;
    CylinderZ(m, 0.45f, -0.06f, 0.06f, 14, Vec3(1.0f), Vec3(0.75f));
    // A raised inner disc on both faces.
    CylinderZ(m, 0.3f, 0.06f, 0.08f, 14, Vec3(1.15f), Vec3(0.85f));
    CylinderZ(m, 0.3f, -0.08f, -0.06f, 14, Vec3(1.15f), Vec3(0.85f));
    return m;
}

}  // namespace

namespace {
struct NamedMesh {
    std::string_view name;
    MeshId id;
};
constexpr NamedMesh kNames[] = {
    {"box", MeshId::Box},     {"ground", MeshId::Ground},       {"track", MeshId::Ground}, {"arena", MeshId::Arena},
    {"startArea", MeshId::StartArea}, {"plate", MeshId::Plate}, {"gate", MeshId::Gate},   {"glider", MeshId::Glider},
    {"coin", MeshId::Coin},   {"sphere", MeshId::Sphere},       {"capsule", MeshId::Capsule},
};
}  // namespace

IndexedMesh Indexed(const std::vector<MeshVertex>& triangles) {
    IndexedMesh out;
    out.indices.reserve(triangles.size());
    for (const MeshVertex& v : triangles) {
        // Only bit-equal vertices merge, so the drawn triangles are exactly the listed ones.
        std::size_t i = 0;
        for (; i < out.vertices.size(); ++i) {
            const MeshVertex& u = out.vertices[i];
            if (u.position == v.position && u.tint == v.tint && u.stretch == v.stretch) break;
        }
        if (i == out.vertices.size()) out.vertices.push_back(v);
        out.indices.push_back(std::uint16_t(i));
    }
    return out;
}

bool IsClosedOutward(MeshId id) {
    switch (id) {
        case MeshId::Sphere:
        case MeshId::Capsule:
        case MeshId::SphereCoarse:
        case MeshId::CapsuleCoarse:
        case MeshId::SphereTiny:
        case MeshId::CapsuleTiny:
        case MeshId::CapsuleInset:
        case MeshId::CapsuleCoarseInset:
            return true;
        default: return false;
    }
}

MeshId FigurePartMesh(MeshId id, float pixels) {
    // A circle drawn with n sides is off by r (1 - cos(pi / n)): 8 sides 0.08 r, 6 sides 0.13 r, 4 sides
    // 0.29 r; the caps' rings follow the sides. Under 5.5 pixels of radius six sides stay within about
    // three quarters of a pixel, under 2.5 pixels four do: on flat-shaded facets, moving figures, no one
    // sees the difference, and a crowd's parts are mostly that small.
    if (id != MeshId::Sphere && id != MeshId::Capsule) return id;
    const bool capsule = id == MeshId::Capsule;
    if (pixels < 2.5f) return capsule ? MeshId::CapsuleTiny : MeshId::SphereTiny;
    if (pixels < 5.5f) return capsule ? MeshId::CapsuleCoarse : MeshId::SphereCoarse;
    return id;
}

namespace {
// How near the centre of a capsule's far end its faces come, in radii: the drawn end holds that end's ball
// shrunk by this. The same at the near end (the caps mirror each other).
float InnerReach(MeshId capsule) {
    const std::vector<MeshVertex> m = BuildMesh(capsule);
    const float length = 2.0f;
    const Vec3 centre(0.0f, length, 0.0f);
    float reach = 1.0f;
    for (std::size_t t = 0; t < m.size(); t += 3) {
        Vec3 p[3];
        for (std::size_t k = 0; k < 3; ++k)
            p[k] = m[t + k].position + Vec3(0.0f, m[t + k].stretch * length, 0.0f);
        const Vec3 n = glm::cross(p[1] - p[0], p[2] - p[0]);
        if (glm::length(n) > 1e-7f) reach = std::min(reach, glm::dot(glm::normalize(n), p[0] - centre));
    }
    return reach;
}
}  // namespace

MeshId JointCapsule(MeshId mesh, MeshId outer, float offset, float radius, float outerRadius,
                    float outerPixels) {
    const MeshId inset = mesh == MeshId::Capsule         ? MeshId::CapsuleInset
                         : mesh == MeshId::CapsuleCoarse ? MeshId::CapsuleCoarseInset
                                                         : mesh;
    if (inset == mesh || offset + radius > outerRadius) return mesh;
    // A full capsule in a full one, as it always has: the full faces come within 0.11 r of their ball.
    if (mesh == MeshId::Capsule && outer == MeshId::Capsule) return inset;
    // Coarser ends lie further inside their ball (0.58 r for the tiniest), so the cap, within offset +
    // radius of the end's centre, may reach out of the end's faces by what that exceeds their inner
    // reach. While that is a small part of a pixel no one sees the cone (inside the cap) instead.
    static const std::array<float, kMeshCount> reach = [] {
        std::array<float, kMeshCount> r{};  // 0: not an end a limb starts in
        for (MeshId id : {MeshId::Capsule, MeshId::CapsuleCoarse, MeshId::CapsuleTiny})
            r[std::size_t(id)] = InnerReach(id);
        return r;
    }();
    const float inner = reach[std::size_t(outer)];
    if (inner <= 0.0f) return mesh;
    const float out = (offset + radius - inner * outerRadius) / outerRadius * outerPixels;
    return out <= kJointSlackPixels ? inset : mesh;
}

MeshId MeshFromName(std::string_view name) {
    for (const NamedMesh& e : kNames)
        if (e.name == name) return e.id;
    return MeshId::Box;
}

bool IsKnownMesh(std::string_view name) {
    if (name == "stickman") return true;
    for (const NamedMesh& e : kNames)
        if (e.name == name) return true;
    return false;
}

std::vector<MeshVertex> BuildMesh(MeshId id) {
    switch (id) {
        case MeshId::Box: {
            Mesh m;
            Box(m, Vec3(-0.5f), Vec3(0.5f), Vec3(1.0f), Vec3(0.85f));
            return m;
        }
        case MeshId::Ground: return GroundMesh();
        case MeshId::Arena: return ArenaMesh();
        case MeshId::StartArea: return StartAreaMesh();
        case MeshId::Plate: return PlateMesh();
        case MeshId::Gate: return GateMesh();
        case MeshId::GatePane: return GatePaneMesh();
        case MeshId::Glider: return GliderMesh();
        case MeshId::Coin: return CoinMesh();
        case MeshId::Sphere: {
            Mesh m;
            Sphere(m, 1.0f, kFull.rings, kFull.segments, false);
            return m;
        }
        case MeshId::Capsule: {
            Mesh m;
            Sphere(m, 1.0f, kFull.rings, kFull.segments, true);
            return m;
        }
        case MeshId::SphereCoarse:
        case MeshId::CapsuleCoarse: {
            Mesh m;
            Sphere(m, 1.0f, kCoarse.rings, kCoarse.segments, id == MeshId::CapsuleCoarse);
            return m;
        }
        case MeshId::SphereTiny:
        case MeshId::CapsuleTiny: {
            Mesh m;
            Sphere(m, 1.0f, kTiny.rings, kTiny.segments, id == MeshId::CapsuleTiny);
            return m;
        }
        case MeshId::CapsuleInset:
            return CapsuleWithConeCap(kFull);
        case MeshId::CapsuleCoarseInset:
            return CapsuleWithConeCap(kCoarse);
        case MeshId::Count: break;
    }
    return {};
}

}  // namespace engine::render
