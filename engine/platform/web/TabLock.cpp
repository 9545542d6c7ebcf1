#include "engine/platform/web/TabLock.h"

#include <emscripten.h>

namespace engine::web {
namespace {

// clang-format off
// skycrowdHost.tab: "waiting", "held" or "in-use"; skycrowdHost.tabBy: "locks" or "heartbeat".
EM_JS(void, skycrowd_tab_lock_request, (const char* name), {
    var h = globalThis.skycrowdHost || (globalThis.skycrowdHost = {});
    if (h.tab) return;
    var lockName = UTF8ToString(name);
    h.tab = "waiting";
    function heartbeat() {
        h.tabBy = "heartbeat";
        var key = lockName + ".tab";
        var id = Math.random().toString(36).slice(2) + Date.now().toString(36);
        var staleMs = 75000;  // background tabs run their timers as seldom as once a minute
        function read() {
            try { return JSON.parse(window.localStorage.getItem(key) || "null"); } catch (e) { return null; }
        }
        function beat() {
            try { window.localStorage.setItem(key, JSON.stringify({id: id, at: Date.now()})); } catch (e) {}
        }
        function tick() {
            var other = read();
            var now = Date.now();
            var othersLive = other && other.id !== id && Math.abs(now - other.at) < staleMs;
            if (h.tab === "held") {
                if (othersLive) h.tab = "in-use";  // taken over while this tab slept: it must not write
                else beat();
            } else if (othersLive) {
                h.tab = "in-use";
            } else if (other && other.id === id) {
                h.tab = "held";  // ours survived a round: no other tab claimed it at the same moment
                beat();
            } else {
                beat();  // claimed; held once it is still ours on the next tick
            }
        }
        try {
            window.localStorage.getItem(key);
        } catch (e) {
            h.tab = "held";  // no storage at all: nothing can be written, by this tab or another
            return;
        }
        tick();
        setTimeout(tick, 200);
        setInterval(tick, 1000);
        window.addEventListener("pagehide", function() {
            var other = read();
            if (other && other.id === id) try { window.localStorage.removeItem(key); } catch (e) {}
        });
    }
    if (!(navigator.locks && navigator.locks.request)) { heartbeat(); return; }
    h.tabBy = "locks";
    // The promise never settles: the lock is held until the page goes.
    function hold() { h.tab = "held"; return new Promise(function() {}); }
    navigator.locks.request(lockName, {ifAvailable: true}, function(lock) {
        if (lock) return hold();
        h.tab = "in-use";
        navigator.locks.request(lockName, hold);
        return undefined;
    }).catch(function() { if (h.tab !== "held") heartbeat(); });
});

EM_JS(int, skycrowd_tab_lock_state, (), {
    var t = globalThis.skycrowdHost && globalThis.skycrowdHost.tab;
    return t === "waiting" ? 1 : t === "held" ? 2 : t === "in-use" ? 3 : 0;
});

EM_JS(int, skycrowd_tab_lock_by, (), {
    var b = globalThis.skycrowdHost && globalThis.skycrowdHost.tabBy;
    return b === "locks" ? 1 : b === "heartbeat" ? 2 : 0;
});
// clang-format on

}  // namespace

void TabLock::Request(const std::string& name) {
    skycrowd_tab_lock_request(name.c_str());
}

TabLock::State TabLock::state() {
    switch (skycrowd_tab_lock_state()) {
        case 1:
            return State::Waiting;
        case 2:
            return State::Held;
        case 3:
            return State::InUse;
        default:
            return State::NotAsked;
    }
}

std::string TabLock::mechanism() {
    switch (skycrowd_tab_lock_by()) {
        case 1:
            return "locks";
        case 2:
            return "heartbeat";
        default:
            return "";
    }
}

}  // namespace engine::web
