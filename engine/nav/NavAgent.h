#pragma once
// NavAgent: moves its object along paths on a NavSurface, avoiding other agents and obstacles.
//
// Enabling the component (on an active object) places the agent on the nearest surface within reach of
// its object's position: among the enabled surfaces whose rectangle the point is over (NavSurface::
// kEdgeReach) and whose plane is within NavSurface::kPlaneReach, the one whose plane is nearest. An agent
// that finds none stays enabled but off the mesh (isOnNavMesh() false, destinations refused) and tries
// again every navigation step. A disabled agent is out of its crowd and leaves its object alone.
//
// Every navigation step (frame phase 7) the agent's object gets the agent's world position and, while
// updateRotation is set, a rotation about the surface's up axis that faces the heading (the object's up
// becomes the surface's up). The tuning fields may be changed at any time; the next step uses them.
//
// Motion rules on top of the crowd's path following and avoidance:
//   - speed and acceleration cap the velocity and its change per second;
//   - the heading turns toward the wanted direction at most angularSpeed·dt per step, and the agent only
//     moves along its heading (a target behind it is faced first, then approached);
//   - with autoBraking the agent slows down in time to stop at stoppingDistance from its destination
//     without passing it; on arrival it stops, remainingDistance() is 0 and hasPath() stays true;
//   - without autoBraking it keeps its speed up to the destination and coasts to a stop after it;
//   - an agent sent to the same point as others arrives when it touches one of them that has arrived there
//     and stands in its way (a crowd sent to one point gathers round it instead of pushing forever), once
//     that point has stayed put for half a second (sending the same point again keeps its age): a crowd
//     following a point that moves on keeps following it;
//   - an agent stopped, or braked to a stop on arrival, holds its place: others go round it, not through.
// Moving the object directly does not move the agent; use Warp or Move.
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace engine {

class NavSurface;
class NavSystem;

class NavAgent final : public Component {
  public:
    ENGINE_COMPONENT(NavAgent)
    ~NavAgent() override;

    /// Top speed, units/s. [Limit: >= 0]
    float speed = 3.5f;
    /// Largest change of velocity, units/s². [Limit: >= 0]
    float acceleration = 8.0f;
    /// Largest turning rate of the heading, degrees/s. [Limit: >= 0]
    float angularSpeed = 120.0f;
    /// Radius used for avoidance and separation from other agents, units. [Limit: > 0]
    float radius = 0.5f;
    /// Height of the agent's cylinder above the surface, units. [Limit: > 0]
    float height = 2.0f;
    /// Slow down in time to stop at the destination (see above).
    bool autoBraking = true;
    /// Arrival happens this far from the destination, units. [Limit: >= 0]
    float stoppingDistance = 0.0f;
    /// Write the heading to the object's rotation.
    bool updateRotation = true;

    /// Asks for a path to the point of the agent's surface nearest to `target` (world). Refused (false,
    /// nothing changes) when the agent is off the mesh or the target is out of its surface's reach. An
    /// accepted destination replaces the last one; the path is found during the next navigation step.
    bool SetDestination(Vec3 target);
    /// The last accepted destination on the surface, world units; the agent's position when it has none.
    Vec3 destination() const;

    /// A stopped agent keeps its path (and remaining distance) but stands still until resumed.
    bool isStopped() const { return stopped_; }
    void Stop();
    void Resume();
    void SetStopped(bool stopped) { stopped ? Stop() : Resume(); }
    /// Drops the path: the agent slows down to a stop and hasPath() is false.
    void ResetPath();

    /// Takes the agent out of its crowd and places it again at the surface point nearest to `position`
    /// (any surface within reach), without a path and at rest; the object moves there at once. False (the
    /// agent is then off the mesh) when no surface is in reach. Only for an enabled agent.
    bool Warp(Vec3 position);
    /// Moves the agent by `offset` (world units; the part along the surface's up axis is dropped) along
    /// the surface, stopping at its edges and obstacles; the object moves at once. The path is kept.
    void Move(Vec3 offset);

    /// World velocity, units/s; zero off the mesh or disabled.
    Vec3 velocity() const;
    /// Length of the path still ahead, along its corners to the destination, units; 0 on arrival and
    /// without a path. Right after SetDestination (before the path is found) the straight distance.
    float remainingDistance() const;
    bool hasPath() const { return hasPath_; }
    /// True once the agent has arrived at its current destination (until the next SetDestination).
    bool arrived() const { return arrived_; }
    bool isOnNavMesh() const { return surface_ != nullptr; }
    /// The surface it is on, or null.
    NavSurface* surface() const { return surface_; }

    void Reflect(Fields& fields) override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class NavSystem;

    // Placement on a surface; owned by the NavSystem while enabled.
    NavSurface* surface_ = nullptr;  // cleared by the surface before it goes away
    int crowdIndex_ = -1;
    int memberIndex_ = -1;  // position in the surface's member list
    bool registered_ = false;

    // Motion state, in the surface's frame (x, z).
    Vec2 heading_{0.0f, 1.0f};
    Vec3 destinationLocal_{0.0f};
    float destinationHeld_ = 0.0f;  // seconds the destination has stayed where it is
    float remaining_ = 0.0f;
    bool hasPath_ = false;
    bool arrived_ = false;
    bool stopped_ = false;
    // A stopped agent, and one that braked to a stop on arrival, holds its place against pushes.
    bool anchored_ = false;
    Vec3 anchor_{0.0f};
    // The cosine of the last step's turning limit: the same limit every step while speed and step hold.
    float turnLimit_ = -1.0f;
    float cosTurnLimit_ = 1.0f;

    // The crowd parameters last handed to the crowd, to push only changes.
    float pushedSpeed_ = -1.0f;
    float pushedAcceleration_ = -1.0f;
    float pushedRadius_ = -1.0f;
    float pushedHeight_ = -1.0f;
    unsigned char pushedFlags_ = 0;

    // What was last written to the object, to skip unchanged writes.
    Vec3 writtenPosition_{0.0f};
    Vec2 writtenHeading_{0.0f};
    std::uint64_t writtenVersion_ = 0;
    bool written_ = false;
};

}  // namespace engine
