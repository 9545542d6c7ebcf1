#pragma once
// NavSystem: the navigation phase of one World (frame phase 7).
//
// Each Step(dt), with dt clamped to [0, kMaxStep] (a long frame would scatter the crowds):
//   1. enabled agents that are off the mesh try to get placed;
//   2. obstacles enabled, disabled, moved or resized since the last step are carved anew;
//   3. every enabled surface rebuilds the mesh tiles that changed, steps its crowd once and writes its
//      agents' positions and headings to their objects.
// Components reach the system through Of(); nothing else needs to install it.
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/World.h"

namespace engine {

class NavAgent;
class NavObstacle;
class NavSurface;
struct DebugGeometry;

class NavSystem : public WorldSystem {
public:
    /// The world's navigation system; installed in Phase::Navigation on first use.
    static NavSystem& Of(World& world);

    static constexpr float kMaxStep = 0.1f;

    void Step(float dt) override;
    void Shutdown() override;

    /// The enabled surface nearest to `world` within reach (see NavAgent), or null.
    NavSurface* FindSurface(Vec3 world) const;
    /// The point of `surface`'s mesh nearest to `world` (world units); false when none is within reach.
    bool NearestPoint(const NavSurface& surface, Vec3 world, Vec3* onMesh) const;

    const std::vector<NavSurface*>& surfaces() const { return surfaces_; }

    /// Appends the enabled surfaces' meshes (walkable polygons and their edges, as Detour's debug drawing
    /// lays them out) and a ring and velocity stroke per agent on them, in world space.
    void DebugDraw(DebugGeometry& out) const;

    /// Wall time spent inside dtCrowd::update (all surfaces) since the last reset, milliseconds; for
    /// benchmarks that compare the host layer with the bare library.
    double libraryMilliseconds() const { return libraryMs_; }
    void ResetLibraryMilliseconds() { libraryMs_ = 0.0; }

private:
    friend class NavSurface;
    friend class NavAgent;
    friend class NavObstacle;

    void AddSurface(NavSurface& s);
    void RemoveSurface(NavSurface& s);
    void AddAgent(NavAgent& a);
    void RemoveAgent(NavAgent& a);
    void AddObstacle(NavObstacle& o);
    void RemoveObstacle(NavObstacle& o);

    /// Puts the agent on the surface nearest to `world` at rest; false when none is in reach.
    bool Place(NavAgent& a, Vec3 world);
    void Detach(NavAgent& a);
    /// Writes the agent's pose to its object (unless nothing changed and `force` is false).
    void WriteBack(NavAgent& a, bool force);
    void WriteBack(NavAgent& a, Vec3 world, Quat surfaceRotation, bool force);
    void Carve(NavObstacle& o);
    void Uncarve(NavObstacle& o);
    void StepSurface(NavSurface& s, float dt);

    std::vector<NavSurface*> surfaces_;
    std::vector<NavAgent*> unplaced_;
    std::vector<NavObstacle*> obstacles_;
    double libraryMs_ = 0.0;
};

/// Makes NavSurface, NavAgent and NavObstacle known to scene files.
void RegisterNavComponents();

}  // namespace engine
