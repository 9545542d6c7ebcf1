/*
 * Connects a scene component to the Detour crowd of the surface it stands on. Enabling registers
 * the agent with the NavSystem, and the calls here then turn world positions and offsets into the
 * surface's frame and act on the crowd agent at crowdIndex_. They also keep the path, arrival,
 * stop and anchor flags consistent with each other. Without a surface, destinations are refused
 * and the motion calls leave the crowd alone.
 */
#include "engine/nav/NavAgent.h"

#include "engine/content/Fields.h"
#include "engine/nav/NavSurface.h"
#include "engine/nav/NavSurfaceMesh.h"
#include "engine/nav/NavSystem.h"
#include "engine/scene/GameObject.h"

namespace engine {
namespace {
// Destinations closer than this (surface units) are the same point.
constexpr float kSameDestination = 0.05f;
// What a scene may give an agent: one that crawls or never speeds up holds up whatever waits for it.
constexpr Fields::Range kSpeed{0.1, 1000.0, " units/s"};
constexpr Fields::Range kAcceleration{0.1, 100000.0, " units/s²"};
constexpr Fields::Range kSize{0.01, 20.0, " units"};
}  // namespace

NavAgent::~NavAgent() = default;

void NavAgent::Reflect(Fields& f) {
    f.Field("speed", speed);
    f.Limit("speed", speed, kSpeed);
    f.Field("acceleration", acceleration);
    f.Limit("acceleration", acceleration, kAcceleration);
    f.Field("angularSpeed", angularSpeed);
    f.Field("radius", radius);
    f.Limit("radius", radius, kSize);
    f.Field("height", height);
    f.Limit("height", height, kSize);
    f.Field("autoBraking", autoBraking);
    f.Field("stoppingDistance", stoppingDistance);
    f.Field("updateRotation", updateRotation);
}

void NavAgent::OnEnable() {
    NavSystem::Of(world()).AddAgent(*this);
}

void NavAgent::OnDisable() {
    if (NavSystem* system = world().GetSystem<NavSystem>(); system && registered_) system->RemoveAgent(*this);
}

bool NavAgent::SetDestination(Vec3 target) {
    if (!surface_) return false;
    const NavSurface& s = *surface_;
    const Vec3 local = s.WorldToSurface(target);
    // In the surface's frame y is the distance from its plane, and the rectangle is centred on the
    // origin with size.y running along z. A 10 by 6 surface takes x up to 5 and z up to 3 either
    // way, plus kEdgeReach.
    if (std::abs(local.y) > NavSurface::kPlaneReach) return false;
    if (std::abs(local.x) > s.size.x * 0.5f + NavSurface::kEdgeReach ||
        std::abs(local.z) > s.size.y * 0.5f + NavSurface::kEdgeReach)
        return false;
    NavSurfaceMesh& m = *s.mesh_;
    dtPolyRef ref = 0;
    float onMesh[3];
    const float p[3] = {local.x, 0.0f, local.z};
    // The search is widened by the agent radius and one cell so that a target at the limit of the
    // rectangle test can still find a mesh that ends that far inside the edge.
    if (!m.Nearest(p, NavSurface::kEdgeReach + m.settings.agentRadius + m.settings.cellSize, &ref, onMesh))
        return false;
    // Every refusal comes before the first member is written, so a refused target leaves the
    // previous path and flags as they were.
    if (!m.crowd->requestMoveTarget(crowdIndex_, ref, onMesh)) return false;
    const Vec3 destination(onMesh[0], 0.0f, onMesh[2]);
    // The same point sent again (a standing target re-sent each tick) keeps its age.
    if (!hasPath_ || glm::distance(destination, destinationLocal_) > kSameDestination)
        destinationHeld_ = 0.0f;
    destinationLocal_ = destination;
    const dtCrowdAgent* ag = m.crowd->getAgent(crowdIndex_);
    remaining_ = glm::length(Vec2(onMesh[0] - ag->npos[0], onMesh[2] - ag->npos[2]));
    hasPath_ = true;
    arrived_ = false;
    // Frees an agent that was held only because it had arrived; a stopped one stays held until
    // Resume.
    anchored_ = stopped_;
    return true;
}

Vec3 NavAgent::destination() const {
    if (surface_ && hasPath_) return surface_->SurfaceToWorld(destinationLocal_);
    return transform().position();
}

void NavAgent::Stop() {
    stopped_ = true;
    if (dtCrowdAgent* ag = surface_ ? surface_->mesh_->crowd->getEditableAgent(crowdIndex_) : nullptr) {
        // A second Stop keeps the first anchor, so repeated calls can't let the held place creep
        // along with pushes.
        if (!anchored_) anchor_ = Vec3(ag->npos[0], ag->npos[1], ag->npos[2]);
        anchored_ = true;
        // Clears the actual, desired and planned velocities together, so the agent halts at once
        // instead of braking.
        dtVset(ag->vel, 0, 0, 0);
        dtVset(ag->dvel, 0, 0, 0);
        dtVset(ag->nvel, 0, 0, 0);
    }
}

void NavAgent::Resume() {
    stopped_ = false;
    // An agent that braked to a stop at its destination keeps holding its place after Resume.
    anchored_ = arrived_ && autoBraking;
}

void NavAgent::ResetPath() {
    if (surface_) surface_->mesh_->crowd->resetMoveTarget(crowdIndex_);
    hasPath_ = false;
    arrived_ = false;
    anchored_ = stopped_;
    remaining_ = 0.0f;
}

bool NavAgent::Warp(Vec3 position) {
    if (!registered_) return false;
    NavSystem& system = NavSystem::Of(world());
    // Leaves the old crowd first, because the crowd index belongs to one surface and Place may
    // choose another.
    if (surface_) system.Detach(*this);
    return system.Place(*this, position);
}

void NavAgent::Move(Vec3 offset) {
    dtCrowdAgent* ag = surface_ ? surface_->mesh_->crowd->getEditableAgent(crowdIndex_) : nullptr;
    if (!ag) return;
    NavSurfaceMesh& m = *surface_->mesh_;
    // Only the rotation is undone, as an offset has no origin. On a surface turned 90 degrees
    // about y, world (1, 0, 0) becomes local (0, 0, 1).
    const Vec3 d = glm::inverse(surface_->transform().rotation()) * offset;
    const float target[3] = {ag->npos[0] + d.x, ag->npos[1], ag->npos[2] + d.z};
    // The corridor slides the move along the mesh, so the position taken back may fall short of
    // the target.
    if (ag->corridor.movePosition(target, m.query, &m.filter)) dtVcopy(ag->npos, ag->corridor.getPos());
    // The anchor moves too, or an agent holding its place would still be tied to the old spot.
    anchor_ = Vec3(ag->npos[0], ag->npos[1], ag->npos[2]);
    NavSystem::Of(world()).WriteBack(*this, /*force=*/true);
}

Vec3 NavAgent::velocity() const {
    if (!surface_) return Vec3(0.0f);
    const dtCrowdAgent* ag = surface_->mesh_->crowd->getAgent(crowdIndex_);
    return surface_->transform().rotation() * Vec3(ag->vel[0], 0.0f, ag->vel[2]);
}

float NavAgent::remainingDistance() const {
    // Arrival hides whatever distance is left in remaining_, for example when stoppingDistance
    // ends the path early.
    return hasPath_ && !arrived_ ? remaining_ : 0.0f;
}

}  // namespace engine
