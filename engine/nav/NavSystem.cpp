/*
 * Runs navigation for a world: it keeps lists of surfaces, obstacles and agents without a surface,
 * and moves the agents through one Detour crowd per surface. Step first places waiting agents,
 * then recarves changed obstacles, then steps each crowd and writes the results to the objects'
 * transforms. Crowd and mesh work in the surface's frame, with the plane at y = 0; world
 * coordinates appear only on the way in and out. A placed agent is in its mesh's members and
 * byIndex lists, a registered one without a surface in unplaced_. The lists hold plain pointers,
 * so components must be removed before they die.
 */
#include "engine/nav/NavSystem.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavObstacle.h"
#include "engine/nav/NavSurface.h"
#include "engine/nav/NavSurfaceMesh.h"
#include "engine/scene/GameObject.h"

namespace engine {
namespace {

// Flags an agent starts with. StepSurface takes obstacle avoidance out of them for stopped agents
// and near the end of a path.
constexpr unsigned char kCrowdFlags =
    DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
// Arrival tolerance on top of the stopping distance and one step of travel.
constexpr float kArriveSlack = 0.01f;
// How far an agent pushed off the mesh (by a new obstacle) is looked for, units.
constexpr float kRescueReach = 4.0f;
// Seconds a destination must have stayed put before agents pressing on those arrived there count as arrived.
constexpr float kSettleAfter = 0.5f;

// A surface's pose, read once per crowd step and shared by its agents; the matrix saves rotating
// each position by the quaternion.
struct Frame {
    Vec3 origin;
    Quat rotation;
    glm::mat3 basis;
};

Frame FrameOf(const NavSurface& s) {
    const Transform& t = s.transform();
    Frame f{t.position(), t.rotation(), {}};
    f.basis = glm::mat3_cast(f.rotation);
    return f;
}

// Distance in the surface's plane between two Detour points; y is ignored.
float Dist2D(const float* a, const float* b) {
    return std::hypot(b[0] - a[0], b[2] - a[2]);
}

// Rotation about the surface's up axis that turns +z toward the heading (x, z).
Quat Yaw(Vec2 h) {
    // Half-angle formulas: h.y is the cosine of the turn and the sign of h.x gives its direction.
    // Heading (1, 0) gives c = s = 0.707, a quarter turn from +z to +x. The max guards the roots
    // when rounding takes h.y slightly past 1 or -1. The heading must have unit length.
    const float c = std::sqrt(std::max(0.0f, (1.0f + h.y) * 0.5f));
    const float s = std::copysign(std::sqrt(std::max(0.0f, (1.0f - h.y) * 0.5f)), h.x);
    return Quat(c, 0.0f, s, 0.0f);
}

// The mesh starts about an agent radius inside the rectangle, rounded to cells, so a point
// kEdgeReach outside needs that much more to find it. With the default 0.3 for both, the reach is
// 1.6.
float PlacementReach(const NavSurfaceMesh& m) {
    return NavSurface::kEdgeReach + m.settings.agentRadius + m.settings.cellSize;
}

// maxSpeed and flags are arguments because StepSurface changes them from step to step without
// touching the agent's own fields. Radius and height are kept at 0.01 or more.
dtCrowdAgentParams ParamsOf(const NavAgent& a, float maxSpeed, unsigned char flags) {
    dtCrowdAgentParams p{};
    p.radius = std::max(a.radius, 0.01f);
    p.height = std::max(a.height, 0.01f);
    p.maxAcceleration = std::max(a.acceleration, 0.0f);
    p.maxSpeed = maxSpeed;
    // The crowd's grid query returns at most 32 candidates: in a packed crowd a long range fills up with
    // far agents and misses the touching ones, which then overlap (see also the grid's cell size).
    p.collisionQueryRange = p.radius * 4.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.separationWeight = 0.0f;
    p.updateFlags = flags;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    return p;
}

// Tile-cache requests queue up to a fixed number; when full, processing them makes room.
template <class F>
dtStatus WithRoom(NavSurfaceMesh& m, F request) {
    // Any request gives the cache work again, so StepSurface must resume updating it.
    m.cacheSettled = m.cacheUpToDate = false;
    // The request may run twice, so it must be repeatable. Only a full queue is retried; another
    // failure, such as no free obstacle slot, is returned at once, and the retry can fail too, so
    // callers that need the result check the status.
    dtStatus st = request();
    if (dtStatusFailed(st) && dtStatusDetail(st, DT_BUFFER_TOO_SMALL)) {
        m.cache->update(0.0f, m.mesh);
        // The update may have rebuilt a tile, which would leave the remembered nearest polygon out
        // of date.
        m.MeshMayHaveChanged();
        st = request();
    }
    return st;
}

struct Candidate {
    NavSurface* surface;
    float planeDistance;
    Vec3 local;
};

// Surfaces whose reach includes the point, nearest plane first. A 10 by 10 surface accepts local x
// and z up to 6 either way and y up to 5. The stable sort leaves equally distant surfaces in the
// order they were added, so the choice does not vary between calls.
std::vector<Candidate> CandidatesFor(const std::vector<NavSurface*>& surfaces, Vec3 world) {
    std::vector<Candidate> out;
    for (NavSurface* s : surfaces) {
        const Vec3 local = s->WorldToSurface(world);
        if (std::abs(local.y) > NavSurface::kPlaneReach) continue;
        if (std::abs(local.x) > s->size.x * 0.5f + NavSurface::kEdgeReach) continue;
        if (std::abs(local.z) > s->size.y * 0.5f + NavSurface::kEdgeReach) continue;
        out.push_back({s, std::abs(local.y), local});
    }
    std::stable_sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) {
        return a.planeDistance < b.planeDistance;
    });
    return out;
}

}  // namespace

