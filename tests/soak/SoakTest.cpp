// Soak: the bot plays many levels in a row in one process, with a restless finger jerking the crowd up and
// down in flight. Every time a level scene has been unloaded (and the next is not loaded yet) only the
// persistent scene is left, so every handler list, every count of live things and the memory in use must be
// back where they were after the first level. The long form is switched on by SKYCROWD_SOAK_LEVELS.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// Under a sanitizer the resident set says little about the game: AddressSanitizer keeps freed memory in a
// quarantine of a few hundred MB, and ThreadSanitizer's shadow and history memory grow with every address
// and access it sees, so the resident set grows for many levels whatever the game does. The heap in use,
// as the sanitizer's own allocator counts it, is the figure that must stay flat there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SKYCROWD_SOAK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SKYCROWD_SOAK_SANITIZED 1
#endif
#endif
#ifdef SKYCROWD_SOAK_SANITIZED
// The sanitizer runtime's own interface (its header is not installed with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "app/Bot.h"
#include "app/Game.h"
#include "app/Options.h"
#include "crowd/SlideController.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/input/PointerSystem.h"
#include "engine/input/Screen.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "game/EventManager.h"
#include "game/GameC.h"
#include "game/LevelsController.h"
#include "save/SaveLoadSystem.h"

namespace {

namespace fs = std::filesystem;
using Counts = std::map<std::string, std::size_t>;

// The CI form: every level scene once (what they build first is kept: parsed templates, their prototypes,
// each scene's origins for the editor), then a few more to see memory settle.
constexpr int kLevelsAfterWarmUp = 5;
// Objects that may come and go in the persistent scene between two unloads (none are expected).
constexpr std::size_t kLiveSlack = 8;
// Growth of the memory figure (MemoryMb) from warm-up to the end that still counts as flat.
constexpr double kMemorySlackMb = 4.0;

/// The level scenes of the shipped build (all its scenes but the persistent one).
int LevelScenes() {
    std::ifstream in(std::string(SKYCROWD_CONTENT) + "/build.json");
    const nlohmann::json build = nlohmann::json::parse(in, nullptr, false);
    return build.is_object() && build.contains("scenes") ? int(build["scenes"].size()) - 1 : 0;
}

int LevelsToPlay() {
    const char* v = std::getenv("SKYCROWD_SOAK_LEVELS");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : LevelScenes() + kLevelsAfterWarmUp;
}

double RssMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

/// The memory figure that must stay flat: the heap in use. Not the resident set, which keeps the high-water
/// mark of the largest level played so far (later levels are larger) and so grows without a leak.
double MemoryMb() {
#ifdef SKYCROWD_SOAK_SANITIZED
    return double(__sanitizer_get_current_allocated_bytes()) / (1024.0 * 1024.0);
#else
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
#endif
}

constexpr const char* kMemoryName = "heap in use";

/// Handlers on every callback that outlives a level: the event hub, the game and level controllers, the
/// saved values, and the controls of what is left in the world.
Counts HandlerCounts(engine::World& world) {
    using skycrowd::EventManager;
    Counts c;
    c["EventManager.OnGameStarted"] = EventManager::OnGameStarted.Count();
    c["EventManager.OnFlyStarted"] = EventManager::OnFlyStarted.Count();
    c["EventManager.OnFirstPlanerChanged"] = EventManager::OnFirstPlanerChanged.Count();
    c["EventManager.OnBuyUnit"] = EventManager::OnBuyUnit.Count();
    c["EventManager.OnMergedUnit"] = EventManager::OnMergedUnit.Count();
    c["EventManager.OnStartedMergeUnit"] = EventManager::OnStartedMergeUnit.Count();
    c["EventManager.OnUnitFillingChanged"] = EventManager::OnUnitFillingChanged.Count();
    c["EventManager.OnUnitVelovityChanged"] = EventManager::OnUnitVelovityChanged.Count();
    c["EventManager.OnUnitHeightChanged"] = EventManager::OnUnitHeightChanged.Count();
    c["EventManager.OnControlLosed"] = EventManager::OnControlLosed.Count();
    c["EventManager.OnFirstPlanerEndedFly"] = EventManager::OnFirstPlanerEndedFly.Count();
    c["EventManager.OnFirstUnitStartedFight"] = EventManager::OnFirstUnitStartedFight.Count();
    c["EventManager.OnBossfightStarted"] = EventManager::OnBossfightStarted.Count();
    c["EventManager.OnBossTakedDamage"] = EventManager::OnBossTakedDamage.Count();
    c["EventManager.OnBossDie"] = EventManager::OnBossDie.Count();
    c["EventManager.OnFlyEnded"] = EventManager::OnFlyEnded.Count();
    c["EventManager.OnFightStarted"] = EventManager::OnFightStarted.Count();
    c["EventManager.OnFightEnded"] = EventManager::OnFightEnded.Count();
    c["EventManager.OnMultiplie"] = EventManager::OnMultiplie.Count();
    // A missing controller reads as a difference, not as a crash.
    if (skycrowd::GameC* g = skycrowd::GameC::Instance()) {
        c["GameC.OnInitComplite"] = g->OnInitComplite.Count();
        c["GameC.OnLevelStart"] = g->OnLevelStart.Count();
        c["GameC.OnLevelEnd"] = g->OnLevelEnd.Count();
    }
    c["GameC.OnUpdate"] = skycrowd::GameC::OnUpdate.Count();
    if (skycrowd::LevelsController* l = skycrowd::LevelsController::Instance()) {
        c["LevelsController.OnLevelLoadingStart"] = l->OnLevelLoadingStart.Count();
        c["LevelsController.OnLevelLoaded"] = l->OnLevelLoaded.Count();
    }
    if (skycrowd::SaveLoadData* d = skycrowd::SLS::Data()) {
        c["Save.Game.Level"] = d->Game.Level.OnValueChanged.Count();
        c["Save.Game.Coins"] = d->Game.Coins.OnValueChanged.Count();
        c["Save.Game.StickmansBought"] = d->Game.StickmansBought.OnValueChanged.Count();
        c["Save.Game.TutorialShown"] = d->Game.TutorialShown.OnValueChanged.Count();
        c["Save.Game.SecondStickmanBought"] = d->Game.SecondStickmanBought.OnValueChanged.Count();
        c["Save.Settings.SoundEnabled"] = d->Settings.SoundEnabled.OnValueChanged.Count();
        c["Save.Settings.VibrationEnabled"] = d->Settings.VibrationEnabled.OnValueChanged.Count();
        c["Save.TutorialData.Passed"] = d->TutorialData.Passed.OnValueChanged.Count();
        for (std::size_t i = 0; i < d->MergeData.SkinsIndexes.size(); ++i)
            if (d->MergeData.SkinsIndexes[i])
                c["Save.MergeData.SkinsIndexes[" + std::to_string(i) + "]"] =
                    d->MergeData.SkinsIndexes[i]->OnValueChanged.Count();
    }
    // Controls are told apart by their object's name; the persistent scene's names are unique.
    world.ForEachObject([&c](engine::GameObject& go) {
        if (auto* b = go.GetComponent<engine::Button>())
            c["Button " + go.name() + ".onClick"] += b->onClick.Count();
        if (auto* s = go.GetComponent<engine::Slider>())
            c["Slider " + go.name() + ".onValueChanged"] += s->onValueChanged.Count();
        if (auto* f = go.GetComponent<engine::InputField>()) {
            c["InputField " + go.name() + ".onValueChanged"] += f->onValueChanged.Count();
            c["InputField " + go.name() + ".onEndEdit"] += f->onEndEdit.Count();
        }
    });
    return c;
}

/// Live things of the engine; with only the persistent scene loaded none may be above its count after the
/// first level (fewer is fine: a routine of the first start may have ended since).
Counts LiveCounts(engine::World& world) {
    Counts c;
    c["routines"] = world.routines().Count();
    c["tweens"] = engine::TweenSystem::Of(world).ActiveCount();
    c["colliders"] = engine::PhysicsSystem::Of(world).colliderCount();
    c["rigid bodies"] = engine::PhysicsSystem::Of(world).bodyCount();
    std::size_t objects = 0;
    world.ForEachObject([&objects](engine::GameObject&) { ++objects; });
    c["scene objects"] = objects;
    return c;
}

/// Lines "name: baseline -> now" for every entry that differs (or, with `growthOnly`, that grew).
std::string Differences(const Counts& baseline, const Counts& now, bool growthOnly = false) {
    std::string out;
    Counts all = baseline;
    for (const auto& [k, v] : now) all.emplace(k, 0);
    for (const auto& [k, unused] : all) {
        const auto b = baseline.find(k);
        const auto n = now.find(k);
        const std::size_t bv = b == baseline.end() ? 0 : b->second;
        const std::size_t nv = n == now.end() ? 0 : n->second;
        const bool differs = growthOnly ? nv > bv : bv != nv || (b == baseline.end()) != (n == now.end());
        if (differs) out += "  " + k + ": " + std::to_string(bv) + " -> " + std::to_string(nv) + "\n";
    }
    return out;
}

/// A restless player: in flight, now and then the finger wanders up and down for a few frames on its own,
/// on top of the bot's steering. Its moves come after the bot's in the same frame, so while a fit lasts the
/// crowd follows the random walk; afterwards the bot's next move takes the finger back.
class RestlessFinger {
  public:
    explicit RestlessFinger(std::uint32_t seed) : rng_(seed) {}

