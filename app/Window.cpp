#include "app/Window.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/DevOverlay.h"
#include "app/Driver.h"
#include "app/Game.h"
#include "app/Host.h"
#include "app/PointerMapping.h"
#include "app/StartupSteps.h"
#include "app/WindowGyro.h"
#include "app/WindowHaptics.h"
#include "app/editor/EditorPanel.h"
#include "engine/audio/AudioSystem.h"
#include "engine/camera/Camera.h"
#include "engine/input/Screen.h"
#include "engine/platform/Platform.h"
#include "engine/render/DebugGeometryPass.h"
#include "engine/render/WorldRenderer.h"
#include "engine/scene/World.h"

namespace skycrowd::app {

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kMaxFrameTime = 0.1f;  // a stall (window drag, breakpoint) steps at most this much

double MsSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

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

// The content folder's own font is preferred to the system's.
std::string FindFont(const std::string& contentDir) {
    const std::string candidates[] = {
        contentDir + "/fonts/DejaVuSans-Bold.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    };
    for (const std::string& c : candidates)
        if (std::filesystem::exists(c)) return c;
    // When none exists a system path is returned all the same; this function reports no failure,
    // and the caller checks the result of the renderer's Init.
    return candidates[1];
}

// The window as a host: SDL events mapped to the game's pointer, the real frame time (the fixed one while
// taking screenshots), OpenGL drawing straight to the window or offscreen, sound and rumble from the first
// frame on, and pacing at the world's target frame rate.
class WindowHost : public Host {
  public:
    explicit WindowHost(const Options& o) : o_(o), hidden_(o.headless), fixedStep_(!o.screenshots.empty()) {}
    ~WindowHost() override;

    /// The video system, the window, its OpenGL context, the font library and the renderer; false (with
    /// the message on stderr) when one cannot start.
    bool Open(StartupSteps& startup);
    /// The game has started: the save notice, the developer overlays, sound, the window's size.
    void Attach(Driver& driver);
    /// A message box for a game that could not start because another holds the save folder.
    void TellFolderInUse(const Game& game);
    /// Waits for the next frame's time.
    void Pace();
    /// Before the game goes: rumble back to the game's own device, the overlays and the renderer down.
    void Close(Game* game);

    bool Reports() const override { return false; }
    bool Draws() const override { return true; }
    bool Sounds() const override { return true; }
    void Poll(HostEvents& events) override;
    float FrameTime(float fixed) override;
    void BeforeStep() override { inContext_->gyro.Feed(); }
    bool Steps() const override { return !(overlay_ && overlay_->editor().paused()); }
    bool Draw(engine::World& world, bool screenshotDue, DrawnFrame& drawn, std::string& error) override;
    bool Screenshot(const std::string& path, std::string& error) override;
    void Present() override;
    void Presented(Game& game, bool first, StartupSteps& startup) override;

  private:
    void ReadSurface();

    // What lives in the OpenGL context and goes before it.
    struct InContext {
        engine::render::WorldRenderer renderer;
        engine::render::OffscreenTarget offscreen;
        DevPictures devPictures;
        WindowGyro gyro;
    };

    const Options& o_;
    const bool hidden_;
    const bool fixedStep_;
    bool sdl_ = false, ttf_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    std::unique_ptr<InContext> inContext_;
    std::unique_ptr<DevOverlay> overlay_;  // the developer overlays, for a visible window only
    std::unique_ptr<WindowHaptics> haptics_;
    engine::World* world_ = nullptr;
    engine::AudioSystem* audio_ = nullptr;  // sound only for a person at the window
    bool audioOpen_ = false;
    PointerSurface surface_;
    FingerTable fingers_;
    bool offscreenFrame_ = false;
    float realDt_ = 0;
    Clock::time_point last_, nextFrame_;
};

WindowHost::~WindowHost() {
    inContext_.reset();
    if (ttf_) TTF_Quit();
    if (gl_) SDL_GL_DeleteContext(gl_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdl_) SDL_Quit();
}

bool WindowHost::Open(StartupSteps& startup) {
    auto stepStart = Clock::now();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "skycrowd: no display for the window (%s)%s\n", SDL_GetError(),
                     fixedStep_ ? "; screenshots need one: run under xvfb-run" : "");
        return false;
    }
    sdl_ = true;
    // With no display answering, the video system falls back to a driver that shows nothing: a game
    // nobody can see. Only a run that asked for that driver by name gets it.
    if (const char* driver = SDL_GetCurrentVideoDriver();
        !hidden_ && driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy"))) {
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        if (!asked || std::strcmp(asked, driver) != 0) {
            const char* display = std::getenv("DISPLAY");
            std::fprintf(stderr,
                         "skycrowd: no display for the window: none answers at DISPLAY=%s (only the %s "
                         "video driver started, which shows nothing); --headless plays without one\n",
                         display ? display : "(unset)", driver);
            return false;
        }
    }
    startup.Add("sdlInit", MsSince(stepStart));
    stepStart = Clock::now();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                         (hidden_ ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    window_ = SDL_CreateWindow("skycrowd", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o_.windowWidth,
                               o_.windowHeight, flags);
    if (!window_) {
        std::fprintf(stderr, "skycrowd: cannot open a window: %s\n", SDL_GetError());
        return false;
    }
    gl_ = SDL_GL_CreateContext(window_);
    if (!gl_) {
        std::fprintf(stderr, "skycrowd: no OpenGL 3.3 core context: %s\n", SDL_GetError());
        return false;
    }
    // Pacing is ours (Pace), so that a 60 fps target holds on displays of any refresh rate.
    SDL_GL_SetSwapInterval(0);
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "skycrowd: SDL_ttf: %s\n", TTF_GetError());
        return false;
    }
    ttf_ = true;
    startup.Add("window", MsSince(stepStart));

    inContext_ = std::make_unique<InContext>();
    std::string error;
    const bool rendering = inContext_->renderer.Init(FindFont(o_.contentDir), error);
    if (!rendering) std::fprintf(stderr, "skycrowd: renderer: %s\n", error.c_str());
    const auto& times = inContext_->renderer.initTimes();
    startup.Add("shaders", times.shadersMs);
    startup.Add("meshes", times.meshesMs);
    startup.Add("glyphAtlas", times.atlasMs);
    return rendering;
}