// Creates the system on first use and hooks it into the navigation phase, so a world without
// navigation components has no such step.
NavSystem& NavSystem::Of(World& world) {
    if (NavSystem* s = world.GetSystem<NavSystem>()) return *s;
    NavSystem& s = world.AddSystem<NavSystem>();
    world.AddPhase(Phase::Navigation, &s);
    // Gates switch their obstacles on in flight: room made here keeps that out of the frame loop.
    s.obstacles_.reserve(64);
    return s;
}

void NavSystem::Shutdown() {
    surfaces_.clear();
    unplaced_.clear();
    obstacles_.clear();
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Membership

void NavSystem::AddSurface(NavSurface& s) {
    s.registered_ = true;
    surfaces_.push_back(&s);
    // Carving happens per surface, so each obstacle has to be carved again to reach the new one;
    // the next Step does it.
    for (NavObstacle* o : obstacles_) o->dirty_ = true;
}

void NavSystem::RemoveSurface(NavSurface& s) {
    s.registered_ = false;
    std::erase(surfaces_, &s);
    // Detach edits members, so the loop runs over a copy. The agents stay registered and wait in
    // unplaced_ for the next Step to find them another surface.
    for (NavAgent* a : std::vector<NavAgent*>(s.mesh_->members)) {
        Detach(*a);
        unplaced_.push_back(a);
    }
    // A carving holds a plain pointer to its surface, so none may stay behind. The holes are also
    // taken out of the mesh, which the surface keeps and may bring back when enabled again.
    for (NavObstacle* o : obstacles_) {
        auto& carvings = o->carvings_;
        for (auto it = carvings.begin(); it != carvings.end();) {
            if (it->surface != &s) {
                ++it;
                continue;
            }
            const dtObstacleRef ref = it->ref;
            WithRoom(*s.mesh_, [&] { return s.mesh_->cache->removeObstacle(ref); });
            it = carvings.erase(it);
        }
    }
}

void NavSystem::AddAgent(NavAgent& a) {
    // Set before Place, which queues an agent that found no surface only if it is registered.
    a.registered_ = true;
    Place(a, a.transform().position());
}

void NavSystem::RemoveAgent(NavAgent& a) {
    if (a.surface_) Detach(a);
    std::erase(unplaced_, &a);
    a.registered_ = false;
}

void NavSystem::AddObstacle(NavObstacle& o) {
    o.registered_ = true;
    // Carving waits for the next Step; nothing touches the mesh here.
    o.dirty_ = true;
    obstacles_.push_back(&o);
}

void NavSystem::RemoveObstacle(NavObstacle& o) {
    // Only requests the removal: the holes close when StepSurface next updates the tile cache.
    Uncarve(o);
    std::erase(obstacles_, &o);
    o.registered_ = false;
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Placement

NavSurface* NavSystem::FindSurface(Vec3 world) const {
    for (const Candidate& c : CandidatesFor(surfaces_, world))
        if (NearestPoint(*c.surface, world, nullptr)) return c.surface;
    return nullptr;
}

bool NavSystem::NearestPoint(const NavSurface& s, Vec3 world, Vec3* onMesh) const {
    if (!s.mesh_) return false;
    const Vec3 local = s.WorldToSurface(world);
    // Both the question and the answer are flattened to y = 0, so the result lies exactly on the
    // surface's plane. onMesh is left untouched when nothing is found.
    const float p[3] = {local.x, 0.0f, local.z};
    float out[3];
    if (!s.mesh_->Nearest(p, PlacementReach(*s.mesh_), nullptr, out)) return false;
    if (onMesh) *onMesh = s.SurfaceToWorld(Vec3(out[0], 0.0f, out[2]));
    return true;
}

bool NavSystem::Place(NavAgent& a, Vec3 world) {
    // The old place is given up before a new one is known, so a failed call leaves the agent
    // without a surface and, if registered, in unplaced_.
    if (a.surface_) Detach(a);
    for (const Candidate& c : CandidatesFor(surfaces_, world)) {
        NavSurfaceMesh& m = *c.surface->mesh_;
        const float p[3] = {c.local.x, 0.0f, c.local.z};
        float at[3];
        if (!m.Nearest(p, PlacementReach(m), nullptr, at)) continue;
        const dtCrowdAgentParams params = ParamsOf(a, std::max(a.speed, 0.0f), kCrowdFlags);
        const int index = m.crowd->addAgent(at, &params);
        // A full crowd is not final: the next nearest surface is tried.
        if (index < 0) {
            Log::Warning("NavAgent on '" + a.gameObject().name() +
                         "': the surface's crowd is full (maxAgents)");
            continue;
        }
        a.surface_ = c.surface;
        a.crowdIndex_ = index;
        a.memberIndex_ = int(m.members.size());
        m.members.push_back(&a);
        m.byIndex[std::size_t(index)] = &a;
        // What the crowd was last told. Radius, height and acceleration are stored as set, not as
        // clamped by ParamsOf, because StepSurface compares them with the raw fields.
        a.pushedSpeed_ = params.maxSpeed;
        a.pushedAcceleration_ = a.acceleration;
        a.pushedRadius_ = a.radius;
        a.pushedHeight_ = a.height;
        a.pushedFlags_ = params.updateFlags;
        a.hasPath_ = a.arrived_ = false;
        a.remaining_ = 0.0f;
        a.anchor_ = Vec3(at[0], at[1], at[2]);
        // A stopped agent is held where it was placed, so neighbours cannot push it away.
        a.anchored_ = a.stopped_;
        const Vec3 forward = glm::inverse(c.surface->transform().rotation()) * a.transform().forward();
        const Vec2 h(forward.x, forward.z);
        // An object facing straight along the surface's up axis has no direction in the plane; it
        // gets +z.
        a.heading_ = glm::length(h) > 1e-4f ? glm::normalize(h) : Vec2(0.0f, 1.0f);
        std::erase(unplaced_, &a);
        WriteBack(a, true);
        return true;
    }
    if (a.registered_ && std::find(unplaced_.begin(), unplaced_.end(), &a) == unplaced_.end())
        unplaced_.push_back(&a);
    return false;
}

void NavSystem::Detach(NavAgent& a) {
    NavSurfaceMesh& m = *a.surface_->mesh_;
    m.crowd->removeAgent(a.crowdIndex_);
    m.byIndex[std::size_t(a.crowdIndex_)] = nullptr;
    // The last member fills the gap, which keeps removal cheap but changes the order: detaching A
    // from A, B, C leaves C, B with C's index now 0. Loops over members must therefore not detach.
    // If the agent is itself the last, it is simply popped, and its indices are reset afterwards.
    NavAgent* last = m.members.back();
    m.members[std::size_t(a.memberIndex_)] = last;
    last->memberIndex_ = a.memberIndex_;
    m.members.pop_back();
    a.surface_ = nullptr;
    a.crowdIndex_ = a.memberIndex_ = -1;
    a.hasPath_ = a.arrived_ = a.anchored_ = false;
    a.remaining_ = 0.0f;
    // Forgets the last write, so that the next WriteBack cannot be skipped.
    a.written_ = false;
}

void NavSystem::WriteBack(NavAgent& a, bool force) {
    const dtCrowdAgent& ag = *a.surface_->mesh_->crowd->getAgent(a.crowdIndex_);
    const Frame f = FrameOf(*a.surface_);
    WriteBack(a, f.origin + f.basis * Vec3(ag.npos[0], 0.0f, ag.npos[2]), f.rotation, force);
}

void NavSystem::WriteBack(NavAgent& a, Vec3 world, Quat surfaceRotation, bool force) {
    Transform& t = a.transform();
    // Skips the transform when position and heading are unchanged and nobody else wrote to it. The
    // version is read after our own write, so a differing one means an outside change, which is
    // then overwritten with the crowd's position.
    if (!force && a.written_ && t.version() == a.writtenVersion_ && world == a.writtenPosition_ &&
        a.heading_ == a.writtenHeading_)
        return;
    if (a.updateRotation)
        t.SetPositionAndRotation(world, surfaceRotation * Yaw(a.heading_));
    else
        t.SetPosition(world);
    a.writtenPosition_ = world;
    a.writtenHeading_ = a.heading_;
    a.writtenVersion_ = t.version();
    a.written_ = true;
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Obstacles

void NavSystem::Uncarve(NavObstacle& o) {
    for (const NavObstacle::Carving& c : o.carvings_) {
        NavSurfaceMesh& m = *c.surface->mesh_;
        // A surface in this list still has its mesh, because RemoveSurface drops its carvings. The
        // result is not checked: the record is cleared either way.
        WithRoom(m, [&] { return m.cache->removeObstacle(c.ref); });
    }
    o.carvings_.clear();
}

void NavSystem::Carve(NavObstacle& o) {
    // Carving starts from nothing on each change: the old shapes are removed from their surfaces
    // and new ones requested.
    Uncarve(o);
    const Transform& t = o.transform();
    // Recorded before the outcome is known, so an obstacle that was refused is not tried, or
    // warned about, again until it changes or is marked dirty.
    o.carvedPose_ = {o.shape, o.center, o.size, o.radius, o.height, t.version()};
    o.dirty_ = false;

    const Vec3 scale = glm::abs(t.lossyScale());
    const Quat q = t.rotation();
    const Vec3 centre = t.TransformPoint(o.center);
    Vec3 half;
    if (o.shape == NavObstacle::Shape::Box) {
        half = glm::abs(o.size) * scale * 0.5f;
    } else {
        // A cylinder stays round under uneven scale: the larger of x and z widens it, so it is
        // never carved too small.
        const float r = std::abs(o.radius) * std::max(scale.x, scale.z);
        half = Vec3(r, std::abs(o.height) * scale.y * 0.5f, r);
    }

    for (NavSurface* s : surfaces_) {
        NavSurfaceMesh& m = *s->mesh_;
        const Quat toSurface = glm::inverse(s->transform().rotation());
        const Quat rel = toSurface * q;
        const Vec3 c = toSurface * (centre - s->transform().position());
        Vec3 lo(1e30f), hi(-1e30f);
        for (int i = 0; i < 8; ++i) {
            // The bits of i choose the signs: i = 5 is +x, -y, +z. The eight corners give the
            // obstacle's bounds in the surface's frame, whatever its tilt.
            const Vec3 corner(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
            const Vec3 p = c + rel * corner;
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        // Carving is by the mesh's clearance too; the tile cache does not widen obstacles itself.
        const float pad = m.settings.agentRadius;
        // The obstacle must come within one cell of the plane to be carved. At cellSize 0.3, a box
        // whose lowest corner is 0.4 above the surface leaves no hole.
        const float band = m.settings.cellSize;
        if (hi.y < -band || lo.y > band) continue;
        if (hi.x + pad < -s->size.x * 0.5f || lo.x - pad > s->size.x * 0.5f) continue;
        if (hi.z + pad < -s->size.y * 0.5f || lo.z - pad > s->size.y * 0.5f) continue;
        // Stretched to span the plane on both sides, so that even a thin or slightly raised
        // obstacle crosses the walkable layer.
        const float y0 = std::min(lo.y, -band), y1 = std::max(hi.y, band);
        // The obstacle's up axis is within about 2.5° of the surface's, either way up, so its
        // outline in the plane is a plain rectangle or circle.
        const bool upright = std::abs((rel * Vec3(0, 1, 0)).y) > 0.999f;

        dtObstacleRef ref = 0;
        dtStatus st;
        if (upright && o.shape == NavObstacle::Shape::Box) {
            const Vec3 ex = rel * Vec3(1, 0, 0);
            const float centerPos[3] = {c.x, (y0 + y1) * 0.5f, c.z};
            const float extents[3] = {half.x + pad, (y1 - y0) * 0.5f, half.z + pad};
            // Turning by an angle about y sends +x to (cos, 0, -sin), hence the minus sign: an x
            // axis pointing to -z gives atan2(1, 0), 90°.
            const float yaw = std::atan2(-ex.z, ex.x);
            st = WithRoom(m, [&] { return m.cache->addBoxObstacle(centerPos, extents, yaw, &ref); });
        } else if (upright) {
            const float base[3] = {c.x, y0, c.z};
            st = WithRoom(m, [&] { return m.cache->addObstacle(base, half.x + pad, y1 - y0, &ref); });
        } else {
            // A tilted obstacle is carved as its bounding rectangle, which can cover more ground
            // than the obstacle does.
            const float bmin[3] = {lo.x - pad, y0, lo.z - pad};
            const float bmax[3] = {hi.x + pad, y1, hi.z + pad};
            st = WithRoom(m, [&] { return m.cache->addBoxObstacle(bmin, bmax, &ref); });
        }
        if (dtStatusSucceed(st))
            o.carvings_.push_back({s, ref});
        else
            Log::Warning("NavObstacle on '" + o.gameObject().name() +
                         "': the surface holds no more obstacles");
    }
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] The step

void NavSystem::Step(float dt) {
    // A long frame advances navigation by kMaxStep at most. With dt at zero, agents are still
    // placed and carvings requested, but crowds and tiles wait.
    dt = std::clamp(dt, 0.0f, kMaxStep);
    // 1. Agents waiting for a surface.
    if (!unplaced_.empty())
        for (NavAgent* a : std::vector<NavAgent*>(unplaced_))
            if (!a->surface_) Place(*a, a->transform().position());
    // 2. Obstacles that changed.
    for (NavObstacle* o : obstacles_) {
        const NavObstacle::Pose pose{o->shape,  o->center, o->size,
                                     o->radius, o->height, o->transform().version()};
        if (o->dirty_ || !(pose == o->carvedPose_)) Carve(*o);
    }
    // 3. The crowds.
    if (dt <= 0.0f) return;
    for (NavSurface* s : surfaces_) StepSurface(*s, dt);
}

void NavSystem::StepSurface(NavSurface& s, float dt) {
    NavSurfaceMesh& m = *s.mesh_;
    dtCrowd& crowd = *m.crowd;
    // 1. Tiles touched by obstacle changes are rebuilt; the cache does one tile a call.
    for (int i = 0; i < 256 && !m.cacheSettled; ++i) {
        bool upToDate = false;
        m.cache->update(dt, m.mesh, &upToDate);
        m.MeshMayHaveChanged();
        // Settling takes two calls in a row that end up to date. The first breaks the loop, so the
        // second comes in the next step; after that the cache is left alone until WithRoom clears
        // the flags. Work beyond 256 tiles carries over to the next step.
        m.cacheSettled = upToDate && m.cacheUpToDate;
        m.cacheUpToDate = upToDate;
        if (upToDate) break;
    }

    // 2. Parameters for this step: speed capped by braking, the crowd's own end slowdown undone.
    for (NavAgent* a : m.members) {
        const dtCrowdAgent& ag = *crowd.getAgent(a->crowdIndex_);
        float maxSpeed = std::max(a->speed, 0.0f);
        unsigned char flags = kCrowdFlags;
        if (a->stopped_) {
            maxSpeed = 0.0f;
            flags &= ~DT_CROWD_OBSTACLE_AVOIDANCE;
        } else if (a->hasPath_ && !a->arrived_) {
            const float accel = std::max(a->acceleration, 0.0f);
            if (a->autoBraking) {
                // Fastest speed from which braking at `accel`, one step late, still stops in time.
                const float d = std::max(0.0f, a->remaining_ - a->stoppingDistance);
                // Solves v * dt + v² / (2 * accel) = d for v. With accel 10, dt 0.05 and d 0.3, ad
                // is 0.5 and v is sqrt(0.25 + 6) - 0.5 = 2: 0.1 travelled before braking and 0.2
                // while braking.
                const float ad = accel * dt;
                maxSpeed = std::min(maxSpeed, std::sqrt(ad * ad + 2.0f * accel * d) - ad);
            }
            if (ag.ncorners > 0 && (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END)) {
                // Within two radii of the end the crowd scales speed by distance / (2 radii) and would creep.
                const float ramp = std::max(a->radius, 0.01f) * 2.0f;
                const float dEnd = Dist2D(ag.npos, &ag.cornerVerts[(ag.ncorners - 1) * 3]);
                if (dEnd < ramp) {
                    // Cancels the crowd's factor: with radius 0.3 the ramp is 0.6, and at 0.15
                    // from the end the crowd multiplies by 0.25 and this by 4. The floor avoids a
                    // division by zero at the end itself.
                    maxSpeed *= ramp / std::max(dEnd, 1e-3f);
                    // The sampled avoidance would read the scaled speed as its limit.
                    flags &= ~DT_CROWD_OBSTACLE_AVOIDANCE;
                }
            }
        }
        // Only agents with a changed value are sent to the crowd.
        if (maxSpeed != a->pushedSpeed_ || flags != a->pushedFlags_ ||
            a->acceleration != a->pushedAcceleration_ || a->radius != a->pushedRadius_ ||
            a->height != a->pushedHeight_) {
            const dtCrowdAgentParams params = ParamsOf(*a, maxSpeed, flags);
            crowd.updateAgentParameters(a->crowdIndex_, &params);
            a->pushedSpeed_ = maxSpeed;
            a->pushedFlags_ = flags;
            a->pushedAcceleration_ = a->acceleration;
            a->pushedRadius_ = a->radius;
            a->pushedHeight_ = a->height;
        }
    }

    // 3. Paths, avoidance and movement.
    const auto libraryStart = std::chrono::steady_clock::now();
    // Replans paths, picks velocities and moves every agent in the surface's frame. The corners
    // and neighbours read below come from this call; step 2 used those of the call before.
    crowd.update(dt, nullptr);
    libraryMs_ +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - libraryStart).count();

    // 4. Turning limit, remaining distance, arrival, and the objects.
    // Many agents sent to one point cannot all reach it: one that touches an agent already arrived at the
    // same destination, standing in its way, has arrived too. Without this the crowd would push forever.
    // Only for a destination that stays put: a crowd sent to a point that moves on (the crowd's root, renewed
    // every tick) would otherwise freeze from its front backwards each time the front reaches the point.
    auto blockedByArrived = [&](const NavAgent& a, const dtCrowdAgent& ag) {
        if (a.destinationHeld_ < kSettleAfter) return false;
        const Vec2 self(ag.npos[0], ag.npos[2]);
        const Vec2 toGoal = Vec2(a.destinationLocal_.x, a.destinationLocal_.z) - self;
        const float goal = glm::length(toGoal);
        for (int i = 0; i < ag.nneis; ++i) {
            const NavAgent* b = m.byIndex[std::size_t(ag.neis[i].idx)];
            // An arrived agent keeps hasPath_, which tells it apart from one without a
            // destination. Arrival can thus spread outward through a packed group, agent by agent.
            if (!b || !b->arrived_ || !b->hasPath_) continue;
            const float touch = std::max(a.radius, 0.01f) + std::max(b->radius, 0.01f);
            const float reach = touch * 1.2f;
            // Destinations closer than the contact reach count as the same: two agents of radius
            // 0.3 touch at 0.6, so the reach is 0.72.
            if (glm::distance(b->destinationLocal_, a.destinationLocal_) > reach) continue;
            const float* pb = crowd.getAgent(b->crowdIndex_)->npos;
            const Vec2 toOther = Vec2(pb[0], pb[2]) - self;
            const float other = glm::length(toOther);
            // In the way: touching, and within about 70° of the direction to the destination; or wedged in.
            if (other < touch || (other <= reach && glm::dot(toOther, toGoal) >= 0.35f * other * goal))
                return true;
        }
        return false;
    };
    const Frame f = FrameOf(s);
    // Collected here and detached after the loop, because Detach reorders members.
    std::vector<NavAgent*> lost;
    for (NavAgent* a : m.members) {
        dtCrowdAgent& ag = *crowd.getEditableAgent(a->crowdIndex_);
        if (ag.state == DT_CROWDAGENT_STATE_INVALID) {
            // A new obstacle covered it; put it back on the nearest free spot.
            float at[3];
            dtPolyRef ref = 0;
            if (!m.Nearest(ag.npos, kRescueReach + std::max(a->radius, 0.0f), &ref, at)) {
                lost.push_back(a);
                continue;
            }
            // The old corridor may lead through polygons that no longer exist, so it restarts from
            // the polygon found. Corridor and npos must agree, or the next move would start from
            // the wrong place.
            ag.corridor.reset(ref, at);
            ag.boundary.reset();
            dtVcopy(ag.npos, at);
            dtVset(ag.vel, 0, 0, 0);
            ag.state = DT_CROWDAGENT_STATE_WALKING;
            if (a->hasPath_ && !a->arrived_) {
                dtPolyRef targetRef = 0;
                float target[3];
                const float dest[3] = {a->destinationLocal_.x, 0.0f, a->destinationLocal_.z};
                // The path to the destination is requested anew, since the reset corridor covers
                // only the agent's own polygon.
                if (m.Nearest(dest, kRescueReach, &targetRef, target))
                    crowd.requestMoveTarget(a->crowdIndex_, targetRef, target);
            }
        }

        if (a->anchored_) {
            // Neighbours may have pushed it during the crowd update. It goes back through the
            // corridor, not by setting npos alone, so that its polygon stays in step with its
            // position.
            if (ag.npos[0] != a->anchor_.x || ag.npos[2] != a->anchor_.z) {
                const float back[3] = {a->anchor_.x, ag.npos[1], a->anchor_.z};
                if (ag.corridor.movePosition(back, m.query, &m.filter))
                    dtVcopy(ag.npos, ag.corridor.getPos());
            }
            dtVset(ag.vel, 0, 0, 0);
        }

        Vec2 v(ag.vel[0], ag.vel[2]);
        float speed = glm::length(v);
        if (speed > 1e-4f) {
            const Vec2 dir = v / speed;
            // Largest turn in this step, in radians: 120 degrees a second at dt 0.05 allows 6°. At
            // half a circle or more there is no limit, and the cosine is recomputed only when the
            // value changes.
            const float maxTurn = std::max(a->angularSpeed, 0.0f) * kDeg2Rad * dt;
            if (maxTurn < kPi && maxTurn != a->turnLimit_) {
                a->turnLimit_ = maxTurn;
                a->cosTurnLimit_ = std::cos(maxTurn);
            }
            if (maxTurn < kPi && glm::dot(a->heading_, dir) < a->cosTurnLimit_) {
                const Vec2 h = a->heading_;
                // The sign of the cross product picks the shorter way round.
                const float turn = h.x * dir.y - h.y * dir.x >= 0.0f ? maxTurn : -maxTurn;
                const float c = std::cos(turn), sn = std::sin(turn);
                const Vec2 turned = glm::normalize(Vec2(h.x * c - h.y * sn, h.x * sn + h.y * c));
                // Keeps only the part of the velocity along the new heading: still 60° off, the
                // agent moves at half speed; 90° or more off, it turns on the spot.
                const Vec2 limited = turned * std::max(0.0f, glm::dot(turned, v));
                // Only the step's own travel is redone; pushes from neighbours stay.
                const float target[3] = {ag.npos[0] + (limited.x - v.x) * dt, ag.npos[1],
                                         ag.npos[2] + (limited.y - v.y) * dt};
                if (ag.corridor.movePosition(target, m.query, &m.filter))
                    dtVcopy(ag.npos, ag.corridor.getPos());
                // The crowd accelerates from this velocity in the next step, so it has to be the
                // one really travelled.
                ag.vel[0] = limited.x;
                ag.vel[2] = limited.y;
                a->heading_ = turned;
                speed = glm::length(limited);
            } else {
                a->heading_ = dir;
            }
        }

        if (a->hasPath_ && !a->arrived_) {
            a->destinationHeld_ += dt;
            const float dest[3] = {a->destinationLocal_.x, 0.0f, a->destinationLocal_.z};
            const bool valid = ag.targetState == DT_CROWDAGENT_TARGET_VALID;
            bool ends = false;
            float d;
            // No path could be found: the agent gives up its destination without arriving.
            if (ag.targetState == DT_CROWDAGENT_TARGET_FAILED) {
                a->hasPath_ = false;
                d = 0.0f;
            } else if (valid && ag.ncorners > 0) {
                d = Dist2D(ag.npos, ag.cornerVerts);
                for (int i = 1; i < ag.ncorners; ++i)
                    d += Dist2D(&ag.cornerVerts[(i - 1) * 3], &ag.cornerVerts[i * 3]);
                ends = (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END) != 0;
                // The corner list may stop short of the end. The rest is then counted as a
                // straight line, so remaining_ can be too small, but ends stays false and arrival
                // is not declared on it.
                if (!ends) d += Dist2D(&ag.cornerVerts[(ag.ncorners - 1) * 3], dest);
            } else {
                // No corners to follow. With a valid target the agent is as good as there and may
                // arrive; while the path is still being worked out, this is only an estimate.
                d = Dist2D(ag.npos, dest);
                ends = valid;
            }
            a->remaining_ = d;
            // Counts as reached when the next step would cover the rest: at speed 4, dt 0.05 and
            // no stopping distance, from 0.21 away.
            const bool reached = ends && d <= a->stoppingDistance + kArriveSlack + speed * dt;
            if (reached || (valid && blockedByArrived(*a, ag))) {
                a->arrived_ = true;
                a->remaining_ = 0.0f;
                // Without automatic braking the agent is marked arrived but keeps its velocity and
                // is not anchored.
                if (a->autoBraking) {
                    if (reached && a->stoppingDistance <= 0.0f) {
                        const float* goal = ag.corridor.getTarget();
                        const float end[3] = {goal[0], ag.npos[1], goal[2]};
                        if (ag.corridor.movePosition(end, m.query, &m.filter))
                            dtVcopy(ag.npos, ag.corridor.getPos());
                    }
                    dtVset(ag.vel, 0, 0, 0);
                    dtVset(ag.dvel, 0, 0, 0);
                    dtVset(ag.nvel, 0, 0, 0);
                    // Anchored agents never push each other apart, so none may be anchored overlapping.
                    Vec2 push(0.0f);
                    for (int i = 0; i < ag.nneis; ++i) {
                        const NavAgent* b = m.byIndex[std::size_t(ag.neis[i].idx)];
                        if (!b || !b->anchored_) continue;
                        const float* pb = crowd.getAgent(b->crowdIndex_)->npos;
                        const Vec2 away(ag.npos[0] - pb[0], ag.npos[2] - pb[2]);
                        const float dist = glm::length(away);
                        const float touch = std::max(a->radius, 0.01f) + std::max(b->radius, 0.01f);
                        if (dist >= touch) continue;
                        // Each overlapped neighbour pushes by the depth of the overlap: radii of
                        // 0.3 at distance 0.5 give 0.1. Agents on the same spot have no direction
                        // between them, so the push goes sideways to the heading.
                        push += (dist > 1e-4f ? away / dist : Vec2(-a->heading_.y, a->heading_.x)) *
                                (touch - dist);
                    }
                    if (push != Vec2(0.0f)) {
                        const float out[3] = {ag.npos[0] + push.x, ag.npos[1], ag.npos[2] + push.y};
                        if (ag.corridor.movePosition(out, m.query, &m.filter))
                            dtVcopy(ag.npos, ag.corridor.getPos());
                    }
                    a->anchored_ = true;
                    // Taken after the snap and the push, so the agent is held at its final spot.
                    a->anchor_ = Vec3(ag.npos[0], ag.npos[1], ag.npos[2]);
                }
                // The crowd stops steering toward the target; hasPath_ and arrived_ still record
                // the outcome for blockedByArrived.
                crowd.resetMoveTarget(a->crowdIndex_);
            }
        }

        WriteBack(*a, f.origin + f.basis * Vec3(ag.npos[0], 0.0f, ag.npos[2]), f.rotation, false);
    }
    // No free mesh near enough: they leave the crowd, and later steps try to place them from their
    // objects' positions.
    for (NavAgent* a : lost) {
        Detach(*a);
        unplaced_.push_back(a);
    }
}

}  // namespace engine
