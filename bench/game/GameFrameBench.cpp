// The whole simulation frame of a level at its busiest, built from the real content.
//
// The persistent scene and level 1 load as in the app (app::Game); the run starts, the one board unit
// takes off onto the vertical flight surface, and the crowd is cloned to its maximum there. Then an enemy
// group is put on the flight surface a few units behind the crowd's tail, in rows of 8 across the flight
// band (as soon as the crowd has flown far enough for the last row to start on the surface: every enemy
// flies), and sent after the crowd's first unit (EnemyGroup::StartFight: new destination every 0.1 s).
// The crowd root moves at 15 units/s.
//
// The level file is patched in a copy of the content folder, as level data would be:
//   - the crowd's maxStickmansCount is the benchmark's unit count;
//   - the flight surface's maxAgents holds every unit and enemy;
//   - the level's own enemy groups are left out: their first contact slows the root to its fight speed,
//     and the measured state is the root at full speed with a group chasing;
// The benchmark clones the crowd just past the level's first row of gates (a gate's cloning beside the
// benchmark's own would overshoot the crowd's maximum, each cloning measuring its own room, and the
// surface would refuse part of the group); a full crowd flying through the later gates is part of the
// measured flight.
// Enemies fly at 14 units/s, just below the root's 15, so that the chase holds (at the template's 10 they
// would fall far behind); contacts still kill both as in the game, and their ragdolls are part of the
// frame. The smallest crowd and group seen are reported.
//
// Each measured frame is one World::Step(1/60) (manual time). Beside it, the time inside dtCrowd::update
// and Bullet's stepSimulation in that frame (the systems' library timers). When the root nears the end of
// the flight (or too many units died), the level is built again, untimed.
//
// Counters: median_ms, p99_ms, mean_ms of the frame; lib_median_ms, lib_mean_ms of the bare library time;
// frame_over_lib (mean frame / mean library); per_unit_us (median frame / units) and lib_per_unit_us (median
// library time / units), whose growth from 40 to 400 the report compares; allocations a frame through
// operator new (allocs_mean, allocs_max, and allocs_frames: the share of frames that allocate at all; the
// same over the steady frames, those of plain flight (no object made or freed, no unit or enemy come or
// gone in the frame or the one before): steady_frames,
// steady_allocs_mean, steady_allocs_max); the smallest crowd and group seen while measuring; builds.
// Goals: median <= 0.5 ms and p99 <= 1.7 ms at 40; frame_over_lib <= 1.15 at 40 and at 400; the growth of
// per_unit_us from 40 to 400 no more than that of lib_per_unit_us; no allocation in a steady frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/Bot.h"
#include "app/Game.h"
#include "app/Options.h"
#include "bench/game/AllocationCount.h"
#include "crowd/CrowdHart.h"
#include "crowd/Mover.h"
#include "crowd/Stickman.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/Content.h"
#include "engine/content/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavSurface.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/EventManager.h"
#include "game/GameC.h"
#include "level/Enemy.h"
#include "level/EnemyGroup.h"
#include "merge/RegisterMergeComponents.h"

