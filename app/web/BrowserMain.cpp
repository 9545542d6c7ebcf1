// skycrowd in a browser page: the driver (app/Driver.h) on a host of the page's own. The browser calls
// the page once a frame (emscripten_set_main_loop, on requestAnimationFrame); the host gives the driver
// the page's touches and mouse, the frame time, a WebGL2 canvas and the browser's services
// (engine/platform/web, engine/audio/web). The page's contract with its tests and its address options are
// in docs/browser.md.
//
// The page's life, one stage a frame callback:
//   Waiting (for the save: another tab may hold it) -> Playing (driver frames) -> Over (the report out).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Bot.h"
#include "app/Driver.h"
#include "app/Game.h"
#include "app/Host.h"
#include "app/Options.h"
#include "app/PageOptions.h"
#include "app/PointerMapping.h"
#include "crowd/CrowdHart.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/JsonText.h"
#include "engine/input/Screen.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/web/BrowserServices.h"
#include "engine/platform/web/PageNotice.h"
#include "engine/render/WorldRenderer.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "game/EventManager.h"
#include "game/GameC.h"
#include "merge/MergeManager.h"
#include "merge/MergePlate.h"
#include "merge/StartGameUI.h"
#include "merge/StickmanMergeController.h"
#include "save/SaveLoadData.h"
#include "save/SaveLoadSystem.h"

namespace skycrowd::app {

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kMaxFrameTime = 0.1f;  // a stall (a hidden tab coming back) steps at most this much
constexpr const char* kCanvas = "#canvas";
constexpr const char* kContentDir = "/content";  // the preloaded data file's folder
constexpr const char* kFont = "/content/fonts/DejaVuSans-Bold.ttf";
constexpr std::size_t kFramesKept = 1200;  // window.skycrowd.frameMs: the last 20 s at 60 fps

// clang-format off
// A text of the page into `out` (room bytes, 0-terminated); returns its length in bytes. 0: the address's
// query; 1: the lines the game wrote on stderr (the options' messages), collected by index.html.
EM_JS(int, skycrowd_page_text, (int which, char* out, int room), {
    var t = which == 0 ? (location.search || "") : (Module.skycrowdErrors || []).join("\n");
    if (room > 0) stringToUTF8(t, out, room);
    return lengthBytesUTF8(t);
});

EM_JS(void, skycrowd_page_first_frame, (const char* startupJson), {
    var s = window.skycrowd;
    s.firstFrameMs = performance.now();
    s.startupMs = JSON.parse(UTF8ToString(startupJson));
    s.firstFrame = true;
});

EM_JS(void, skycrowd_page_frame, (double ms, double intervalMs, int kept), {
    var s = window.skycrowd;
    s.frameMs.push(ms);
    if (s.frameMs.length > kept) s.frameMs.shift();
    if (intervalMs > 0) {
        s.frameIntervalMs.push(intervalMs);
        if (s.frameIntervalMs.length > kept) s.frameIntervalMs.shift();
    }
});

EM_JS(void, skycrowd_page_report, (const char* json, const char* title, int status), {
    var s = window.skycrowd;
    s.report = JSON.parse(UTF8ToString(json));
    s.status = status;
    if (title) document.title = UTF8ToString(title);
    s.over = true;
});

EM_JS(void, skycrowd_page_failed, (const char* text), {
    var s = window.skycrowd;
    s.error = UTF8ToString(text);
    s.over = true;
    var el = document.getElementById("skycrowd-error");
    if (el) { el.textContent = s.error; el.hidden = false; }
});
// clang-format on

std::string PageText(int which) {
    const int n = skycrowd_page_text(which, nullptr, 0);
    std::string t(std::size_t(n) + 1, '\0');
    skycrowd_page_text(which, t.data(), n + 1);
    t.resize(std::size_t(n));
    return t;
}
constexpr int kQuery = 0, kErrors = 1;

// The page as a host: the canvas at the device's pixel ratio, its touches and mouse through MapPointer
// (CSS pixels × devicePixelRatio), the real frame time (the fixed one for the bot, so that its run is the
// headless run), WebGL2 drawing, Web Audio opened once the game has started.
class PageHost : public Host {
  public:
    explicit PageHost(const Options& o) : o_(o) {}

