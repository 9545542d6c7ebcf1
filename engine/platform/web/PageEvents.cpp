/*
 * Carries page events to the game: leaving calls the stored hook synchronously through an exported
 * C function, while input sets a flag in skycrowdHost that touched() reads. Flags there keep each
 * set of listeners from being added twice.
 */
#include "engine/platform/web/PageEvents.h"

#include <emscripten.h>

#include <utility>

namespace engine::web {
namespace {

std::function<void()> g_hook;

// clang-format off
EM_JS(void, skycrowd_page_events_listen, (), {
    var h = globalThis.skycrowdHost || (globalThis.skycrowdHost = {});
    if (h.leaveListening) return;
    h.leaveListening = true;
    document.addEventListener("visibilitychange", function() {
        if (document.visibilityState === "hidden") _skycrowd_page_left();
    });
    window.addEventListener("pagehide", function() { _skycrowd_page_left(); });
});

EM_JS(void, skycrowd_touch_listen, (), {
    var h = globalThis.skycrowdHost || (globalThis.skycrowdHost = {});
    if (h.touchListening) return;
    h.touchListening = true;
    h.touched = false;
    var mark = function() { h.touched = true; };
    ["pointerdown", "touchend", "mousedown", "keydown"].forEach(function(type) {
        // Capture on window sees the event before handlers further down can stop it; passive
        // promises not to cancel it.
        window.addEventListener(type, mark, {capture: true, passive: true});
    });
});

EM_JS(int, skycrowd_page_touched, (), { return globalThis.skycrowdHost && globalThis.skycrowdHost.touched ? 1 : 0; });
// clang-format on

// Listening from the start: a touch before the first question must count.
struct Listen {
    Listen() { skycrowd_touch_listen(); }
} g_listen;

}  // namespace

// KEEPALIVE and C linkage keep this reachable from the script as _skycrowd_page_left. With an
// empty hook it does nothing.
extern "C" EMSCRIPTEN_KEEPALIVE void skycrowd_page_left() {
    if (g_hook) g_hook();
}

void PageEvents::OnLeave(std::function<void()> hook) {
    g_hook = std::move(hook);
    skycrowd_page_events_listen();
}

bool PageEvents::touched() {
    return skycrowd_page_touched() != 0;
}

}  // namespace engine::web