namespace {

namespace fs = std::filesystem;
using engine::Vec3;

constexpr float kDt = 1.0f / 60.0f;
constexpr float kEnemySpeed = 14.0f;  // a little below the root's 15 units/s: the chase holds
constexpr float kCloneAtZ = 32.0f;    // root z, at the earliest: past the take-off volume (z 22) and the jump
constexpr float kPastGate = 4.0f;     // root z past a gate's z: its volume is behind the crowd's front
constexpr float kEnemiesAtZ = 62.0f;  // root z, at the earliest: the copies have spread out
constexpr float kCloseInZ = 18.0f;    // root travel after the group appears: it has closed in
constexpr float kControlMargin = 10.0f;  // the measured root stays this far before the lose-control volume
constexpr float kEnemyGap = 5.0f;        // units between the crowd's tail and the group's first row
constexpr float kEnemySpacing = 1.6f;    // between rows
constexpr float kEnemyStartIn = 6.0f;    // the last row's distance from the flight surface's start: the
                                         // surface's first metres above the take-off hold no agent
constexpr float kBandLow = 1.5f;         // a row spans the flight band's height (y 1.5 to 12.7)
constexpr float kBandHigh = 12.7f;

// 8 across for a small group; more, closer together, for a big one, so that it fits behind the crowd.
int EnemiesAcross(int enemies) {
    return enemies <= 64 ? 8 : 12;
}
constexpr float kMinAlive = 0.85f;  // a level with fewer units or enemies alive is built again

// Runs on this machine may share /tmp from separate process-id spaces: a process id alone is not unique.
std::string RunTag() {
    static const std::string tag = [] {
        std::random_device rd;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%d-%08x", int(::getpid()), unsigned(rd()));
        return std::string(buf);
    }();
    return tag;
}

std::string SourceContent() {
    if (const char* dir = std::getenv("SKYCROWD_CONTENT")) return dir;
    return SKYCROWD_SOURCE_DIR "/content";
}

// A copy of the content folder with level 1 patched for `units` and `enemies` (see the top of the file).
// Where the root's z starts cloning and ends measuring, read from the level.
struct LevelMarks {
    float cloneAtZ = kCloneAtZ;
    float measureToZ = 0.0f;
};

// `marks` from the level's first gates and its lose-control volume.
std::string PrepareContent(int units, int enemies, LevelMarks& marks, std::string& error) {
    const fs::path dir = fs::temp_directory_path() / ("skycrowd-bench-content-" + std::to_string(units) +
                                                      "-" + std::to_string(enemies) + "-" + RunTag());
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::copy(SourceContent(), dir, fs::copy_options::recursive, ec);
    if (ec) {
        error = "cannot copy the content folder: " + ec.message();
        return {};
    }
    const fs::path level = dir / "scenes" / "level1.json";
    nlohmann::json doc;
    try {
        std::ifstream in(level);
        doc = nlohmann::json::parse(in);
    } catch (const std::exception& e) {
        error = level.string() + ": " + e.what();
        return {};
    }
    bool crowd = false, flight = false, control = false;
    auto& objects = doc["objects"];
    nlohmann::json kept = nlohmann::json::array();
    for (auto& o : objects) {
        bool group = false;
        if (o.value("id", "") == "lose-control" && o.contains("position")) {
            marks.measureToZ = o["position"].at(2).get<float>() - kControlMargin;
            control = true;
        }
        if (!o.contains("components")) {  // operator[] would add a null "components"
            kept.push_back(o);
            continue;
        }
        for (auto& c : o["components"]) {
            const std::string type = c.value("type", "");
            if (type == "EnemyGroup") group = true;
            if (type == "MultiplierGate" && o.contains("position")) {
                const float z = o["position"].at(2).get<float>();
                if (z < kEnemiesAtZ) marks.cloneAtZ = std::max(marks.cloneAtZ, z + kPastGate);
            }
            if (type == "CrowdHart") {
                c["maxStickmansCount"] = units;
                crowd = true;
            }
            if (type == "NavSurface" && o.value("id", "") == "flight") {
                c["maxAgents"] = units + enemies + 16;
                flight = true;
            }
        }
        if (!group) kept.push_back(o);
    }
    if (!crowd || !flight || !control) {
        error = level.string() + ": no crowd, flight surface or lose-control volume";
        return {};
    }
    objects = kept;
    std::ofstream(level) << doc.dump(1);
    return dir.string();
}

struct Sample {
    double frameMs;
    double libraryMs;
    std::uint64_t allocations;
    bool steady;  // no object made or freed, no unit or enemy gone or come in this frame or the one before
};

// One level played up to its busiest state; Frame() steps it once.
class LevelRun {
  public:
    LevelRun(int units, int enemies, LevelMarks marks) : units_(units), enemies_(enemies), marks_(marks) {}