    /// The WebGL2 context on the canvas and the renderer; false with `error`.
    bool Open(std::string& error);
    /// The game has started: the browser's services, sound.
    void Attach(Game& game);
    /// Reads the canvas's CSS size and the pixel ratio; sizes the drawing buffer and the game's screen.
    void ReadSurface();
    /// CSS pixels of the canvas for a point of the game's screen (pixels, origin bottom-left).
    engine::Vec2 ToCss(engine::Vec2 screen) const;
    engine::web::BrowserServices& services() { return services_; }
    /// A start-up step of the page's own (before the driver's), for window.skycrowd.startupMs.
    void AddStep(const std::string& step, double ms) { openSteps_.Add(step, ms); }

    bool Reports() const override { return false; }
    bool Draws() const override { return true; }
    bool Sounds() const override { return true; }
    void Poll(HostEvents& events) override;
    float FrameTime(float fixed) override;
    bool Draw(engine::World& world, bool screenshotDue, DrawnFrame& drawn, std::string& error) override;
    bool Screenshot(const std::string& path, std::string& error) override {
        error = "the page writes no files: take the picture of the page";
        return false;
    }
    void Presented(Game& game, bool first, StartupSteps& startup) override;

  private:
    static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* self);
    static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* self);

    const Options& o_;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl_ = 0;
    engine::render::WorldRenderer renderer_;
    engine::web::BrowserServices services_;
    PointerSurface surface_;
    FingerTable fingers_;
    std::vector<GamePointerEvent> pending_;
    bool mouseDown_ = false;
    Clock::time_point last_ = Clock::now();
    StartupSteps openSteps_;  // the context and the renderer, before the driver's own steps
};

bool PageHost::Open(std::string& error) {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = EM_FALSE;
    attrs.depth = EM_TRUE;
    attrs.antialias = EM_FALSE;
    attrs.preserveDrawingBuffer = EM_TRUE;  // so that a screenshot of the page between frames shows the game
    attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    const Clock::time_point contextStart = Clock::now();
    gl_ = emscripten_webgl_create_context(kCanvas, &attrs);
    if (gl_ <= 0) {
        error = "this browser gives the page no WebGL2 (OpenGL ES 3.0), which the game draws with";
        return false;
    }
    emscripten_webgl_make_context_current(gl_);
    openSteps_.Add("webglContext",
                   std::chrono::duration<double, std::milli>(Clock::now() - contextStart).count());
    ReadSurface();
    if (!renderer_.Init(kFont, error)) {
        error = "the renderer cannot start: " + error;
        return false;
    }
    const auto& times = renderer_.initTimes();
    openSteps_.Add("shaders", times.shadersMs);
    openSteps_.Add("meshes", times.meshesMs);
    openSteps_.Add("glyphAtlas", times.atlasMs);
    // On the canvas only, and taken (preventDefault): the page neither scrolls, zooms nor makes mouse
    // events of a touch.
    emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, OnMouse);
    emscripten_set_mousemove_callback(kCanvas, this, EM_TRUE, OnMouse);
    // Released anywhere: a drag that leaves the canvas still ends.
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnMouse);
    return true;
}

void PageHost::ReadSurface() {
    double cssW = 1, cssH = 1;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    const double ratio = std::max(1.0, emscripten_get_device_pixel_ratio());
    const int w = std::max(1, int(cssW * ratio + 0.5)), h = std::max(1, int(cssH * ratio + 0.5));
    if (w == surface_.pixelsWidth && h == surface_.pixelsHeight && float(cssW) == surface_.width &&
        float(cssH) == surface_.height)
        return;
    emscripten_set_canvas_element_size(kCanvas, w, h);
    surface_ = {float(std::max(1.0, cssW)), float(std::max(1.0, cssH)), w, h};
    engine::Screen::SetSize(w, h);
    engine::Screen::SetDpiScale(float(w) / surface_.width);
}

engine::Vec2 PageHost::ToCss(engine::Vec2 p) const {
    return {p.x * surface_.width / float(surface_.pixelsWidth),
            (float(surface_.pixelsHeight) - p.y) * surface_.height / float(surface_.pixelsHeight)};
}

EM_BOOL PageHost::OnTouch(int type, const EmscriptenTouchEvent* e, void* self) {
    auto& host = *static_cast<PageHost*>(self);
    const PointerKind kind = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? PointerKind::Down
                             : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? PointerKind::Move
                                                                  : PointerKind::Up;  // end, cancel
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        if (auto p = MapPointer(TouchInput{kind, t.identifier, float(t.targetX), float(t.targetY), false},
                                host.surface_, host.fingers_))
            host.pending_.push_back(*p);
    }
    return EM_TRUE;
}