void WindowHost::TellFolderInUse(const Game& game) {
    // A player who started the game twice sees why the second window closes at once.
    if (hidden_ || !game.saveFolderInUse()) return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "skycrowd is already running",
                             ("skycrowd is already running on the save folder\n" + game.saveDir() +
                              "\n\nClose the other copy first, then start the game again.")
                                 .c_str(),
                             window_);
}

void WindowHost::Attach(Driver& driver) {
    Game& game = driver.game();
    if (!game.saveNotice().empty() && !hidden_)
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, "skycrowd: progress will not be saved",
                                 game.saveNotice().c_str(), window_);
    const auto stepStart = Clock::now();
    // The screen's size was set from the options while the game started; the window's own is read now.
    ReadSurface();
    // The developer overlays, which listen to the log, are made once the game has started; without them the
    // game plays on.
    if (!hidden_) {
        std::string error;
        overlay_ = std::make_unique<DevOverlay>();
        if (overlay_->Init(window_, gl_, error)) {
            overlay_->SetVisible(o_.dev);
            if (!o_.devDraw.empty()) ParseDevDrawing(o_.devDraw, overlay_->drawing(), error);  // checked
            if (driver.watch()) overlay_->SetWatch(driver.watch());
        } else {
            std::fprintf(stderr, "skycrowd: developer overlays off: %s\n", error.c_str());
            overlay_.reset();
        }
    }
    driver.stats().startup.Add("overlay", MsSince(stepStart));
    world_ = &game.world();
    world_->SetDrawn(true);
    // No device means silence, not an error. The device opens on a worker thread once the first frame is on
    // screen (nothing sounds before the player acts).
    if (!hidden_) audio_ = &engine::AudioSystem::Of(*world_);
    last_ = nextFrame_ = Clock::now();
}

void WindowHost::ReadSurface() {
    int w = 1, h = 1;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GL_GetDrawableSize(window_, &surface_.pixelsWidth, &surface_.pixelsHeight);
    surface_.width = float(std::max(w, 1));
    surface_.height = float(std::max(h, 1));
    // The engine works in drawable pixels.
    engine::Screen::SetSize(surface_.pixelsWidth, surface_.pixelsHeight);
    engine::Screen::SetDpiScale(float(surface_.pixelsWidth) / surface_.width);
}

void WindowHost::Poll(HostEvents& events) {
    SDL_Event e;
    const auto add = [&events](const std::optional<GamePointerEvent>& p) {
        if (p) events.pointer.push_back(*p);
    };
    while (SDL_PollEvent(&e)) {
        // The overlays see events first; what they keep never reaches the game's pointer.
        if (overlay_ && overlay_->ProcessEvent(e)) continue;
        switch (e.type) {
            case SDL_QUIT:
                events.quit = true;
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                events.background = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) ReadSurface();
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) events.background = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                add(MapPointer(
                    MouseInput{e.type == SDL_MOUSEBUTTONDOWN ? PointerKind::Down : PointerKind::Up,
                               float(e.button.x), float(e.button.y), e.button.button == SDL_BUTTON_LEFT,
                               e.button.which == SDL_TOUCH_MOUSEID},
                    surface_));
                break;
            case SDL_MOUSEMOTION:
                add(MapPointer(MouseInput{PointerKind::Move, float(e.motion.x), float(e.motion.y), true,
                                          e.motion.which == SDL_TOUCH_MOUSEID},
                               surface_));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                const PointerKind kind = e.type == SDL_FINGERDOWN ? PointerKind::Down
                                         : e.type == SDL_FINGERUP ? PointerKind::Up
                                                                  : PointerKind::Move;
                add(MapPointer(
                    TouchInput{kind, std::int64_t(e.tfinger.fingerId), e.tfinger.x, e.tfinger.y, true},
                    surface_, fingers_));
                break;
            }
            default:
                break;
        }
    }
}