    /// Loads and plays the level up to the measured state; false with `error` set.
    bool Build(const std::string& content) {
        saveDir_ = fs::temp_directory_path() / ("skycrowd-bench-save-" + RunTag());
        std::error_code ec;
        fs::remove_all(saveDir_, ec);
        skycrowd::app::Options o;
        o.headless = true;
        o.contentDir = content;
        o.saveDir = saveDir_.string();
        game_ = std::make_unique<skycrowd::app::Game>();
        if (!game_->Start(o, error)) return false;
        engine::World& w = game_->world();
        // The app's bot taps start and steers the crowd's height towards the gates, by pointer events.
        bot_ = std::make_unique<skycrowd::app::Bot>(w, 1);
        nav_ = &engine::NavSystem::Of(w);
        physics_ = &engine::PhysicsSystem::Of(w);

        if (!StepUntil([] { return skycrowd::GameC::isGameActive && skycrowd::CrowdHart::Instance(); }, 600))
            return Fail("the level did not load");
        crowd_ = skycrowd::CrowdHart::Instance();
        mover_ = crowd_->gameObject().GetComponent<skycrowd::Mover>();
        if (!mover_) return Fail("no mover on the crowd");
        if (!StepUntil([&] { return mover_->IsMoving; }, 600)) return Fail("the run did not start");
        if (crowd_->Count() < 1) return Fail("no unit on the board");
        if (!StepUntil([&] { return RootZ() >= marks_.cloneAtZ && Flying(); }, 1200))
            return Fail("the crowd did not take off");

        // Two rounds of cloning for big crowds: one copy of the crowd a frame, all copies at the front unit.
        const int first = units_ <= 60 ? units_ : 20;
        crowd_->CloneAll(first);
        if (!StepUntil([&] { return crowd_->Count() >= std::min(first, units_); }, 200))
            return Fail("cloning stalled");
        if (crowd_->Count() < units_) {
            crowd_->CloneAll((units_ + crowd_->Count() - 1) / crowd_->Count());
            if (!StepUntil([&] { return crowd_->Count() >= units_; }, 200)) return Fail("cloning stalled");
        }
        // The group's last row must start on the flight surface, or its enemies never fly.
        const int across = EnemiesAcross(enemies_);
        const float depth = kEnemySpacing * float((enemies_ + across - 1) / across - 1);
        const float surfaceStart = FlightSurfaceStartZ();
        if (!StepUntil(
                [&] {
                    return RootZ() >= kEnemiesAtZ &&
                           TailZ() - kEnemyGap - depth >= surfaceStart + kEnemyStartIn;
                },
                1200))
            return Fail("no room behind the crowd for the enemy group");
        if (!SpawnEnemies()) return false;
        const float measureFrom = RootZ() + kCloseInZ;
        if (!StepUntil([&] { return RootZ() >= measureFrom; }, 600)) return Fail("the root stopped");
        if (const int grounded = EnemiesGrounded(); grounded > 0)
            return Fail(std::to_string(grounded) + " enemies off the surface");
        if (!Usable()) return Fail("units_ or enemies lost before measuring");
        return true;
    }

    ~LevelRun() {
        bot_.reset();
        game_.reset();
        std::error_code ec;
        fs::remove_all(saveDir_, ec);
    }

    // Not inlined, so that a profiler can collect this frame alone (callgrind --toggle-collect).
    [[gnu::noinline]] Sample Frame() {
        nav_->ResetLibraryMilliseconds();
        physics_->ResetLibraryMilliseconds();
        bot_->BeforeStep();
        const std::uint64_t made = engine::Object::MadeCount();
        const std::size_t live = engine::Object::LiveCount();
        const std::uint64_t a0 = bench::AllocationCount();
        // Of steady frames only (see below).
        const int sites = bench::AllocationSiteCount();
        bench::RecordAllocationSites(recordSites_);
        const auto t0 = std::chrono::steady_clock::now();
        game_->Step(kDt);
        const auto t1 = std::chrono::steady_clock::now();
        bench::RecordAllocationSites(false);
        const std::uint64_t a1 = bench::AllocationCount();
        const int unitsAfter = crowd_->Count(), enemiesAfter = EnemiesAlive();
        // A death shows in the count at once; its ragdoll wakes in the next frame's physics sync.
        ++frameIndex_;
        if (unitsAfter != lastUnits_ || enemiesAfter != lastEnemies_) lastChange_ = frameIndex_;
        lastUnits_ = unitsAfter;
        lastEnemies_ = enemiesAfter;
        const bool steady = made == engine::Object::MadeCount() && live == engine::Object::LiveCount() &&
                            frameIndex_ - lastChange_ >= 2;
        if (!steady) bench::DropAllocationSitesFrom(sites);
        minUnits_ = std::min(minUnits_, unitsAfter);
        synced_ += double(physics_->Stats().synced);
        proxies_ += double(physics_->colliderCount() + physics_->bodyCount());
        minEnemies_ = std::min(minEnemies_, enemiesAfter);
        return {std::chrono::duration<double, std::milli>(t1 - t0).count(),
                nav_->libraryMilliseconds() + physics_->libraryMilliseconds(), a1 - a0, steady};
    }

    bool Usable() const {
        return RootZ() < marks_.measureToZ && float(crowd_->Count()) >= kMinAlive * float(units_) &&
               float(EnemiesAlive()) >= kMinAlive * float(enemies_);
    }

    int minUnits() const { return minUnits_; }
    double synced() const { return synced_; }
    double proxies() const { return proxies_; }
    int minEnemies() const { return minEnemies_; }

    std::string error;

