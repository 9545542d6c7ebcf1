#pragma once
// Gathering: one frame's instances, taken from what the World's components registered (Drawables.h) and
// nothing else, on the CPU alone (no GL): opaque meshes by kind, translucent panes, the figures' traced
// parts, the floors and the figures' shadows, trails and particles. The window renderer uploads and
// draws them; tests read them.
//
// Meshes whose bounds lie wholly out of view are left out (FrameStats::culled); a figure wholly out of
// view is not traced, but its shadow is still placed (it may fall in view). Main thread only.
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/anim/Figure.h"
#include "engine/anim/Trail.h"
#include "engine/core/Object.h"
#include "engine/render/DrawOrder.h"
#include "engine/render/GlyphAtlas.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/Shadows.h"
#include "engine/render/WorldRenderer.h"
#include "engine/scene/Drawables.h"

namespace engine {
class ParticleEffect;
class World;
}  // namespace engine

namespace engine::render {

struct Instance {
    Mat4 model;
    Color color;
    float stretch;
};

// A traced part as the shaders read it (kTracedVs).
struct TracedInstance {
    Vec4 a;       // one end in view space, and the radius
    Vec4 b;       // the other end, and the rectangle's u.x
    Vec4 centre;  // the rectangle's centre, and u.y
    Vec4 v;       // its other half side, and u.z
    Color color;
};

struct FlatVertex {
    Vec3 position;
    Vec2 uv;
    Color color;
};

struct Gathering {
    Gathering();

    /// The camera of the frame: `height` is the target's height in pixels (for sizes on screen).
    void SetView(const Mat4& view, const Mat4& proj, float nearClip, bool orthographic, int height);
    /// Clears the last frame's lists and gathers this frame's from the world's Drawables at game time
    /// `time`; counts go to `stats` (figures, culled meshes).
    void Gather(World& world, double time, FrameStats& stats);
    /// The figures' shadows on the floors gathered, as quads in `shadows`.
    void BuildShadows();

    // The atlas's regions the world's batches use (the renderer sets them once its atlas is built).
    AtlasRegion white, disc, soft;

    // This frame's lists.
    std::vector<Instance> opaque[kMeshCount];
    std::vector<Instance> translucent;   // panes
    std::vector<TracedInstance> traced;  // the figures' parts, in view space
    std::vector<FlatVertex> world2d;     // trails and particles
    // Their triangles: a particle is a quad, a trail a strip whose segments share the vertices at their
    // common points (half the vertices of a quad a segment, for the same triangles).
    std::vector<std::uint32_t> world2dIndices;
    // Shadows: what a figure can stand on and where each figure's feet are.
    struct Caster {
        Vec3 feet;  // between the hips, at the lowest foot's height
        float scale;
    };
    std::vector<ShadowFloor> floors;
    std::vector<Caster> casters;
    std::vector<FlatVertex> shadows;

    Mat4 view{1.0f}, proj{1.0f}, viewProj{1.0f};
    Vec3 eye{0.0f}, camRight{1, 0, 0}, camUp{0, 1, 0};
    float nearClip = 0.3f;
    bool orthographic = false;
    // The view's six planes (normals inwards, unit length) and whether a sphere reaches inside them all.
    std::array<Vec4, 6> frustum{};
    bool InView(Vec3 centre, float radius) const;
    float pixelsPerUnit = 1.0f;         // pixels a unit spans at a depth of one unit
    float meshRadius[kMeshCount] = {};  // each mesh's bounding sphere about its origin

    double time = 0;              // game time of the frame, seconds
    FrameStats* stats = nullptr;  // the frame's counts

    void Quad2d(std::vector<FlatVertex>& out, Vec3 a, Vec3 b, Vec3 c, Vec3 d, AtlasRegion r, Color color);

  private:
    void AddMesh(Drawable& d);
    void AddFigure(const Drawable& body);
    void AddTrail(const Trail& t);
    void AddParticles(const ParticleEffect& p);
    void AddSurface(const Mat4& model, float top, float half);
    // A figure's part: the capsule from `a` to `b` (world space), a ball when they meet.
    void Part(Vec3 a, Vec3 b, float radius, Color color);
    // The radius on screen, in pixels, of a ball of `radius` at `p`; huge at or behind the near plane.
    float PixelRadius(Vec3 p, float radius) const;

    // Each figure's bones, found by name once and checked every frame (alive, so named and still under the
    // figure) instead of searched for: the search was most of a crowd's gathering. Keyed by the figure's
    // object id; figures not drawn in a frame are forgotten.
    struct FigureBones {
        std::array<Ref<const GameObject>, kBoneCount> bones;
        std::uint64_t seen = 0;
    };
    std::unordered_map<std::uint64_t, FigureBones> figureBones;
    std::uint64_t gathers = 0;
    std::vector<Trail::Point> trailPoints;  // the drawn points of one trail
    std::vector<std::size_t> trailKept;     // their indices among the trail's points
};

}  // namespace engine::render