    void BeforeStep(engine::World& world) {
        engine::PointerSystem& ps = engine::PointerSystem::Of(world);
        auto* slide = world.FindObjectOfType<skycrowd::SlideController>();
        if (!slide || !slide->CanControl() || !ps.held()) {
            left_ = 0;
            return;
        }
        if (left_ == 0) {
            if (rng_() % 8 != 0) return;  // about one fit every eight frames of flight
            left_ = 3 + int(rng_() % 10);
            step_ = float(int(rng_() % 121) - 60);  // pixels a frame, either way
        }
        --left_;
        const float h = float(engine::Screen::height());
        engine::Vec2 at = ps.position();
        at.y = std::clamp(at.y + step_, h * 0.05f, h * 0.95f);
        ps.QueueMove(at);
        ++moves_;
    }
    long moves() const { return moves_; }

  private:
    std::mt19937 rng_;
    int left_ = 0;
    float step_ = 0;
    long moves_ = 0;
};

struct SoakTest : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("skycrowd-soak-" + std::to_string(::getpid()));
    int logSink = 0;
    std::vector<std::string> errors;

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        engine::Log::SetStderr(false);
        logSink = engine::Log::AddSink([this](engine::LogLevel level, std::string_view text) {
            if (level == engine::LogLevel::Error) errors.emplace_back(text);
        });
    }
    void TearDown() override {
        engine::Log::RemoveSink(logSink);
        engine::Log::SetStderr(true);
        fs::remove_all(dir);
    }
};

