#pragma once
// NavSurface: a flat rectangular walkable area with its own navigation mesh and crowd.
//
// The rectangle lies in the object's local x–z plane, centred on the object's origin; its up axis is the
// object's local y. A surface rotated 90° about z or x is vertical (flight happens on one in the world's
// y–z plane). The mesh is built when the component wakes (its execution order, -1000, makes it wake before
// the agents of the same load); obstacles are carved into it at run time (NavObstacle). The object's
// position and rotation are read every navigation step, so agents move with a moved surface; its scale is
// ignored: sizes are world units.
//
// While enabled on an active object the surface takes part in navigation: agents within reach are placed
// on it and its crowd steps once a frame. Disabling it takes its agents off (they report !isOnNavMesh()
// and are placed again, on it or another surface, once one is in reach).
#include <memory>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class NavAgent;
class NavSystem;
struct NavSurfaceMesh;

class NavSurface : public Component {
public:
    ENGINE_COMPONENT(NavSurface)
    NavSurface();
    ~NavSurface() override;

    static constexpr float kDefaultSide = 10.0f, kDefaultCellSize = 0.3f, kDefaultAgentRadius = 0.3f;
    // What a scene file may ask for: the build's time and memory grow with the cells and the agents.
    static constexpr float kMinSide = 1.0f, kMaxSide = 2000.0f;
    static constexpr float kMinCellSize = 0.05f, kMaxCellSize = 5.0f, kMaxAgentRadius = 5.0f;
    static constexpr double kMaxCells = 2e6;  // (size.x / cellSize) * (size.y / cellSize)
    static constexpr int kMaxAgents = 2048;
    /// Extents along local x and local z, world units. [Limit: kMinSide..kMaxSide]
    Vec2 size{kDefaultSide, kDefaultSide};
    /// Horizontal voxel size of the mesh build, world units; smaller is finer and slower.
    /// [Limit: kMinCellSize..kMaxCellSize, and at most kMaxCells cells]
    float cellSize = kDefaultCellSize;
    /// The mesh keeps this far from the rectangle's edges and from obstacles, world units.
    /// [Limit: 0..kMaxAgentRadius]
    float agentRadius = kDefaultAgentRadius;
    /// Agents the crowd can hold at once; further agents stay off the mesh. [Limit: 1..kMaxAgents]
    int maxAgents = 64;

    /// Points and agents farther than this from the surface's plane are out of its reach, world units.
    static constexpr float kPlaneReach = 5.0f;
    /// How far outside the rectangle (in its plane) a point still counts as over it, world units.
    static constexpr float kEdgeReach = 1.0f;

    /// True once the mesh was built (in Awake); false when the build failed (logged).
    bool built() const { return mesh_ != nullptr; }
    /// Agents on this surface now.
    int agentCount() const;

    /// World position of a point given in the surface's frame (x, z in the plane, y along its up axis).
    Vec3 SurfaceToWorld(Vec3 local) const;
    /// The surface-frame position of a world point.
    Vec3 WorldToSurface(Vec3 world) const;

    /// Builds ahead, on a worker thread, the mesh of a surface with these fields (a level about to load),
    /// so that such a surface waking later takes it instead of building it in its frame. The mesh is the
    /// one it would have built. Fields that cannot be built are left to Awake to report.
    static void PrepareMesh(Vec2 size, float cellSize, float agentRadius);

    int ExecutionOrder() const override { return -1000; }
    void Reflect(Fields& fields) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavSystem;
    friend class NavAgent;
    friend class NavObstacle;

    std::unique_ptr<NavSurfaceMesh> mesh_;
    bool registered_ = false;
};

}  // namespace engine
