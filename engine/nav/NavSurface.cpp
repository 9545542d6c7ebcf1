/*
 * Gives a walkable rectangle its navigation mesh and its place in the world's navigation. Awake
 * has to run before OnEnable: it builds the mesh from the reflected fields, and when that fails
 * mesh_ stays null, the error is logged and OnEnable does not register the surface. The coordinate
 * helpers use position and rotation alone, so lengths are the same in both frames.
 */
#include "engine/nav/NavSurface.h"

#include <cstdio>

#include "engine/content/Fields.h"
#include "engine/core/Log.h"
#include "engine/nav/NavSurfaceMesh.h"
#include "engine/nav/NavSystem.h"
#include "engine/scene/GameObject.h"

namespace engine {

NavSurface::NavSurface() = default;
NavSurface::~NavSurface() = default;

int NavSurface::agentCount() const { return mesh_ ? int(mesh_->members.size()) : 0; }

Vec3 NavSurface::SurfaceToWorld(Vec3 local) const {
    const Transform& t = transform();
    return t.position() + t.rotation() * local;
}

Vec3 NavSurface::WorldToSurface(Vec3 world) const {
    const Transform& t = transform();
    return glm::inverse(t.rotation()) * (world - t.position());
}

void NavSurface::PrepareMesh(Vec2 size, float cellSize, float agentRadius) {
    // maxAgents keeps its default here, since prepared tiles are matched by size, cell size and
    // agent radius only.
    NavMeshSettings settings;
    settings.size = size;
    settings.cellSize = cellSize;
    settings.agentRadius = agentRadius;
    NavSurfaceMesh::Prepare(settings);
}

void NavSurface::Reflect(Fields& f) {
    f.Field("size", size);
    f.Limit("size", size, {kMinSide, kMaxSide, " units"});
    f.Field("cellSize", cellSize);
    f.Limit("cellSize", cellSize, {kMinCellSize, kMaxCellSize, " units"});
    f.Field("agentRadius", agentRadius);
    f.Limit("agentRadius", agentRadius, {0.0, kMaxAgentRadius, " units"});
    f.Field("maxAgents", maxAgents);
    f.Limit("maxAgents", maxAgents, {1.0, double(kMaxAgents), " agents"});
    // The limits above hold for each field alone, not for the quotient: 2000 by 2000 at cellSize
    // 0.3 is about 4.4e7 cells against 2e6 allowed.
    const double cells = double(size.x) / cellSize * (double(size.y) / cellSize);
    if (cells > kMaxCells) {
        char what[160];
        std::snprintf(what, sizeof what, "%g by %g at cellSize %g is %.3g cells, above %g; raise cellSize",
                      double(size.x), double(size.y), double(cellSize), cells, kMaxCells);
        if (!f.Fault("size", what)) f.Fault("cellSize", what);
    }
}

void NavSurface::Awake() {
    NavMeshSettings settings;
    settings.size = size;
    settings.cellSize = cellSize;
    settings.agentRadius = agentRadius;
    settings.maxAgents = maxAgents;
    std::string error;
    mesh_ = NavSurfaceMesh::Build(settings, &error);
    if (!mesh_) Log::Error("NavSurface on '" + gameObject().name() + "': no navigation mesh: " + error);
}

void NavSurface::OnEnable() {
    if (mesh_) NavSystem::Of(world()).AddSurface(*this);
}

void NavSurface::OnDisable() {
    // GetSystem instead of Of, so that disabling does not create a system; registered_ is false
    // for a surface that was never added.
    if (NavSystem* system = world().GetSystem<NavSystem>(); system && registered_) system->RemoveSurface(*this);
}

}  // namespace engine