EM_BOOL PageHost::OnMouse(int type, const EmscriptenMouseEvent* e, void* self) {
    auto& host = *static_cast<PageHost*>(self);
    PointerKind kind = PointerKind::Move;
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) kind = PointerKind::Down;
    if (type == EMSCRIPTEN_EVENT_MOUSEUP) kind = PointerKind::Up;
    const bool primary = e->button == 0;
    // The window hears every release; only one that ends a press on the canvas is the game's.
    if (kind == PointerKind::Up && !(host.mouseDown_ && primary)) return EM_FALSE;
    if (kind == PointerKind::Down && primary) host.mouseDown_ = true;
    if (kind == PointerKind::Up) host.mouseDown_ = false;
    // Positions on the canvas: the window's release is measured from the canvas too.
    double left = 0, top = 0;
    if (kind == PointerKind::Up) {
        left = EM_ASM_DOUBLE({ return Module.canvas.getBoundingClientRect().left; });
        top = EM_ASM_DOUBLE({ return Module.canvas.getBoundingClientRect().top; });
    }
    const float x = kind == PointerKind::Up ? float(e->clientX - left) : float(e->targetX);
    const float y = kind == PointerKind::Up ? float(e->clientY - top) : float(e->targetY);
    if (auto p = MapPointer(MouseInput{kind, x, y, primary, false}, host.surface_))
        host.pending_.push_back(*p);
    return EM_TRUE;
}

void PageHost::Attach(Game& game) {
    game.world().SetDrawn(true);
    services_.Attach([&game] { game.FlushSave(); }, game.haptics());
    engine::AudioSystem::Of(game.world()).OpenDevice();
    last_ = Clock::now();
}

void PageHost::Poll(HostEvents& events) {
    ReadSurface();
    events.pointer.swap(pending_);
    pending_.clear();
}

float PageHost::FrameTime(float fixed) {
    const Clock::time_point now = Clock::now();
    const float real = std::chrono::duration<float>(now - last_).count();
    last_ = now;
    return o_.bot ? fixed : std::clamp(real, 0.0f, kMaxFrameTime);
}

bool PageHost::Draw(engine::World& world, bool, DrawnFrame& drawn, std::string&) {
    renderer_.Render(world, surface_.pixelsWidth, surface_.pixelsHeight);
    const auto& fs = renderer_.stats();
    drawn = {fs.cpuMs,   fs.drawCalls,         fs.meshInstances,     fs.figures,
             fs.shadows, surface_.pixelsWidth, surface_.pixelsHeight};
    return true;
}

void PageHost::Presented(Game&, bool first, StartupSteps& startup) {
    if (!first) return;
    // Where the time to the first frame went, as --stats tells it for the window.
    nlohmann::ordered_json steps = nlohmann::ordered_json::object();
    for (const auto& [step, ms] : openSteps_.steps()) steps[step] = std::round(ms * 10) / 10;
    for (const auto& [step, ms] : startup.steps()) steps[step] = std::round(ms * 10) / 10;
    skycrowd_page_first_frame(engine::JsonText(steps).c_str());
}

// What the page shows of the game to its tests (window.skycrowd.state): the save's coins, level and board,
// the crowd's size and where the run is.
class PagePhase {
  public:
    ~PagePhase() { Unhook(); }
    void Hook() {
        if (hooked_ || !GameC::Instance()) return;
        game_ = GameC::Instance();
        game_->OnLevelStart.Add(this, &PagePhase::OnLevelStart);
        game_->OnLevelEnd.Add(this, &PagePhase::OnLevelEnd);
        EventManager::OnGameStarted.Add(this, &PagePhase::OnGameStarted);
        EventManager::OnBossfightStarted.Add(this, &PagePhase::OnBossfightStarted);
        hooked_ = true;
    }
    const char* name() const { return name_; }

  private:
    void Unhook() {
        if (!hooked_) return;
        if (GameC::Instance() == game_) {
            game_->OnLevelStart.Remove(this, &PagePhase::OnLevelStart);
            game_->OnLevelEnd.Remove(this, &PagePhase::OnLevelEnd);
        }
        EventManager::OnGameStarted.Remove(this, &PagePhase::OnGameStarted);
        EventManager::OnBossfightStarted.Remove(this, &PagePhase::OnBossfightStarted);
        hooked_ = false;
    }
    void OnLevelStart(int) { name_ = "board"; }
    void OnLevelEnd(bool won) { name_ = won ? "won" : "lost"; }
    void OnGameStarted() { name_ = "running"; }
    void OnBossfightStarted() { name_ = "boss"; }