  private:
    bool Fail(const std::string& why) {
        if (!crowd_) {
            error = why;
            return false;
        }
        error =
            why + " (root z " + std::to_string(RootZ()) + ", " + std::to_string(crowd_->Count()) + " units)";
        for (const auto& st : crowd_->Stickmen())
            if (const skycrowd::Stickman* u = st.get()) {
                const Vec3 p = u->transform().position();
                error += "; unit at " + std::to_string(p.y) + " " + std::to_string(p.z) + " agent " +
                         std::to_string(u->Agent() && u->Agent()->enabled()) +
                         std::to_string(u->Agent() && u->Agent()->isOnNavMesh());
                break;
            }
        return false;
    }

    void Step() {
        bot_->BeforeStep();
        game_->Step(kDt);
    }
    template <class F>
    bool StepUntil(F done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }

    float RootZ() const { return crowd_->transform().position().z; }

    float TailZ() const {
        float tail = RootZ();
        for (const auto& s : crowd_->Stickmen())
            if (const skycrowd::Stickman* u = s.get()) tail = std::min(tail, u->transform().position().z);
        return tail;
    }

    float FlightSurfaceStartZ() const {
        for (const engine::NavSurface* s : nav_->surfaces())
            if (s->gameObject().name() == "FlightSurface")
                return s->transform().position().z - 0.5f * s->size.y;
        return 0.0f;
    }

    // Living enemies that no surface holds (they would stand still, off the frame's work).
    int EnemiesGrounded() const {
        int n = 0;
        for (const auto& e : enemies_list_)
            if (const skycrowd::Enemy* enemy = e.get(); enemy && enemy->IsAlive())
                if (const engine::NavAgent* a = enemy->Agent(); !a || !a->isOnNavMesh()) ++n;
        return n;
    }

    bool Flying() const {
        for (const auto& s : crowd_->Stickmen()) {
            const skycrowd::Stickman* u = s.get();
            const engine::NavAgent* a = u ? u->Agent() : nullptr;
            if (!a || !a->enabled() || !a->surface() || a->surface()->gameObject().name() != "FlightSurface")
                return false;
        }
        return true;
    }

    int EnemiesAlive() const {
        int n = 0;
        for (const auto& e : enemies_list_)
            if (const skycrowd::Enemy* enemy = e.get(); enemy && enemy->IsAlive()) ++n;
        return n;
    }

    // A group object in the level scene with the enemy template's copies as children, in rows across the
    // flight surface's width behind the crowd's tail, sent after the first unit.
    bool SpawnEnemies() {
        engine::World& w = game_->world();
        engine::GameObject* proto = engine::Content::Of(w)->Prefab(w, "templates/enemy.json", &error);
        if (!proto) return false;
        const float tail = TailZ();
        const int across = EnemiesAcross(enemies_);
        engine::GameObject* groupObject = w.CreateObject("Bench enemy group");
        auto* group = groupObject->AddComponent<skycrowd::EnemyGroup>();
        const engine::Quat facing = engine::Quat(1, 0, 0, 0);
        for (int i = 0; i < enemies_; ++i) {
            const Vec3 at(0.0f, kBandLow + (kBandHigh - kBandLow) * float(i % across) / float(across - 1),
                          tail - kEnemyGap - kEnemySpacing * float(i / across));
            engine::GameObject* go = engine::Instantiate(*proto, at, facing, &groupObject->transform());
            auto* enemy = go->GetComponent<skycrowd::Enemy>();
            enemy->Init();
            if (engine::NavAgent* a = enemy->Agent()) a->speed = kEnemySpeed;
            enemies_list_.emplace_back(enemy);
        }
        group->SetEnemies(enemies_list_);
        group->StartFight();
        return true;
    }

    int units_;
    int enemies_;
    LevelMarks marks_;
    fs::path saveDir_;
    std::unique_ptr<skycrowd::app::Game> game_;
    std::unique_ptr<skycrowd::app::Bot> bot_;
    skycrowd::Mover* mover_ = nullptr;
    engine::NavSystem* nav_ = nullptr;
    engine::PhysicsSystem* physics_ = nullptr;
    skycrowd::CrowdHart* crowd_ = nullptr;
    std::vector<engine::Ref<skycrowd::Enemy>> enemies_list_;
    // SKYCROWD_BENCH_ALLOC_SITES set: the call stacks of the steady frames' allocations go to stderr at the
    // end.
    bool recordSites_ = std::getenv("SKYCROWD_BENCH_ALLOC_SITES") != nullptr;
    int frameIndex_ = 0, lastChange_ = -100, lastUnits_ = -1, lastEnemies_ = -1;
    int minUnits_ = 1 << 30;
    double synced_ = 0, proxies_ = 0;  // bodies and colliders the physics sync looked at, and had, summed
    int minEnemies_ = 1 << 30;
};

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const double at = p * double(v.size() - 1);
    const std::size_t lo = std::size_t(at);
    const std::size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (at - double(lo));
}

