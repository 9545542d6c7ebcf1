#pragma once
// The low-poly meshes the renderer knows, generated in code (no files, no GL): triangle lists in local
// units, shaded flat by the renderer. Content names a mesh by the Renderer's `mesh` field.
//
// Conventions: +y up, the track runs along +z. Boxes are unit-sized and centred on the origin unless a
// mesh says otherwise, so that the drawing component can scale them to its object's size.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine::render {

struct MeshVertex {
    Vec3 position;
    /// Multiplies the instance colour (1, 1, 1 keeps it): darker sides, lighter tiles, rims.
    Vec3 tint{1.0f};
    /// Capsules only: 1 for vertices of the far cap, which the instance stretches along +y; else 0.
    float stretch = 0.0f;
};

enum class MeshId {
    Box,        // unit cube, centred
    Ground,     // unit slab, top face at y 0 (scaled by the collider), darker sides, track edge stripes
    Arena,      // unit slab, top at y 0, with a ring painted on top
    StartArea,  // 10 × 10 pad at y 0 under the merge board
    Plate,      // unit tile with a raised rim (scaled by the collider, like Box)
    Gate,       // two posts and a beam, 4.5 wide and 4.3 tall, standing on y 0
    GatePane,   // the translucent panel inside the gate frame (drawn in the transparent pass)
    Glider,     // delta wing 1.8 wide with a keel, nose towards +z
    Coin,       // disc of radius 0.45 facing ±z, with a rim
    Sphere,     // radius 1 (low-poly)
    Capsule,    // radius 1, one cap around y 0 and one stretched towards +y
    Count
};
inline constexpr int kMeshCount = int(MeshId::Count);

/// The mesh a Renderer names; unknown names draw as a box (so a typo still shows where the object is).
MeshId MeshFromName(std::string_view name);
/// True for every name the renderer draws on purpose: the names above and "stickman" (drawn from bones).
bool IsKnownMesh(std::string_view name);
/// Meshes drawn with a translucent pane in the transparent pass (the pane is GatePane).
inline bool HasPane(MeshId id) {
    return id == MeshId::Gate;
}
/// The triangle list of a mesh (a multiple of 3 vertices).
std::vector<MeshVertex> BuildMesh(MeshId id);

/// A triangle list as shared vertices and indices into them: a software renderer transforms a vertex
/// shared by several triangles once instead of once per triangle.
struct IndexedMesh {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint16_t> indices;
};
IndexedMesh Indexed(const std::vector<MeshVertex>& triangles);
/// Meshes that are closed and wound counter-clockwise seen from outside: their back faces never show,
/// so they are drawn with back faces culled (under a model matrix that does not mirror).
bool IsClosedOutward(MeshId id);

}  // namespace engine::render