    GameC* game_ = nullptr;
    bool hooked_ = false;
    const char* name_ = "loading";
};

struct Page {
    enum class Stage { Waiting, Playing, Over };
    Options options;
    std::unique_ptr<PageHost> host;
    std::unique_ptr<Driver> driver;
    PagePhase phase;
    Stage stage = Stage::Waiting;
    Clock::time_point lastFrame;
    Clock::time_point mainEnd;  // from here the page waits for the tab lock and the first frame callback
    bool framed = false;
};

Page* g_page = nullptr;  // the page lives as long as its tab

void Fail(const std::string& text) {
    std::fprintf(stderr, "skycrowd: %s\n", text.c_str());
    skycrowd_page_failed(text.c_str());
}

void Finish(Page& page) {
    const int status = page.driver->End();
    const std::string json = engine::JsonText(page.driver->report());
    // The title: the text summary's first level line, as the headless run prints it.
    std::string title;
    const std::string& text = page.driver->reportText();
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        if (line.rfind("level ", 0) == 0 && line.size() > 6 && std::isdigit((unsigned char)line[6])) {
            title = line;
            break;
        }
        at = end + 1;
    }
    skycrowd_page_report(json.c_str(), title.empty() ? nullptr : title.c_str(), status);
    page.stage = Page::Stage::Over;
    emscripten_cancel_main_loop();
}

void OnFrame(void* arg) {
    Page& page = *static_cast<Page*>(arg);
    switch (page.stage) {
        case Page::Stage::Waiting: {
            // One tab plays a save: until this one holds it, the page says so and starts nothing.
            if (!engine::web::BrowserServices::Ready()) return;
            page.host->AddStep(
                "tabLockWait",
                std::chrono::duration<double, std::milli>(Clock::now() - page.mainEnd).count());
            if (!page.driver->Begin()) {
                Fail("the game could not start: " + PageText(kErrors));
                page.driver->End();
                page.stage = Page::Stage::Over;
                emscripten_cancel_main_loop();
                return;
            }
            page.host->Attach(page.driver->game());
            page.stage = Page::Stage::Playing;
            [[fallthrough]];  // the first frame now, not a display refresh later
        }
        case Page::Stage::Playing: {
            const Clock::time_point start = Clock::now();
            // Why the last write did not reach the storage (empty once one does): the player is told.
            const SaveLoadSystem* saves = SaveLoadSystem::Instance();
            page.host->services().Frame(saves ? saves->notSavedWhy() : "");
            const bool more = page.driver->Frame();
            page.phase.Hook();
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            const double interval =
                page.framed ? std::chrono::duration<double, std::milli>(start - page.lastFrame).count() : 0.0;
            page.lastFrame = start;
            page.framed = true;
            skycrowd_page_frame(ms, interval, int(kFramesKept));
            if (!more) Finish(page);
            return;
        }
        case Page::Stage::Over:
            return;
    }
}

}  // namespace

}  // namespace skycrowd::app

using namespace skycrowd::app;

namespace {

// Whether a tap on the button's middle would reach it now (nothing over it: the loading screen, a card).
bool TakesTap(engine::World& world, const engine::Button* button) {
    if (!button || !button->IsInteractable()) return false;
    auto* rect = button->gameObject().GetComponent<engine::RectTransform>();
    return rect && engine::UiSystem::Of(world).ControlAt(rect->ScreenRect().center()) == button;
}

}  // namespace

