#include "engine/render/MeshLibrary.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine::render {

namespace {

using Mesh = std::vector<MeshVertex>;

// Rings and segments of the spheres and capsules.
constexpr int kRings = 6, kSegments = 8;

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

void Box(Mesh& m, Vec3 lo, Vec3 hi, Vec3 tint) {
    Box(m, lo, hi, tint, tint);
}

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
        return Vec3{radius * std::sin(v) * std::cos(u), radius * std::cos(v),
                    radius * std::sin(v) * std::sin(u)};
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
    Quad(m, {-1.95f, 0.15f, 0.0f}, {-1.95f, 3.95f, 0.0f}, {1.95f, 3.95f, 0.0f}, {1.95f, 0.15f, 0.0f},
         Vec3(1.0f));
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
    {"box", MeshId::Box},       {"ground", MeshId::Ground},       {"track", MeshId::Ground},
    {"arena", MeshId::Arena},   {"startArea", MeshId::StartArea}, {"plate", MeshId::Plate},
    {"gate", MeshId::Gate},     {"glider", MeshId::Glider},       {"coin", MeshId::Coin},
    {"sphere", MeshId::Sphere}, {"capsule", MeshId::Capsule},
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
            return true;
        default:
            return false;
    }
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
        case MeshId::Ground:
            return GroundMesh();
        case MeshId::Arena:
            return ArenaMesh();
        case MeshId::StartArea:
            return StartAreaMesh();
        case MeshId::Plate:
            return PlateMesh();
        case MeshId::Gate:
            return GateMesh();
        case MeshId::GatePane:
            return GatePaneMesh();
        case MeshId::Glider:
            return GliderMesh();
        case MeshId::Coin:
            return CoinMesh();
        case MeshId::Sphere: {
            Mesh m;
            Sphere(m, 1.0f, kRings, kSegments, false);
            return m;
        }
        case MeshId::Capsule: {
            Mesh m;
            Sphere(m, 1.0f, kRings, kSegments, true);
            return m;
        }
        case MeshId::Count:
            break;
    }
    return {};
}

}  // namespace engine::render
