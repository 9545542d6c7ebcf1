// The navigation step against a bare crowd: N agents on one 20 × 400 surface follow a target that moves
// 15 units/s (back and forth along the strip); each agent renews its destination 10 times a second, the
// agents taking turns frame by frame, as the game's units do.
//
//   BM_NavSystemStep/N  NavSystem::Step: parameters, braking, turning, arrival, the crowd update and the
//                       objects' transforms, plus the SetDestination calls of the frame
//   BM_BareCrowd/N      dtCrowd::update on an identical mesh and crowd with the same agent parameters,
//                       plus the frame's requestMoveTarget calls
// Goal: NavSystemStep / BareCrowd <= 1.2 at each N.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavSurface.h"
#include "engine/nav/NavSurfaceMesh.h"
#include "engine/nav/NavSystem.h"
#include "engine/scene/World.h"

namespace {

using engine::Vec2;
using engine::Vec3;

constexpr float kDt = 1.0f / 60.0f;
constexpr int kRenewFrames = 6;  // 10 times a second at 60 frames a second
constexpr float kTargetSpeed = 15.0f;
constexpr float kAgentSpeed = 20.0f;
constexpr float kAgentAcceleration = 20.0f;
constexpr float kAgentRadius = 0.3f;
constexpr float kWarmUp = 3.0f;  // seconds stepped before measuring, so the crowd is on the move

// The target runs from z = -100 to z = 180 and back; the agents start in a block behind it.
struct Target {
    float z = -100.0f;
    float direction = 1.0f;
    Vec3 Advance() {
        z += direction * kTargetSpeed * kDt;
        if (z > 180.0f || z < -100.0f) direction = -direction;
        return {0.0f, 0.0f, z};
    }
};

Vec3 StartOf(int i) {
    const int columns = 20;
    return {-7.6f + 0.8f * float(i % columns), 0.0f, -110.0f - 0.8f * float(i / columns)};
}

void BM_NavSystemStep(benchmark::State& state) {
    engine::Log::SetStderr(false);
    const int n = int(state.range(0));
    engine::World world;
    world.BeginBatch();
    auto* surface = world.CreateObject("surface")->AddComponent<engine::NavSurface>();
    surface->size = Vec2(20.0f, 400.0f);
    surface->maxAgents = n;
    std::vector<engine::NavAgent*> agents;
    for (int i = 0; i < n; ++i) {
        engine::GameObject* go = world.CreateObject("agent");
        go->transform().SetPosition(StartOf(i));
        auto* a = go->AddComponent<engine::NavAgent>();
        a->speed = kAgentSpeed;
        a->acceleration = kAgentAcceleration;
        a->radius = kAgentRadius;
        a->angularSpeed = 300.0f;
        agents.push_back(a);
    }
    world.EndBatch();
    engine::NavSystem& nav = engine::NavSystem::Of(world);

    Target target;
    int frame = 0;
    auto step = [&] {
        const Vec3 goal = target.Advance();
        for (int i = frame % kRenewFrames; i < n; i += kRenewFrames) agents[std::size_t(i)]->SetDestination(goal);
        nav.Step(kDt);
        ++frame;
    };
    for (int i = 0; i < int(kWarmUp / kDt); ++i) step();
    for (auto _ : state) step();
    state.counters["agents"] = double(n);
    state.counters["onMesh"] = double(surface->agentCount());
}

void BM_BareCrowd(benchmark::State& state) {
    const int n = int(state.range(0));
    engine::NavMeshSettings settings;
    settings.size = Vec2(20.0f, 400.0f);
    settings.maxAgents = n;
    std::unique_ptr<engine::NavSurfaceMesh> m = engine::NavSurfaceMesh::Build(settings, nullptr);
    if (!m) {
        state.SkipWithError("no mesh");
        return;
    }
    dtCrowd& crowd = *m->crowd;
    dtCrowdAgentParams p{};
    p.radius = kAgentRadius;
    p.height = 2.0f;
    p.maxAcceleration = kAgentAcceleration;
    p.maxSpeed = kAgentSpeed;
    p.collisionQueryRange = kAgentRadius * 4.0f;
    p.pathOptimizationRange = kAgentRadius * 30.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    for (int i = 0; i < n; ++i) {
        const Vec3 s = StartOf(i);
        float at[3];
        const float from[3] = {s.x, 0.0f, s.z};
        m->Nearest(from, 2.0f, nullptr, at);
        crowd.addAgent(at, &p);
    }

    Target target;
    int frame = 0;
    auto step = [&] {
        const Vec3 goal = target.Advance();
        const float g[3] = {goal.x, 0.0f, goal.z};
        for (int i = frame % kRenewFrames; i < n; i += kRenewFrames) {
            dtPolyRef ref = 0;
            float at[3];
            if (m->Nearest(g, 2.0f, &ref, at)) crowd.requestMoveTarget(i, ref, at);
        }
        crowd.update(kDt, nullptr);
        ++frame;
    };
    for (int i = 0; i < int(kWarmUp / kDt); ++i) step();
    for (auto _ : state) step();
    state.counters["agents"] = double(n);
}

}  // namespace

BENCHMARK(BM_NavSystemStep)->Arg(40)->Arg(400)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCrowd)->Arg(40)->Arg(400)->Arg(2000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
