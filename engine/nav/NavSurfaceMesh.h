#pragma once
// Private to engine/nav: the Detour side of one NavSurface (tiled mesh, tile cache, query, crowd).
#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/DetourTileCache.h>
#include <recastnavigation/DetourTileCacheBuilder.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class NavAgent;

struct NavMeshSettings {
    Vec2 size{10.0f};
    float cellSize = 0.3f;
    float agentRadius = 0.3f;
    int maxAgents = 64;
};

struct NavSurfaceMesh {
    NavSurfaceMesh();
    ~NavSurfaceMesh();
    NavSurfaceMesh(const NavSurfaceMesh&) = delete;
    NavSurfaceMesh& operator=(const NavSurfaceMesh&) = delete;

    /// Builds every tile; null and a message on failure. Tiles prepared for the same size, cell size and
    /// agent radius (Prepare) are taken instead of built, waiting for them if they are still being built.
    static std::unique_ptr<NavSurfaceMesh> Build(const NavMeshSettings& settings, std::string* error);
    /// Starts building the tiles of a surface with these settings on a worker thread, for a Build soon
    /// after (the tiles are what costs; the mesh is the same as one built in place). Each prepared set is
    /// taken once; a few unused ones are kept, the oldest dropped.
    static void Prepare(const NavMeshSettings& settings);
    /// Prepared sets not taken yet (finished or not).
    static int preparedCount();

    NavMeshSettings settings;
    float halfHeight = 0;  // local y range searched around the plane
    dtNavMesh* mesh = nullptr;
    dtTileCache* cache = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtCrowd* crowd = nullptr;
    dtQueryFilter filter;
    std::unique_ptr<dtTileCacheAlloc> alloc;
    std::unique_ptr<dtTileCacheCompressor> compressor;
    std::unique_ptr<dtTileCacheMeshProcess> process;

    // The tile cache has nothing left to do: no request since a call to its update that started with nothing
    // queued (that call also settles the obstacles of the last tiles rebuilt), so further calls would change
    // nothing. Obstacle requests clear it.
    bool cacheSettled = false;
    bool cacheUpToDate = false;  // the last update call left nothing queued, and no request came since

    std::vector<NavAgent*> members;  // agents in the crowd, in no particular order
    std::vector<NavAgent*> byIndex;  // crowd index -> agent

    /// Nearest mesh point to a surface-frame point within the given in-plane reach; false when none.
    bool Nearest(const float* local, float reach, dtPolyRef* ref, float* out) const;
    /// The tiles may have changed (the tile cache was updated): the last Nearest answer is forgotten.
    void MeshMayHaveChanged() { nearest_.valid = false; }

  private:
    // The last Nearest question and its answer: a group sent to one point asks the same many times a frame.
    struct NearestAnswer {
        bool valid = false;
        float x = 0, z = 0, reach = 0;
        bool found = false;
        dtPolyRef ref = 0;
        float out[3] = {0, 0, 0};
    };
    mutable NearestAnswer nearest_;
};

}  // namespace engine