TEST_F(SoakTest, EveryUnloadLeavesHandlersObjectsAndMemoryWhereTheyWere) {
    const int levels = LevelsToPlay();
    const int scenes = LevelScenes();
    ASSERT_GT(scenes, 0) << "no level scenes in " << SKYCROWD_CONTENT << "/build.json";
    // Memory is compared from the first unload after every scene was played once (a shorter run: its middle).
    const int warmUp = levels > scenes ? scenes : levels / 2;
    const std::size_t liveBefore = engine::Object::LiveCount();
    {
        skycrowd::app::Options o;
        o.headless = true;
        o.contentDir = SKYCROWD_CONTENT;
        o.saveDir = dir.string();
        o.seed = 7;
        skycrowd::app::Game game;
        std::string error;
        ASSERT_TRUE(game.Start(o, error)) << error;
        engine::World& world = game.world();
        // One level more than checked, so that the last checked level is unloaded too.
        skycrowd::app::Bot bot(world, levels + 1);
        RestlessFinger finger(20240607u);

        // Taken at the first unload, not before the first load: some persistent subscribers leave once their
        // one-time job is done (the first level's tutorial).
        Counts handlerBase, liveBase;
        std::size_t objectsBase = 0;
        double memWarm = 0, memEnd = 0;
        int unloads = 0;
        bool levelLoaded = false;
        const float dt = 1.0f / 60.0f;
        const double limit = 600.0 * (levels + 1);
        while (unloads < levels && world.time() < limit && !bot.done()) {
            bot.BeforeStep();
            ASSERT_EQ(bot.error(), "");
            finger.BeforeStep(world);
            game.Step(dt);
            const bool loadedNow = world.scenes().sceneCount() > 1;
            const bool unloaded = levelLoaded && !loadedNow;
            levelLoaded = loadedNow;
            if (!unloaded) continue;

            // Only the persistent scene is left: the frame between a level's unload and the next load.
            ++unloads;
            const Counts handlers = HandlerCounts(world);
            const Counts live = LiveCounts(world);
            const std::size_t objects = engine::Object::LiveCount();
            const double rss = RssMb();
            const double mem = MemoryMb();
            std::size_t handlerTotal = 0;
            for (const auto& [k, v] : handlers) handlerTotal += v;
            std::printf("soak: level %d unloaded at %.1f s: %zu handlers, %zu live objects, RSS %.1f MB",
                        unloads, world.time(), handlerTotal, objects, rss);
            if (mem != rss) std::printf(", %s %.1f MB", kMemoryName, mem);
            std::printf("\n");
            std::fflush(stdout);  // the figures so far survive a crash in the next level
            if (unloads == 1) {
                handlerBase = handlers;
                liveBase = live;
                objectsBase = objects;
            } else {
                EXPECT_EQ(Differences(handlerBase, handlers), "")
                    << "handlers not removed by the time level " << unloads
                    << " was unloaded (first level -> now)";
                EXPECT_EQ(Differences(liveBase, live, true), "")
                    << "engine things left over after level " << unloads << " (first level -> now)";
                EXPECT_LE(objects, objectsBase + kLiveSlack) << "objects leak across levels";
                EXPECT_GE(objects + kLiveSlack, objectsBase);
            }
            if (unloads == warmUp) memWarm = mem;
            memEnd = mem;
            if (HasFailure()) return;  // one report of a leak is enough; the next levels would repeat it
        }
        ASSERT_EQ(unloads, levels) << "the bot stopped after " << bot.records().size() << " level ends at "
                                   << world.time() << " s of game time";
        int wins = 0;
        for (const auto& r : bot.records()) wins += r.result == "won";
        std::printf(
            "soak: %d levels (%d won), %ld restless moves; %s %.1f MB at level %d, %.1f MB at level %d "
            "(%+.1f MB)\n",
            levels, wins, finger.moves(), kMemoryName, memWarm, warmUp, memEnd, levels, memEnd - memWarm);
        EXPECT_GT(finger.moves(), 0) << "the restless finger never found the crowd in flight";
        if (warmUp > 0 && warmUp < levels) {
            EXPECT_LT(memEnd - memWarm, kMemorySlackMb)
                << "memory grows from level " << warmUp << " to " << levels;
        }
        EXPECT_EQ(errors, std::vector<std::string>{}) << "errors in the engine log";
    }
    // The persistent scene, too, takes every subscription and object with it when the world ends.
    EXPECT_EQ(skycrowd::EventManager::HandlerCount(), 0u);
    EXPECT_EQ(skycrowd::GameC::OnUpdate.Count(), 0u);
    EXPECT_EQ(engine::Object::LiveCount(), liveBefore);
}

}  // namespace
