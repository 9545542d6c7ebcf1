// Cost of the tween phase: N running tweens, one World::Step per iteration (the per-frame figure).
// Every tween loops endlessly (yoyo) so that all N run in every measured frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/tween/Tween.h"

namespace {

namespace Tweens = engine::Tweens;
using engine::Ease;
using engine::Vec3;
constexpr float kDt = 1.0f / 60.0f;

enum Kind { kWorldAxis, kLocalAxis, kLocalMove, kScale, kFloat, kLocalRotate, kRotateBy, kKinds };
const char* const kKindNames[] = {"MoveY", "LocalMoveX",  "LocalMove", "Scale",
                                  "To",    "LocalRotate", "RotateBy"};

engine::Tween Start(Kind kind, engine::Transform& t, float* value, float d) {
    switch (kind) {
        case kWorldAxis:
            return Tweens::MoveY(t, 5.0f, d);
        case kLocalAxis:
            return Tweens::LocalMoveX(t, 2.0f, d).SetEase(Ease::InOutSine);
        case kLocalMove:
            return Tweens::LocalMove(t, Vec3(1, 2, 3), d).SetEase(Ease::Linear);
        case kScale:
            return Tweens::Scale(t, Vec3(2.0f), d).SetEase(Ease::OutBack);
        case kFloat:
            return Tweens::To([value] { return *value; }, [value](float x) { *value = x; }, 1.0f, d);
        case kLocalRotate:
            return Tweens::LocalRotate(t, Vec3(0, 170, 0), d);
        case kRotateBy:
            return Tweens::RotateBy(t, Vec3(0, 360, 0), d).SetEase(Ease::Linear);
        case kKinds:
            break;
    }
    return {};
}

// One kind, or (kind == kKinds) the mix below, on root objects.
void Run(benchmark::State& state, int kind) {
    engine::World world;
    const int n = int(state.range(0));
    std::vector<float> values(std::size_t(n), 0.0f);
    std::vector<engine::Transform*> objects;
    for (int i = 0; i < n; ++i) objects.push_back(&world.CreateObject("Tweened")->transform());
    // The game's proportions, roughly: position axes (take-off, landing, gates) and fades dominate;
    // scales and rotations (gliders, deaths, decorations) are fewer.
    static const Kind kMix[20] = {kWorldAxis, kWorldAxis, kWorldAxis, kWorldAxis,   kWorldAxis,
                                  kWorldAxis, kLocalAxis, kLocalAxis, kLocalAxis,   kLocalMove,
                                  kLocalMove, kScale,     kScale,     kScale,       kFloat,
                                  kFloat,     kFloat,     kFloat,     kLocalRotate, kRotateBy};
    for (int i = 0; i < n; ++i) {
        const Kind k = kind == kKinds ? kMix[i % 20] : Kind(kind);
        Start(k, *objects[std::size_t(i)], &values[std::size_t(i)], 0.5f + 0.01f * float(i % 50))
            .SetLoops(-1, engine::LoopType::Yoyo);
    }
    world.Step(kDt);
    for (auto _ : state) world.Step(kDt);
    state.counters["tweens"] = double(Tweens::ActiveCount());
}

void BM_Mix(benchmark::State& state) {
    Run(state, kKinds);
}
BENCHMARK(BM_Mix)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_OneKind(benchmark::State& state) {
    state.SetLabel(kKindNames[state.range(1)]);
    Run(state, int(state.range(1)));
}
BENCHMARK(BM_OneKind)->ArgsProduct({{10000}, {0, 1, 2, 3, 4, 5, 6}})->Unit(benchmark::kMicrosecond);

// World-axis moves of children: each advance goes through the parent's matrix.
void BM_ChildWorldMoves(benchmark::State& state) {
    engine::World world;
    const int n = int(state.range(0));
    engine::GameObject* root = world.CreateObject("Root");
    root->transform().SetLocalPosition(Vec3(1, 2, 3));
    for (int i = 0; i < n; ++i) {
        engine::Transform& t = world.CreateChild("Child", root->transform())->transform();
        Tweens::MoveY(t, 5.0f, 0.5f + 0.01f * float(i % 50)).SetLoops(-1, engine::LoopType::Yoyo);
    }
    world.Step(kDt);
    for (auto _ : state) world.Step(kDt);
}
BENCHMARK(BM_ChildWorldMoves)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
