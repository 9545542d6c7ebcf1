#include "app/Window.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/Bot.h"
#include "app/DevOverlay.h"
#include "app/Game.h"
#include "app/InputScript.h"
#include "app/Signals.h"
#include "app/StartupSteps.h"
#include "app/WindowGyro.h"
#include "app/WindowHaptics.h"
#include "app/editor/EditorPanel.h"
#include "app/editor/Watch.h"
#include "engine/audio/AudioSystem.h"
#include "engine/camera/Camera.h"
#include "engine/input/PointerSystem.h"
#include "engine/input/Screen.h"
#include "engine/platform/Platform.h"
#include "engine/render/DebugGeometryPass.h"
#include "engine/render/WorldRenderer.h"
#include "engine/scene/World.h"
#include "game/LevelsController.h"

namespace skycrowd::app {

namespace {

using Clock = std::chrono::steady_clock;
// When main() began, for the launch-to-first-frame figure.
const Clock::time_point g_launch = Clock::now();

constexpr float kMaxFrameTime = 0.1f;  // a stall (window drag, breakpoint) steps at most this much

// The overlay's pictures (app/DevDrawing.h), drawn over the world as the main camera sees it.
struct DevPictures {
    engine::render::DebugGeometryPass pass;
    engine::DebugGeometry geometry;  // kept, so that its room is reused frame after frame
    bool told = false;               // a pass that cannot draw says so once
};

void DrawDevPictures(engine::World& world, const DevDrawing& what, DevPictures& p) {
    const engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    p.geometry.Clear();
    CollectDevDrawing(world, what, p.geometry);
    std::string error;
    if (!p.pass.Draw(p.geometry, cam->projectionMatrix() * cam->viewMatrix(), error) && !p.told) {
        std::fprintf(stderr, "skycrowd: debug drawing off: %s\n", error.c_str());
        p.told = true;
    }
}

std::string FindFont(const std::string& contentDir) {
    const std::string candidates[] = {
        contentDir + "/fonts/DejaVuSans-Bold.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    };
    for (const std::string& c : candidates)
        if (std::filesystem::exists(c)) return c;
    return candidates[1];
}

// The window's size in points and its drawable in pixels; the engine works in drawable pixels.
struct Surface {
    int windowW = 1, windowH = 1, pixelsW = 1, pixelsH = 1;
    void Read(SDL_Window* w) {
        SDL_GetWindowSize(w, &windowW, &windowH);
        SDL_GL_GetDrawableSize(w, &pixelsW, &pixelsH);
        windowW = std::max(windowW, 1);
        windowH = std::max(windowH, 1);
        engine::Screen::SetSize(pixelsW, pixelsH);
        engine::Screen::SetDpiScale(float(pixelsW) / float(windowW));
    }
    // Window points (origin top-left) to drawable pixels (origin bottom-left).
    engine::Vec2 FromWindow(int x, int y) const {
        return {float(x) * float(pixelsW) / float(windowW),
                float(pixelsH) - float(y) * float(pixelsH) / float(windowH)};
    }
    // Normalised touch coordinates (0..1, origin top-left) to drawable pixels.
    engine::Vec2 FromTouch(float x, float y) const {
        return {x * float(pixelsW), (1.0f - y) * float(pixelsH)};
    }
};

struct Stats {
    long frames = 0;
    double renderMs = 0, maxRenderMs = 0;
    int maxDrawCalls = 0, maxInstances = 0, maxFigures = 0, maxShadows = 0;
    double firstFrameMs = -1;
    std::chrono::system_clock::time_point firstFrameAt;  // for a caller timing the launch with its own clock
    Clock::time_point loopStart;
    // Whole frames (events, step, drawing, presenting), every one after the first.
    std::vector<double> frameMs;
    double loadFrameMsMax = 0,
           otherFrameMsMax = 0;  // frames in which a level load started or ended; the others
    int loadEvents = 0;
    // The slowest frames with their phases, to tell what made them long.
    struct Slow {
        double ms, events, step, draw, present;
        int figures;
        bool load;  // a level load was under way in it (from its start to loaded)
    };
    std::vector<Slow> slowest;
    void KeepSlow(const Slow& s) {
        constexpr std::size_t kKept = 5;
        if (slowest.size() == kKept && s.ms <= slowest.back().ms) return;
        if (slowest.size() == kKept) slowest.pop_back();
        slowest.insert(std::upper_bound(slowest.begin(), slowest.end(), s,
                                        [](const Slow& a, const Slow& b) { return a.ms > b.ms; }),
                       s);
    }
    // Level loads seen by the level controller: wall time from loading start to loaded.
    std::vector<double> levelLoadMs;
    Clock::time_point levelLoadStart;
    bool levelLoading = false;
    StartupSteps startup;
};

// Nearest-rank percentile of an unsorted list (copied, so the caller's order stays).
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t rank = std::size_t(std::ceil(p / 100.0 * double(v.size())));
    return v[std::min(v.size() - 1, rank > 0 ? rank - 1 : 0)];
}

double MsSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The level controller's loads, timed for --stats; it is made by the persistent scene and lives with it.
Stats* g_stats = nullptr;
void OnLevelLoadingStart() {
    if (!g_stats) return;
    g_stats->levelLoadStart = Clock::now();
    ++g_stats->loadEvents;
    g_stats->levelLoading = true;
}
void OnLevelLoaded() {
    if (!g_stats || !g_stats->levelLoading) return;
    g_stats->levelLoadMs.push_back(MsSince(g_stats->levelLoadStart));
    ++g_stats->loadEvents;
    g_stats->levelLoading = false;
}

double PeakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

}  // namespace

int RunWindow(const Options& o, double moduleLoadMs) {
    const bool hidden = o.headless;
    const bool fixedStep = !o.screenshots.empty();
    if (o.screenshots.size() != o.screenshotTimes.size()) {
        std::fprintf(stderr, "--screenshot: %zu files but %zu --at times; give one --at per file\n",
                     o.screenshots.size(), o.screenshotTimes.size());
        return 2;
    }
    // Stop signals end the frame loop at a frame boundary (with the save written), all three alike; the
    // video system's own handlers, which would only close the window, stay out.
    CatchStopSignals();
    Stats stats;
    stats.startup.Add("windowModule", moduleLoadMs);
    // The game starts on a worker thread while the window, its context and the renderer come up (most of
    // that time is the driver's). The two share nothing until the join below: the screen's size is set
    // from the options first and the window's own is read after the join; the developer overlays, which
    // listen to the log, are made after it too.
    engine::Screen::SetSize(o.windowWidth, o.windowHeight);
    auto gameHolder = std::make_unique<Game>();
    StartupSteps gameSteps;
    std::string startError;
    bool started = false;
    std::thread starter([&o, &gameSteps, &startError, &started, g = gameHolder.get()] {
        const Clock::time_point at = Clock::now();
        g->TimeStartupInto(&gameSteps);
        started = g->Start(o, startError);
        g->TimeStartupInto(nullptr);
        gameSteps.Add("gameStart", MsSince(at));
    });
    struct Joiner {
        std::thread& thread;
        ~Joiner() {
            if (thread.joinable()) thread.join();
        }
    } joiner{starter};
    auto stepStart = Clock::now();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "skycrowd: no display for the window (%s)%s\n", SDL_GetError(),
                     fixedStep ? "; screenshots need one: run under xvfb-run" : "");
        return 1;
    }
    // With no display answering, the video system falls back to a driver that shows nothing: a game
    // nobody can see. Only a run that asked for that driver by name gets it.
    if (const char* driver = SDL_GetCurrentVideoDriver();
        !hidden && driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy"))) {
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        if (!asked || std::strcmp(asked, driver) != 0) {
            const char* display = std::getenv("DISPLAY");
            std::fprintf(stderr,
                         "skycrowd: no display for the window: none answers at DISPLAY=%s (only the %s "
                         "video driver started, which shows nothing); --headless plays without one\n",
                         display ? display : "(unset)", driver);
            SDL_Quit();
            return 1;
        }
    }
    stats.startup.Add("sdlInit", MsSince(stepStart));
    stepStart = Clock::now();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                         (hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    SDL_Window* window = SDL_CreateWindow("skycrowd", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          o.windowWidth, o.windowHeight, flags);
    if (!window) {
        std::fprintf(stderr, "skycrowd: cannot open a window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_GLContext gl = SDL_GL_CreateContext(window);
    if (!gl) {
        std::fprintf(stderr, "skycrowd: no OpenGL 3.3 core context: %s\n", SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 1;
    }
    // Pacing is ours (below), so that a 60 fps target holds on displays of any refresh rate.
    SDL_GL_SetSwapInterval(0);
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "skycrowd: SDL_ttf: %s\n", TTF_GetError());
        return 1;
    }
    stats.startup.Add("window", MsSince(stepStart));

    int code = 0;
    {
        engine::render::WorldRenderer renderer;
        engine::render::OffscreenTarget offscreen;
        std::string error;
        if (!renderer.Init(FindFont(o.contentDir), error)) {
            std::fprintf(stderr, "skycrowd: renderer: %s\n", error.c_str());
            code = 1;
        }
        stats.startup.Add("shaders", renderer.initTimes().shadersMs);
        stats.startup.Add("meshes", renderer.initTimes().meshesMs);
        stats.startup.Add("glyphAtlas", renderer.initTimes().atlasMs);
        stepStart = Clock::now();
        starter.join();
        stats.startup.Add("gameStartWait", MsSince(stepStart));
        for (const auto& [step, ms] : gameSteps.steps()) stats.startup.Add(step, ms);
        Game& game = *gameHolder;
        if (code == 0 && !started) {
            std::fprintf(stderr, "skycrowd: %s\n", startError.c_str());
            // A player who started the game twice sees why the second window closes at once.
            if (game.saveFolderInUse() && !hidden)
                SDL_ShowSimpleMessageBox(
                    SDL_MESSAGEBOX_ERROR, "skycrowd is already running",
                    ("skycrowd is already running on the save folder\n" + game.saveDir() +
                     "\n\nClose the other copy first, then start the game again.")
                        .c_str(),
                    window);
            code = game.saveFolderInUse() ? 6 : 1;  // exit statuses: docs/command-line.md
        } else if (code == 0 && !game.saveNotice().empty() && !hidden) {
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, "skycrowd: progress will not be saved",
                                     game.saveNotice().c_str(), window);
        }
        stepStart = Clock::now();
        Surface surface;
        surface.Read(window);
        // The developer overlays, for a visible window only; without them the game plays on.
        std::unique_ptr<DevOverlay> overlay;
        DevPictures devPictures;
        if (code == 0 && !hidden) {
            overlay = std::make_unique<DevOverlay>();
            if (overlay->Init(window, gl, error)) {
                overlay->SetVisible(o.dev);
                if (!o.devDraw.empty()) ParseDevDrawing(o.devDraw, overlay->drawing(), error);  // checked
            } else {
                std::fprintf(stderr, "skycrowd: developer overlays off: %s\n", error.c_str());
                overlay.reset();
            }
        }
        stats.startup.Add("overlay", MsSince(stepStart));

        std::unique_ptr<InputScript> script;
        if (code == 0 && !o.inputPath.empty()) {
            script = std::make_unique<InputScript>();
            if (!script->Load(o.inputPath, error, o.maxSeconds)) {
                std::fprintf(stderr, "--input: %s\n", error.c_str());
                code = 2;
            }
        }
        std::unique_ptr<Bot> bot;
        std::unique_ptr<WindowHaptics> haptics;
        WindowGyro gyro;
        std::map<SDL_FingerID, int> fingers;  // SDL finger -> pointer id (1, 2, ...; 0 is the mouse)
        std::size_t nextShot = 0;
        bool running = code == 0;
        if (running && o.bot) {
            bot = std::make_unique<Bot>(game.world(), o.levels);
            bot->SetMergeEagerly(o.botMerge);
        }
        engine::World* world = running ? &game.world() : nullptr;
        if (world) world->SetDrawn(true);
        // Sound only for a person at the window; no device means silence, not an error. The device opens
        // on a worker thread once the first frame is on screen (nothing sounds before the player acts).
        engine::AudioSystem* audio = running && !o.headless ? &engine::AudioSystem::Of(*world) : nullptr;
        g_stats = &stats;
        bool levelHooked = false;
        bool audioOpen = false;
        engine::PointerSystem* pointer = running ? &engine::PointerSystem::Of(*world) : nullptr;
        std::unique_ptr<ContentWatch> watch;
        if (running && o.watch) {
            watch = std::make_unique<ContentWatch>(o.contentDir);
            if (overlay) overlay->SetWatch(watch.get());
        }
        const float fixedDt = 1.0f / float(o.fps);
        Clock::time_point last = Clock::now(), nextFrame = last;
        stats.loopStart = last;

        while (running) {
            if (StopSignal()) break;
            const Clock::time_point frameStart = Clock::now();
            const int loadEventsBefore = stats.loadEvents;
            const bool loadingBefore = stats.levelLoading;
            // 1. Events: window, lifetime, pointer.
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                // The overlays see events first; what they keep never reaches the game's pointer.
                if (overlay && overlay->ProcessEvent(e)) continue;
                switch (e.type) {
                    case SDL_QUIT:
                        running = false;
                        break;
                    case SDL_APP_WILLENTERBACKGROUND:
                        game.FlushSave();
                        break;
                    case SDL_WINDOWEVENT:
                        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) surface.Read(window);
                        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) game.FlushSave();
                        break;
                    case SDL_MOUSEBUTTONDOWN:
                        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                            pointer->QueueDown(surface.FromWindow(e.button.x, e.button.y), 0);
                        break;
                    case SDL_MOUSEMOTION:
                        if (e.motion.which != SDL_TOUCH_MOUSEID)
                            pointer->QueueMove(surface.FromWindow(e.motion.x, e.motion.y), 0);
                        break;
                    case SDL_MOUSEBUTTONUP:
                        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                            pointer->QueueUp(surface.FromWindow(e.button.x, e.button.y), 0);
                        break;
                    case SDL_FINGERDOWN: {
                        int id = 1;
                        while (true) {
                            bool used = false;
                            for (auto& [f, i] : fingers) used = used || i == id;
                            if (!used) break;
                            ++id;
                        }
                        fingers[e.tfinger.fingerId] = id;
                        pointer->QueueDown(surface.FromTouch(e.tfinger.x, e.tfinger.y), id);
                        break;
                    }
                    case SDL_FINGERMOTION: {
                        auto it = fingers.find(e.tfinger.fingerId);
                        if (it != fingers.end())
                            pointer->QueueMove(surface.FromTouch(e.tfinger.x, e.tfinger.y), it->second);
                        break;
                    }
                    case SDL_FINGERUP: {
                        auto it = fingers.find(e.tfinger.fingerId);
                        if (it != fingers.end()) {
                            pointer->QueueUp(surface.FromTouch(e.tfinger.x, e.tfinger.y), it->second);
                            fingers.erase(it);
                        }
                        break;
                    }
                    default:
                        break;
                }
            }
            if (!running) break;

            // 2. Step: the real frame time (clamped), or the fixed one while taking screenshots.
            const Clock::time_point now = Clock::now();
            const float realDt = std::chrono::duration<float>(now - last).count();
            last = now;
            const float dt = fixedStep ? fixedDt : std::clamp(realDt, 0.0f, kMaxFrameTime);
            if (script && !script->BeforeStep(*world, error)) {
                std::fprintf(stderr, "--input: %s\n", error.c_str());
                code = 4;
                break;
            }
            if (bot && !bot->done()) bot->BeforeStep();
            const Clock::time_point stepAt = Clock::now();
            if (watch)
                watch->Poll(*world, game.content(), std::chrono::duration<double>(now - g_launch).count());
            gyro.Feed();
            if (!(overlay && overlay->editor().paused())) game.Step(dt);
            if (!levelHooked)
                if (LevelsController* lc = LevelsController::Instance()) {
                    lc->OnLevelLoadingStart.Add(&OnLevelLoadingStart);
                    lc->OnLevelLoaded.Add(&OnLevelLoaded);
                    levelHooked = true;
                }
            if (stats.frames == 0) stats.startup.Add("firstStep", MsSince(stepAt));
            const Clock::time_point drawAt = Clock::now();
            if (overlay) overlay->Frame(*world, realDt);

            // 3. Draw: straight to the window, or offscreen when hidden or when a picture is due.
            const bool shotDue =
                nextShot < o.screenshots.size() && world->time() + 1e-9 >= o.screenshotTimes[nextShot];
            const bool offscreenFrame = hidden || shotDue;
            if (offscreenFrame) {
                if (!offscreen.Resize(surface.pixelsW, surface.pixelsH, error)) {
                    std::fprintf(stderr, "skycrowd: %s\n", error.c_str());
                    code = 1;
                    break;
                }
                offscreen.Bind();
            }
            renderer.Render(*world, surface.pixelsW, surface.pixelsH);
            if (overlay && overlay->drawing().any()) DrawDevPictures(*world, overlay->drawing(), devPictures);
            if (overlay) overlay->Render();
            if (shotDue) {
                const auto pixels = engine::render::ReadPixels(surface.pixelsW, surface.pixelsH);
                if (!engine::render::WritePng(o.screenshots[nextShot], surface.pixelsW, surface.pixelsH,
                                              pixels, error)) {
                    std::fprintf(stderr, "--screenshot: %s\n", error.c_str());
                    code = 1;
                    break;
                }
                ++nextShot;
            }
            if (offscreenFrame) {
                if (!hidden) offscreen.BlitToDefault(surface.pixelsW, surface.pixelsH);
                engine::render::OffscreenTarget::BindDefault();
            }
            const Clock::time_point presentAt = Clock::now();
            SDL_GL_SwapWindow(window);
            if (stats.frames == 0)
                stats.startup.Add("firstDraw", MsSince(drawAt));
            else
                stats.frameMs.push_back(MsSince(frameStart));
            // Which frames a level load started or ended in, to tell its long frames from the others'.
            if (stats.frames > 0 && stats.loadEvents != loadEventsBefore)
                stats.loadFrameMsMax = std::max(stats.loadFrameMsMax, stats.frameMs.back());
            else if (stats.frames > 0)
                stats.otherFrameMsMax = std::max(stats.otherFrameMsMax, stats.frameMs.back());

            const auto& fs = renderer.stats();
            if (stats.frames > 0) {
                const auto ms = [](Clock::time_point a, Clock::time_point b) {
                    return std::chrono::duration<double, std::milli>(b - a).count();
                };
                stats.KeepSlow({stats.frameMs.back(), ms(frameStart, stepAt), ms(stepAt, drawAt),
                                ms(drawAt, presentAt), MsSince(presentAt), fs.figures,
                                loadingBefore || stats.loadEvents != loadEventsBefore});
            }
            ++stats.frames;
            stats.renderMs += fs.cpuMs;
            stats.maxRenderMs = std::max(stats.maxRenderMs, fs.cpuMs);
            stats.maxDrawCalls = std::max(stats.maxDrawCalls, fs.drawCalls);
            stats.maxInstances = std::max(stats.maxInstances, fs.meshInstances);
            stats.maxFigures = std::max(stats.maxFigures, fs.figures);
            stats.maxShadows = std::max(stats.maxShadows, fs.shadows);
            if (stats.firstFrameMs < 0) {
                stats.firstFrameMs = MsSince(g_launch);
                stats.firstFrameAt = std::chrono::system_clock::now();
                // Rumble devices are looked for once the first frame is on screen (the scan can be slow).
                stepStart = Clock::now();
                haptics = WindowHaptics::Open();
                if (haptics) {
                    haptics->SetEnabled(game.haptics().enabled());
                    engine::Platform::Get().SetHaptics(haptics.get());
                }
                stats.startup.Add("hapticsAfterFirstFrame", MsSince(stepStart));
                // After the haptics scan, so that the two never initialise SDL subsystems at once.
                if (audio) audio->OpenDeviceInBackground();
            } else if (audio && !audioOpen) {
                audioOpen = audio->FinishOpeningDevice();
            }

            // 4. End of the run: the last screenshot, the time limit, the bot's last level.
            if (fixedStep && nextShot >= o.screenshots.size()) running = false;
            if (o.maxSeconds > 0 && world->time() + 1e-9 >= o.maxSeconds) running = false;
            if (bot && bot->done() && o.maxSeconds <= 0 && !fixedStep) running = false;

            // 5. Pacing at the world's target frame rate; screenshot runs go as fast as they can.
            const int target = world->targetFrameRate();
            if (!fixedStep && !o.uncapped && target > 0) {
                nextFrame +=
                    std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / target));
                const Clock::time_point after = Clock::now();
                if (nextFrame < after - std::chrono::milliseconds(100))
                    nextFrame = after;  // fell behind: no catch-up burst
                while (Clock::now() < nextFrame) {
                    const auto left =
                        std::chrono::duration<double, std::milli>(nextFrame - Clock::now()).count();
                    if (left > 2.0) SDL_Delay(Uint32(left - 1.0));
                }
            }
        }
        if (world) game.FlushSave();
        if (const int stoppedBy = StopSignal(); stoppedBy && world) {
            const Game::SaveState save = game.SaveStatus();
            std::fprintf(stderr, "skycrowd: stopped by %s; %s\n", StopSignalName(stoppedBy),
                         save.saved ? "progress saved" : ("not saved: " + save.why).c_str());
            if (code == 0) code = StopExitStatus(stoppedBy);
        }
        if (code == 0 && nextShot < o.screenshots.size()) {
            std::fprintf(stderr, "--screenshot: the run ended before %.2f s; %s was not taken\n",
                         o.screenshotTimes[nextShot], o.screenshots[nextShot].c_str());
            code = 3;
        }
        if (LevelsController* lc = LevelsController::Instance(); lc && levelHooked) {
            lc->OnLevelLoadingStart.Remove(&OnLevelLoadingStart);
            lc->OnLevelLoaded.Remove(&OnLevelLoaded);
        }
        g_stats = nullptr;
        if (o.stats && stats.frames > 0) {
            const double seconds = std::chrono::duration<double>(Clock::now() - stats.loopStart).count();
            std::string startup, loads;
            for (const auto& [step, ms] : stats.startup.steps()) {
                char b[96];
                std::snprintf(b, sizeof b, "%s\"%s\": %.1f", startup.empty() ? "" : ", ", step.c_str(), ms);
                startup += b;
            }
            for (double ms : stats.levelLoadMs) {
                char b[32];
                std::snprintf(b, sizeof b, "%s%.1f", loads.empty() ? "" : ", ", ms);
                loads += b;
            }
            std::string slow;
            for (const Stats::Slow& f : stats.slowest) {
                char b[192];
                std::snprintf(b, sizeof b,
                              "%s{\"ms\": %.2f, \"events\": %.2f, \"step\": %.2f, \"draw\": %.2f, "
                              "\"present\": %.2f, \"figures\": %d, \"load\": %s}",
                              slow.empty() ? "" : ", ", f.ms, f.events, f.step, f.draw, f.present, f.figures,
                              f.load ? "true" : "false");
                slow += b;
            }
            const double frameMax =
                stats.frameMs.empty() ? 0.0 : *std::max_element(stats.frameMs.begin(), stats.frameMs.end());
            const long long firstFrameAtUs =
                std::chrono::duration_cast<std::chrono::microseconds>(stats.firstFrameAt.time_since_epoch())
                    .count();
            std::printf(
                "{\"frames\": %ld, \"wallSeconds\": %.3f, \"fps\": %.1f, \"renderMsAvg\": %.3f, "
                "\"renderMsMax\": %.3f, \"frameMsMedian\": %.3f, \"frameMsP99\": %.3f, \"frameMsMax\": %.3f, "
                "\"drawCallsMax\": %d, \"meshInstancesMax\": %d, \"figuresMax\": %d, \"shadowsMax\": %d, "
                "\"firstFrameMs\": %.1f, \"firstFrameAtUs\": %lld, \"startupMs\": {%s}, "
                "\"levelLoadMs\": [%s], \"levelLoadFrameMsMax\": %.3f, \"otherFrameMsMax\": %.3f, "
                "\"slowestFrames\": [%s], "
                "\"peakRssMb\": %.1f, \"pixels\": [%d, %d]}\n",
                stats.frames, seconds, double(stats.frames) / seconds, stats.renderMs / double(stats.frames),
                stats.maxRenderMs, Percentile(stats.frameMs, 50), Percentile(stats.frameMs, 99), frameMax,
                stats.maxDrawCalls, stats.maxInstances, stats.maxFigures, stats.maxShadows,
                stats.firstFrameMs, firstFrameAtUs, startup.c_str(), loads.c_str(), stats.loadFrameMsMax,
                stats.otherFrameMsMax, slow.c_str(), PeakRssMb(), surface.pixelsW, surface.pixelsH);
        }
        if (haptics) engine::Platform::Get().SetHaptics(&game.haptics());
        haptics.reset();
        bot.reset();
        overlay.reset();
        devPictures.pass.Shutdown();
        renderer.Shutdown();
        gameHolder.reset();  // inside the GL context, as before the worker made it
    }
    TTF_Quit();
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return code;
}

}  // namespace skycrowd::app
