// A full headless run as `skycrowd --headless --bot --levels N` plays it (the app's Game and Bot, fixed
// frame time 1/60 s), with the moments the binary does not report: start-up (process start to the end of
// the first frame), each level's load (loading start to loaded, wall time) and the whole run.
//
//   bench_level_run [--content DIR] [--levels N] [--t0-us MICROSECONDS]
//
// --t0-us: the caller's wall clock (microseconds since the epoch) just before it started this process, so
// that start-up includes loading the executable; without it start-up counts from main(). Prints one JSON
// object: startup_ms, start_ms (Game::Start), first_frame_ms, load_ms (each level), run_wall_s,
// game_seconds, speedup (game time / wall time of the play after start-up), library_s and library_speedup
// (the bare Detour and Bullet calls of the play, and game time over them: the ceiling), max_rss_mb, levels.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/Bot.h"
#include "app/Game.h"
#include "app/Options.h"
#include "engine/core/Log.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/scene/World.h"
#include "game/LevelsController.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double WallMicros() {
    return double(std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count());
}

// Level loads, timed by the level controller's own events.
Clock::time_point loadStart;
bool loading = false;
std::vector<double> loads;
void OnLoadingStart() {
    loadStart = Clock::now();
    loading = true;
}
void OnLoaded() {
    if (!loading) return;
    loads.push_back(std::chrono::duration<double, std::milli>(Clock::now() - loadStart).count());
    loading = false;
}

}  // namespace

int main(int argc, char** argv) {
    const double mainWall = WallMicros();
    const Clock::time_point mainStart = Clock::now();
    std::string content = SKYCROWD_SOURCE_DIR "/content";
    int levels = 1;
    double t0 = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--content"))
            content = argv[i + 1];
        else if (!std::strcmp(argv[i], "--levels"))
            levels = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--t0-us"))
            t0 = std::atof(argv[i + 1]);
    }
    engine::Log::SetStderr(false);

    const fs::path saveDir = fs::temp_directory_path() / ("skycrowd-level-run-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(saveDir, ec);
    skycrowd::app::Options o;
    o.headless = true;
    o.contentDir = content;
    o.saveDir = saveDir.string();
    o.bot = true;
    o.levels = levels;

    double startMs = 0, firstFrameMs = 0, runWall = 0, gameSeconds = 0, libraryWall = 0;
    bool done = false;
    {
        skycrowd::app::Game game;
        game.SetSoundless();  // as the binary's headless run
        std::string error;
        if (!game.Start(o, error)) {
            std::fprintf(stderr, "bench_level_run: %s\n", error.c_str());
            return 1;
        }
        startMs = std::chrono::duration<double, std::milli>(Clock::now() - mainStart).count();
        engine::World& world = game.world();
        skycrowd::app::Bot bot(world, levels);
        bool hooked = false;
        auto hook = [&] {
            if (hooked) return;
            if (skycrowd::LevelsController* lc = skycrowd::LevelsController::Instance()) {
                lc->OnLevelLoadingStart.Add(&OnLoadingStart);
                lc->OnLevelLoaded.Add(&OnLoaded);
                hooked = true;
            }
        };
        hook();
        const float dt = 1.0f / float(o.fps);
        const double limit = 600.0 * levels;
        bool first = true;
        Clock::time_point playStart = Clock::now();
        while (world.time() + 1e-9 < limit) {
            bot.BeforeStep();
            if (bot.done()) {
                done = true;
                break;
            }
            game.Step(dt);
            hook();
            if (first) {
                firstFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - mainStart).count();
                playStart = Clock::now();
                first = false;
                engine::NavSystem::Of(world).ResetLibraryMilliseconds();
                engine::PhysicsSystem::Of(world).ResetLibraryMilliseconds();
            }
        }
        game.FlushSave();
        runWall = std::chrono::duration<double>(Clock::now() - playStart).count();
        gameSeconds = world.time();
        libraryWall = (engine::NavSystem::Of(world).libraryMilliseconds() +
                       engine::PhysicsSystem::Of(world).libraryMilliseconds()) /
                      1000.0;
        if (skycrowd::LevelsController* lc = skycrowd::LevelsController::Instance()) {
            lc->OnLevelLoadingStart.Remove(&OnLoadingStart);
            lc->OnLevelLoaded.Remove(&OnLoaded);
        }
    }
    fs::remove_all(saveDir, ec);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    nlohmann::ordered_json out;
    out["startup_ms"] = t0 > 0 ? (mainWall - t0) / 1000.0 + firstFrameMs : firstFrameMs;
    out["main_to_first_frame_ms"] = firstFrameMs;
    out["start_ms"] = startMs;
    out["load_ms"] = loads;
    out["run_wall_s"] = runWall;
    out["game_seconds"] = gameSeconds;
    out["speedup"] = runWall > 0 ? gameSeconds / runWall : 0.0;
    // The bare library calls alone (Detour's crowd update and Bullet's step, timed by the systems): the most
    // the play could reach if everything of ours around them took no time.
    out["library_s"] = libraryWall;
    out["library_speedup"] = libraryWall > 0 ? gameSeconds / libraryWall : 0.0;
    out["max_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
    out["finished"] = done;
    std::printf("%s\n", out.dump().c_str());
    return done ? 0 : 3;
}