void BM_LevelFrame(benchmark::State& state) {
    engine::Log::SetStderr(std::getenv("SKYCROWD_BENCH_LOG") != nullptr);
    skycrowd::app::RegisterAllComponents();
    if (!engine::ComponentRegistry::Get().Has("MergeManager")) skycrowd::RegisterMergeComponents();
    const int units = int(state.range(0));
    const int enemies = int(state.range(1));
    std::string error;
    LevelMarks marks;
    const std::string content = PrepareContent(units, enemies, marks, error);
    if (content.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }

    std::unique_ptr<LevelRun> run;
    std::vector<double> frames, library;
    std::vector<std::uint64_t> allocations, steadyAllocations;
    int builds = 0, minUnits = units, minEnemies = enemies;
    double synced = 0, proxies = 0;
    auto fold = [&] {
        if (!run) return;
        synced += run->synced();
        proxies += run->proxies();
        minUnits = std::min(minUnits, run->minUnits());
        minEnemies = std::min(minEnemies, run->minEnemies());
    };
    for (auto _ : state) {
        if (!run || !run->Usable()) {
            fold();
            run.reset();
            run = std::make_unique<LevelRun>(units, enemies, marks);
            ++builds;
            if (!run->Build(content)) {
                state.SkipWithError(("build " + std::to_string(builds) + ": " + run->error).c_str());
                break;
            }
        }
        const Sample s = run->Frame();
        state.SetIterationTime(s.frameMs / 1000.0);
        frames.push_back(s.frameMs);
        library.push_back(s.libraryMs);
        allocations.push_back(s.allocations);
        if (s.steady) steadyAllocations.push_back(s.allocations);
    }
    fold();
    run.reset();
    if (std::getenv("SKYCROWD_BENCH_ALLOC_SITES")) bench::PrintAllocationSites(2);
    std::error_code ec;
    fs::remove_all(content, ec);
    if (frames.empty()) return;

    const double mean = std::accumulate(frames.begin(), frames.end(), 0.0) / double(frames.size());
    const double libMean = std::accumulate(library.begin(), library.end(), 0.0) / double(library.size());
    const double median = Percentile(frames, 0.5);
    state.counters["units"] = units;
    state.counters["enemies"] = enemies;
    state.counters["median_ms"] = median;
    state.counters["p99_ms"] = Percentile(frames, 0.99);
    state.counters["mean_ms"] = mean;
    state.counters["lib_median_ms"] = Percentile(library, 0.5);
    state.counters["lib_mean_ms"] = libMean;
    state.counters["frame_over_lib"] = libMean > 0.0 ? mean / libMean : 0.0;
    state.counters["per_unit_us"] = median * 1000.0 / double(units);
    state.counters["lib_per_unit_us"] = Percentile(library, 0.5) * 1000.0 / double(units);
    const std::uint64_t allocs = std::accumulate(allocations.begin(), allocations.end(), std::uint64_t(0));
    state.counters["allocs_mean"] = double(allocs) / double(allocations.size());
    state.counters["allocs_max"] = double(*std::max_element(allocations.begin(), allocations.end()));
    state.counters["allocs_frames"] =
        double(std::count_if(allocations.begin(), allocations.end(), [](std::uint64_t n) { return n > 0; })) /
        double(allocations.size());
    // Steady flight: frames that make or free no object, with no unit or enemy come or gone in them or the
    // frame before (copies of units, ragdolls and effects allocate by nature).
    state.counters["steady_frames"] = double(steadyAllocations.size());
    state.counters["steady_allocs_mean"] =
        steadyAllocations.empty()
            ? 0.0
            : double(std::accumulate(steadyAllocations.begin(), steadyAllocations.end(), std::uint64_t(0))) /
                  double(steadyAllocations.size());
    state.counters["steady_allocs_max"] =
        steadyAllocations.empty()
            ? 0.0
            : double(*std::max_element(steadyAllocations.begin(), steadyAllocations.end()));
    state.counters["min_units"] = minUnits;
    // What the physics sync looked at a frame, against the bodies and colliders it keeps.
    state.counters["synced_mean"] = synced / double(std::max<std::size_t>(frames.size(), 1));
    state.counters["proxies_mean"] = proxies / double(std::max<std::size_t>(frames.size(), 1));
    state.counters["min_enemies"] = minEnemies;
    state.counters["builds"] = builds;
}

}  // namespace

BENCHMARK(BM_LevelFrame)->Args({40, 40})->Iterations(3000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelFrame)->Args({400, 400})->Iterations(1200)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
