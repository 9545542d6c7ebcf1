// NavSystem::DebugDraw: the surfaces' meshes and their agents through Detour's debug-draw interface, which
// hands out vertices in the surface's own frame; they are turned into world lines and triangles here.
#include <recastnavigation/DebugDraw.h>
#include <recastnavigation/DetourDebugDraw.h>

#include <cmath>
#include <vector>

#include "engine/core/DebugGeometry.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavSurface.h"
#include "engine/nav/NavSurfaceMesh.h"
#include "engine/nav/NavSystem.h"

namespace engine {
namespace {

Color FromRgba(unsigned int c) {
    return Color(float(c & 0xff), float((c >> 8) & 0xff), float((c >> 16) & 0xff), float((c >> 24) & 0xff)) /
           255.0f;
}

// Collects one surface's primitives. Points (the mesh's vertices) are left out: the edges show them.
class Collector final : public duDebugDraw {
  public:
    Collector(const NavSurface& surface, DebugGeometry& out) : surface_(surface), out_(out) {}

    void depthMask(bool) override {}
    void texture(bool) override {}
    void begin(duDebugDrawPrimitives prim, float) override {
        prim_ = prim;
        vertices_.clear();
    }
    void vertex(const float* p, unsigned int color) override { vertex(p[0], p[1], p[2], color); }
    void vertex(float x, float y, float z, unsigned int color) override {
        vertices_.push_back({surface_.SurfaceToWorld(Vec3(x, y, z)), FromRgba(color)});
    }
    void vertex(const float* p, unsigned int color, const float*) override {
        vertex(p[0], p[1], p[2], color);
    }
    void vertex(float x, float y, float z, unsigned int color, float, float) override {
        vertex(x, y, z, color);
    }
    void end() override {
        const auto& v = vertices_;
        switch (prim_) {
            case DU_DRAW_LINES:
                for (std::size_t i = 0; i + 1 < v.size(); i += 2) out_.Line(v[i].p, v[i + 1].p, v[i].c);
                break;
            case DU_DRAW_TRIS:
                for (std::size_t i = 0; i + 2 < v.size(); i += 3)
                    out_.Triangle(v[i].p, v[i + 1].p, v[i + 2].p, v[i].c);
                break;
            case DU_DRAW_QUADS:
                for (std::size_t i = 0; i + 3 < v.size(); i += 4)
                    out_.Quad(v[i].p, v[i + 1].p, v[i + 2].p, v[i + 3].p, v[i].c);
                break;
            case DU_DRAW_POINTS:
                break;
        }
        vertices_.clear();
    }

  private:
    struct Vertex {
        Vec3 p;
        Color c;
    };
    const NavSurface& surface_;
    DebugGeometry& out_;
    duDebugDrawPrimitives prim_ = DU_DRAW_LINES;
    std::vector<Vertex> vertices_;
};

}  // namespace

void NavSystem::DebugDraw(DebugGeometry& out) const {
    for (const NavSurface* s : surfaces_) {
        if (!s->mesh_) continue;
        const NavSurfaceMesh& m = *s->mesh_;
        Collector dd(*s, out);
        // Tiles in their own colours: Detour's one area colour is lost on a green floor.
        duDebugDrawNavMesh(&dd, *m.mesh, DU_DRAWNAVMESH_COLOR_TILES);
        // Each agent: a ring of its radius where the crowd has it, and a stroke along its velocity.
        const unsigned int ring = duRGBA(255, 210, 40, 230), stroke = duRGBA(255, 255, 255, 230);
        for (const NavAgent* a : m.members) {
            const dtCrowdAgent* ag = m.crowd->getAgent(a->crowdIndex_);
            if (!ag || !ag->active) continue;
            const float* p = ag->npos;
            const float y = p[1] + 0.05f;
            duDebugDrawCircle(&dd, p[0], y, p[2], ag->params.radius, ring, 1.0f);
            dd.begin(DU_DRAW_LINES, 1.0f);
            dd.vertex(p[0], y, p[2], stroke);
            dd.vertex(p[0] + ag->vel[0] * 0.5f, y, p[2] + ag->vel[2] * 0.5f, stroke);
            dd.end();
        }
    }
}

}  // namespace engine
