#pragma once
// The state of a WorldRenderer: its GL objects, the atlas and the frame's lists (Gathering). Internal
// to engine/render; its member functions live by concern: WorldRenderer.cpp (set-up and the passes),
// UiPass.cpp (the UI's rectangles and text).
#include "engine/render/Gl.h"

#include <string>
#include <vector>

#include "engine/render/DrawOrder.h"
#include "engine/render/Gathering.h"
#include "engine/render/GlBuffers.h"
#include "engine/render/GlyphAtlas.h"
#include "engine/render/WorldRenderer.h"

namespace engine {
class Text;
struct UiRect;
}  // namespace engine

namespace engine::render {

struct WorldRenderer::Impl : Gathering {
    // This frame's sky and land: the level's SkyLook, or the defaults of Shaders.h.
    Vec3 skyTopColor{0.0f}, skyHorizonColor{0.0f}, landColor{0.0f};
    GLuint meshProgram = 0, skyProgram = 0, flatProgram = 0, tracedProgram = 0;
    GLuint emptyVao = 0;
    // The traced parts' rectangle (four corners, two triangles).
    GLuint tracedVao = 0, tracedCorners = 0, tracedIndices = 0;
    StreamBuffer tracedBuffers[kFramesInFlight];
    void DrawTraced(const std::vector<TracedInstance>& parts, StreamBuffer& buffer);
    struct MeshBuffers {
        GLuint vao = 0, vbo = 0, ebo = 0;
        GLsizei count = 0;  // indices
    };
    MeshBuffers meshes[kMeshCount];
    StreamBuffer instanceBuffers[kFramesInFlight];
    StreamBuffer warmUpInstances;
    StreamBuffer flatBuffers[kFramesInFlight][kFlatPassCount];
    // Every flat batch is quads of four vertices; this one index list (0 1 2 0 2 3, then the same four on)
    // serves them all. Six vertices a quad made a software renderer shade the two shared corners twice.
    GLuint quadIndices = 0;
    std::size_t quadIndexCapacity = 0;  // quads
    void DrawQuads(std::size_t vertices);
    int slot = 0;            // which of the buffers this frame writes
    GLuint instanceVbo = 0;  // this frame's instances, for DrawMeshes
    StreamBuffer& Flat(FlatPass pass) { return flatBuffers[slot][pass]; }
    GlyphAtlas atlas;

    // Uniform locations.
    GLint meshViewProj = -1, meshEye = -1, meshSun = -1, meshFog = -1, meshFogDensity = -1, meshChecker = -1;
    GLint skyInv = -1, skyEye = -1, skyTop = -1, skyHorizon = -1, skyBelow = -1;
    GLint flatViewProj = -1, flatAtlas = -1;
    GLint tracedProj = -1, tracedDepth = -1, tracedOrthographic = -1, tracedSun = -1, tracedUp = -1,
          tracedFog = -1, tracedFogDensity = -1;

    std::vector<Instance> all;  // this frame's instances as uploaded
    GLuint world2dIndexBuffers[kFramesInFlight] = {};
    GLsizeiptr world2dIndexCapacity[kFramesInFlight] = {};
    std::vector<FlatVertex> ui;
    NearestFirstScratch<Instance> sortScratch;  // for sorting `opaque`, kept so that it allocates once

    bool Init(const std::string& fontPath, std::string& error, InitTimes& times);
    void Shutdown();

    // The UI of UiSystem::DrawList() and the bars of the world's Drawables, into `ui`.
    void GatherUi(World& world, int width, int height);
    void Rect(float x0, float y0, float x1, float y1, AtlasRegion r, Color color);
    void RoundedRect(const UiRect& rect, Color color, float radius);
    void DrawText(const Text& text, const UiRect& rect, Color color, float pixelSize);

    // Draws list[first, first + count); the first `culled` of them with back faces culled.
    void DrawMeshes(const std::vector<Instance>& list, MeshId id, std::size_t first, std::size_t count,
                    std::size_t culled = 0);
    // Moves the instances whose back faces may be culled to the front of the list; returns how many.
    std::size_t CullableFirst(std::vector<Instance>& list, MeshId id) const;
    void WarmUp();
    bool warmedUp = false;
};

}  // namespace engine::render