float WindowHost::FrameTime(float fixed) {
    const Clock::time_point now = Clock::now();
    realDt_ = std::chrono::duration<float>(now - last_).count();
    last_ = now;
    return fixedStep_ ? fixed : std::clamp(realDt_, 0.0f, kMaxFrameTime);
}

bool WindowHost::Draw(engine::World& world, bool screenshotDue, DrawnFrame& drawn, std::string& error) {
    InContext& c = *inContext_;
    if (overlay_) overlay_->Frame(world, realDt_);
    // Straight to the window, or offscreen when hidden or when a picture is due.
    offscreenFrame_ = hidden_ || screenshotDue;
    if (offscreenFrame_) {
        if (!c.offscreen.Resize(surface_.pixelsWidth, surface_.pixelsHeight, error)) return false;
        c.offscreen.Bind();
    }
    c.renderer.Render(world, surface_.pixelsWidth, surface_.pixelsHeight);
    if (overlay_ && overlay_->drawing().any()) DrawDevPictures(world, overlay_->drawing(), c.devPictures);
    if (overlay_) overlay_->Render();
    const auto& fs = c.renderer.stats();
    drawn = {fs.cpuMs,   fs.drawCalls,         fs.meshInstances,     fs.figures,
             fs.shadows, surface_.pixelsWidth, surface_.pixelsHeight};
    return true;
}

bool WindowHost::Screenshot(const std::string& path, std::string& error) {
    const auto pixels = engine::render::ReadPixels(surface_.pixelsWidth, surface_.pixelsHeight);
    return engine::render::WritePng(path, surface_.pixelsWidth, surface_.pixelsHeight, pixels, error);
}

void WindowHost::Present() {
    if (offscreenFrame_) {
        if (!hidden_) inContext_->offscreen.BlitToDefault(surface_.pixelsWidth, surface_.pixelsHeight);
        engine::render::OffscreenTarget::BindDefault();
    }
    SDL_GL_SwapWindow(window_);
}

void WindowHost::Presented(Game& game, bool first, StartupSteps& startup) {
    if (first) {
        // Rumble devices are looked for once the first frame is on screen (the scan can be slow).
        const auto stepStart = Clock::now();
        haptics_ = WindowHaptics::Open();
        if (haptics_) {
            haptics_->SetEnabled(game.haptics().enabled());
            engine::Platform::Get().SetHaptics(haptics_.get());
        }
        startup.Add("hapticsAfterFirstFrame", MsSince(stepStart));
        // After the haptics scan, so that the two never initialise SDL subsystems at once.
        if (audio_) audio_->OpenDeviceInBackground();
    } else if (audio_ && !audioOpen_) {
        audioOpen_ = audio_->FinishOpeningDevice();
    }
}

void WindowHost::Pace() {
    // At the world's target frame rate; screenshot runs go as fast as they can.
    const int target = world_ ? world_->targetFrameRate() : 0;
    if (fixedStep_ || o_.uncapped || target <= 0) return;
    nextFrame_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / target));
    const Clock::time_point after = Clock::now();
    if (nextFrame_ < after - std::chrono::milliseconds(100))
        nextFrame_ = after;  // fell behind: no catch-up burst
    while (Clock::now() < nextFrame_) {
        const auto left = std::chrono::duration<double, std::milli>(nextFrame_ - Clock::now()).count();
        if (left > 2.0) SDL_Delay(Uint32(left - 1.0));
    }
}

void WindowHost::Close(Game* game) {
    if (haptics_ && game) engine::Platform::Get().SetHaptics(&game->haptics());
    haptics_.reset();
    overlay_.reset();
    if (inContext_) {
        inContext_->devPictures.pass.Shutdown();
        inContext_->renderer.Shutdown();
    }
}

}  // namespace

int RunWindow(const Options& o, double moduleLoadMs) {
    WindowHost host(o);
    // Declared after the host: the game goes inside the OpenGL context, as before the worker made it.
    Driver driver(o, host);
    if (!driver.Prepare()) return driver.End();
    driver.stats().startup.Add("windowModule", moduleLoadMs);
    // The game starts on a worker thread while the window, its context and the renderer come up (most of
    // that time is the driver's). The two share nothing until the join below: the screen's size is set
    // from the options first and the window's own is read after the join.
    engine::Screen::SetSize(o.windowWidth, o.windowHeight);
    std::thread starter([&driver] { driver.StartGame(); });
    struct Joiner {
        std::thread& thread;
        ~Joiner() {
            if (thread.joinable()) thread.join();
        }
    } joiner{starter};
    const bool open = host.Open(driver.stats().startup);
    const auto waitStart = Clock::now();
    starter.join();
    if (!open) {
        host.Close(nullptr);
        return 1;
    }
    driver.stats().startup.Add("gameStartWait", MsSince(waitStart));
    if (!driver.Begin()) {
        host.TellFolderInUse(driver.game());
        host.Close(nullptr);
        return driver.End();
    }
    host.Attach(driver);
    while (driver.Frame()) host.Pace();
    const int code = driver.End();
    host.Close(&driver.game());
    return code;
}

}  // namespace skycrowd::app
