// A page of its own for the browser's platform services, without the game: the tests drive it through
// the functions below (Module.ccall) and read what reached the page's storage. ?lock asks for the tab
// lock at start, as the game's page does, ?audio the sound; the services are wired through BrowserServices as
// the game's host wires them.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <memory>
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/input/Tilt.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/Platform.h"
#include "engine/platform/web/BrowserServices.h"
#include "engine/platform/web/PageEvents.h"
#include "engine/platform/web/PageNotice.h"
#include "engine/platform/web/TabLock.h"

namespace {

std::unique_ptr<engine::KeyValueStore> g_store;
std::unique_ptr<engine::RecordingHaptics> g_recording;
std::unique_ptr<engine::web::BrowserServices> g_services;
std::string g_notSavedWhy;  // as a game's save system would tell it
std::unique_ptr<engine::AudioSystem> g_audio;
std::string g_pending;  // what the leave hook writes under "Data", as a game's pending save
std::string g_text;     // the last text handed back to the page

EM_JS(int, harness_wants, (const char* what),
      { return new URLSearchParams(location.search).has(UTF8ToString(what)) ? 1 : 0; });

EM_JS(void, harness_report, (int frames), {
    var h = globalThis.skycrowdHost || (globalThis.skycrowdHost = {});
    h.harnessFrames = frames;
});

void Frame() {
    static int frames = 0;
    harness_report(++frames);
    if (!engine::web::BrowserServices::Ready()) return;
    g_services->Frame(g_notSavedWhy);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int harness_set(const char* key, const char* value) {
    const bool ok = g_store && g_store->SetString(key, value);
    g_text = ok ? "" : (g_store ? g_store->lastError() : "no store");
    return ok ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* harness_get(const char* key) {
    g_text = g_store ? g_store->GetString(key, "<none>") : "<no store>";
    return g_text.c_str();
}

EMSCRIPTEN_KEEPALIVE int harness_set_int(const char* key, int value) {
    const bool ok = g_store && g_store->SetInt(key, value);
    g_text = ok ? "" : (g_store ? g_store->lastError() : "no store");
    return ok ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int harness_get_int(const char* key, int fallback) {
    return g_store ? g_store->GetInt(key, fallback) : fallback;
}

EMSCRIPTEN_KEEPALIVE int harness_has(const char* key) {
    return g_store && g_store->HasKey(key) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int harness_delete(const char* key) {
    return g_store && g_store->DeleteKey(key) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* harness_last_error() {
    return g_text.c_str();
}

EMSCRIPTEN_KEEPALIVE void harness_set_pending(const char* doc) {
    g_pending = doc;
}

EMSCRIPTEN_KEEPALIVE void harness_set_not_saved(const char* why) {
    g_notSavedWhy = why;
}

EMSCRIPTEN_KEEPALIVE int harness_touched() {
    return engine::web::PageEvents::touched() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int harness_tab_state() {
    return int(engine::web::TabLock::state());
}

EMSCRIPTEN_KEEPALIVE int harness_vibrate(int impact) {
    engine::HapticsDevice* h = engine::Platform::Get().haptics();
    if (!h) return 0;
    h->Play(static_cast<engine::HapticImpact>(impact));
    return 1;
}

EMSCRIPTEN_KEEPALIVE void harness_enable_tilt() {
    engine::Tilt::Enable();
}

// The rate Tilt read at the last frame, radians per second, as "x y z".
EMSCRIPTEN_KEEPALIVE const char* harness_tilt() {
    const engine::Vec3 r = engine::Tilt::rotationRate();
    g_text = std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.z);
    return g_text.c_str();
}

// Sound: a short blip and a long tone for a loop, on the Web Audio device (?audio opens it at start).
EMSCRIPTEN_KEEPALIVE int harness_audio_open() {
    g_audio = std::make_unique<engine::AudioSystem>();
    g_audio->AddClip("blip", engine::Synth::Tone(880.0f, 0.05f));
    g_audio->AddClip("hum", engine::Synth::Tone(220.0f, 0.5f));
    return g_audio->OpenDevice() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int harness_audio_play(const char* clip, int loop) {
    return int(g_audio->Play(clip, 0.5f, loop != 0));
}

EMSCRIPTEN_KEEPALIVE int harness_audio_playing(int handle) {
    return g_audio->IsPlaying(handle) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void harness_audio_mute(int muted) {
    g_audio->SetMuted(muted != 0);
}

}  // extern "C"

int main() {
    if (harness_wants("lock")) engine::web::BrowserServices::Begin();
    // At start, as a game opens its sound: before the player can have touched anything.
    if (harness_wants("audio")) harness_audio_open();
    std::string error;
    g_store = engine::KeyValueStore::Open("localStorage", error);
    if (!g_store) engine::web::PageNotice::Show("Progress will not be saved: " + error);
    engine::Platform::Get().SetStore(g_store.get());
    g_recording = std::make_unique<engine::RecordingHaptics>();
    engine::Platform::Get().SetHaptics(g_recording.get());
    g_services = std::make_unique<engine::web::BrowserServices>();
    // Leaving writes what is pending, inside the browser's handler.
    g_services->Attach(
        [] {
            if (!g_pending.empty() && g_store && g_store->SetString("Data", g_pending)) g_pending.clear();
        },
        *g_recording);
    emscripten_set_main_loop(Frame, 0, false);
    return 0;
}
