// Costs of the host core per frame: the frame loop over many objects, many idle routines, one raise.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Log.h"
#include "engine/routine/Routine.h"
#include "engine/scene/World.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

class Empty : public engine::Component {
public:
    const char* TypeName() const override { return "Empty"; }
    void Update() override {}
};

// World::Step with N objects, one component each, all started.
void BM_WorldStep(benchmark::State& state) {
    engine::World world;
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) world.CreateObject("Object")->AddComponent<Empty>();
    world.Step(kDt);
    for (auto _ : state) world.Step(kDt);
    state.counters["objects"] = double(n);
}
BENCHMARK(BM_WorldStep)->Arg(10000)->Unit(benchmark::kMillisecond);

engine::Routine Idle(double seconds) {
    while (true) co_await engine::WaitSeconds(seconds);
}

// World::Step with N routines on 100 components, each waiting 0.5..2 s at a time: a steady trickle wakes.
void BM_IdleRoutines(benchmark::State& state) {
    engine::World world;
    const int n = int(state.range(0));
    std::vector<Empty*> hosts;
    for (int i = 0; i < 100; ++i) hosts.push_back(world.CreateObject("Host")->AddComponent<Empty>());
    for (int i = 0; i < n; ++i) hosts[std::size_t(i % 100)]->StartRoutine(Idle(0.5 + 1.5 * (i % 97) / 96.0));
    world.Step(kDt);
    for (auto _ : state) world.Step(kDt);
    state.counters["routines"] = double(world.routines().Count());
}
BENCHMARK(BM_IdleRoutines)->Arg(10000)->Unit(benchmark::kMillisecond);

// Only the routine phase, with every routine waiting far beyond the run.
void BM_SleepingRoutines(benchmark::State& state) {
    engine::World world;
    const int n = int(state.range(0));
    Empty* host = world.CreateObject("Host")->AddComponent<Empty>();
    for (int i = 0; i < n; ++i) host->StartRoutine(Idle(1e9));
    world.Step(kDt);
    for (auto _ : state) world.Step(kDt);
}
BENCHMARK(BM_SleepingRoutines)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The frame in which N objects (one component each, half of them children) are destroyed at once, as when
// a level scene is unloaded.
void BM_DestroyAll(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<engine::World>();
        std::vector<engine::GameObject*> roots;
        for (int i = 0; i < n / 2; ++i) {
            engine::GameObject* root = world->CreateObject("Root");
            root->AddComponent<Empty>();
            world->CreateChild("Child", root->transform())->AddComponent<Empty>();
            roots.push_back(root);
        }
        world->Step(kDt);
        for (engine::GameObject* root : roots) world->Destroy(root);
        state.ResumeTiming();
        world->Step(kDt);
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DestroyAll)->Arg(10000)->Unit(benchmark::kMillisecond);

struct Listener {
    int hits = 0;
    void OnValue(int v) { hits += v; }
};

void BM_CallbackRaise(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<Listener> listeners(static_cast<std::size_t>(n));
    engine::Callback<int> cb;
    for (Listener& l : listeners) cb.Add(&l, &Listener::OnValue);
    for (auto _ : state) {
        cb.Raise(1);
        benchmark::DoNotOptimize(listeners.data());
    }
}
BENCHMARK(BM_CallbackRaise)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