extern "C" {

/// window.skycrowd.state(): the save's coins and level (from 0), the board (each plate's unit's merge
/// level, -1 for none), the crowd's size, the run's phase and its game time, as JSON.
EMSCRIPTEN_KEEPALIVE const char* skycrowd_state() {
    static std::string out;
    nlohmann::ordered_json s;
    const skycrowd::SaveLoadData* d = skycrowd::SLS::Data();
    s["coins"] = d ? d->Game.Coins.Value() : 0;
    s["level"] = d ? d->Game.Level.Value() : 0;
    // The board as it stands once the level is playable: loaded, and its panel taking taps (before that
    // the plates are still being filled from the save, and a tap finds nothing ready).
    const skycrowd::CrowdHart* crowd = skycrowd::CrowdHart::Instance();
    skycrowd::MergeManager* board = crowd ? crowd->mergeManager.get() : nullptr;
    const skycrowd::StartGameUI* panel = skycrowd::StartGameUI::Instance();
    const engine::Button* start = panel ? panel->ButtonStartGame.get() : nullptr;
    const engine::Button* buy = panel ? panel->ButtonBuyUnit.get() : nullptr;
    const bool playable =
        board && skycrowd::GameC::isGameActive && g_page && g_page->driver->started() &&
        TakesTap(g_page->driver->game().world(), start) &&
        (!buy || TakesTap(g_page->driver->game().world(), buy) || panel->PurchaseImpossible());
    if (playable) {
        nlohmann::ordered_json cells = nlohmann::ordered_json::array();
        for (const auto& plate : board->plates) {
            const skycrowd::StickmanMergeController* unit = plate ? plate->CurrentStickman() : nullptr;
            cells.push_back(unit ? unit->Index : -1);
        }
        s["board"] = cells;
    } else {
        s["board"] = nlohmann::ordered_json::array();
    }
    s["crowd"] = crowd ? crowd->Count() : 0;
    s["seconds"] = g_page && g_page->driver->started() ? g_page->driver->game().world().time() : 0.0;
    const std::string phase = g_page ? g_page->phase.name() : "loading";
    s["phase"] = phase == "board" && !playable ? "loading" : phase;
    out = engine::JsonText(s);
    return out.c_str();
}

/// window.skycrowd.point(name): where on the canvas (CSS pixels from its top-left) a finger finds "buy",
/// "start" or "plate:0".."plate:8", as the bot finds them; "null" when it is not on the screen.
EMSCRIPTEN_KEEPALIVE const char* skycrowd_point(const char* name) {
    static std::string out;
    out = "null";
    if (!g_page || !g_page->driver || !g_page->driver->started() || !name) return out.c_str();
    engine::World& world = g_page->driver->game().world();
    const std::string n = name;
    engine::Vec2 at{0.0f};
    bool found = false;
    if (n.rfind("plate:", 0) == 0) {
        found = n.size() > 6 && PlatePoint(world, std::atoi(n.c_str() + 6), at);
    } else if (n == "buy" || n == "start") {
        skycrowd::StartGameUI* panel = skycrowd::StartGameUI::Instance();
        engine::Button* button = !panel       ? nullptr
                                 : n == "buy" ? panel->ButtonBuyUnit.get()
                                              : panel->ButtonStartGame.get();
        engine::RectTransform* rect =
            button ? button->gameObject().GetComponent<engine::RectTransform>() : nullptr;
        if (rect && button->isActiveAndEnabled()) {
            at = rect->ScreenRect().center();
            found = true;
        }
    }
    if (!found) return out.c_str();
    const engine::Vec2 css = g_page->host->ToCss(at);
    out = engine::JsonText(nlohmann::ordered_json{{"x", css.x}, {"y", css.y}});
    return out.c_str();
}

}  // extern "C"

int main() {
    auto* page = new Page();
    g_page = page;
    // 1. The address's options, through the command line's own checks.
    std::vector<std::string> args;
    std::string error;
    if (!PageArguments(PageText(kQuery), args, error)) {
        Fail("the page's address: " + error);
        return 0;
    }
    std::vector<char*> argv{const_cast<char*>("skycrowd")};
    for (std::string& a : args) argv.push_back(a.data());
    if (Parse(int(argv.size()), argv.data(), page->options)) {
        // The parser's lines, less what speaks of a command line (its name, --help).
        std::string why;
        const std::string said = PageText(kErrors);
        for (std::size_t at = 0; at < said.size();) {
            const std::size_t end = std::min(said.find('\n', at), said.size());
            std::string line = said.substr(at, end - at);
            at = end + 1;
            if (line.rfind("skycrowd: ", 0) == 0) line.erase(0, 10);
            if (line.empty() || line.find("--help") != std::string::npos) continue;
            why += (why.empty() ? "" : "\n") + line;
        }
        Fail("the page's address: " + why);
        return 0;
    }
    page->options.contentDir = kContentDir;
    page->options.saveDir = "/save";  // the store is the page's storage whatever the folder
    // 2. The tab lock (asked first: it is granted while the renderer starts), the canvas, the renderer;
    // the game starts once this tab holds the save.
    engine::web::BrowserServices::Begin();
    page->host = std::make_unique<PageHost>(page->options);
    page->driver = std::make_unique<Driver>(page->options, *page->host);
    if (!page->host->Open(error)) {
        Fail(error);
        return 0;
    }
    if (!page->driver->Prepare()) {
        Fail("the game could not start: " + PageText(kErrors));
        return 0;
    }
    page->mainEnd = Clock::now();
    emscripten_set_main_loop_arg(OnFrame, page, 0, false);
    return 0;
}
