/*
 * Turns deviceorientation angles into the rotation rate Tilt takes. The page listener keeps the
 * latest rate and its time in skycrowdHost.tilt, and Feed polls that each frame, passing zero when
 * it is stale.
 */
#include "engine/platform/web/BrowserTilt.h"

#include <emscripten.h>

#include "engine/input/Tilt.h"

namespace engine::web {
namespace {

// clang-format off
EM_JS(void, skycrowd_tilt_listen, (), {
    var h = globalThis.skycrowdHost || (globalThis.skycrowdHost = {});
    if (h.tilt) return;
    var t = h.tilt = {rate: [0, 0, 0], at: -1e9, last: null, events: 0};
    // The change of an angle, the short way round its range.
    function delta(a, b, range) {
        // From 359 to 1 degrees d is -358, and adding 360 gives the true step of 2.
        var d = a - b;
        if (d > range / 2) d -= range;
        if (d < -range / 2) d += range;
        return d;
    }
    function onOrientation(e) {
        if (e.beta === null || e.gamma === null) return;
        var now = e.timeStamp || performance.now();
        var cur = {beta: e.beta, gamma: e.gamma, alpha: e.alpha === null ? 0 : e.alpha, at: now};
        var prev = t.last;
        t.last = cur;
        t.events++;
        if (!prev) return;
        var s = (cur.at - prev.at) / 1000;
        // Too short a gap would blow up the rate and too long a one says little about current
        // motion. t.last has already moved on, so the next event is measured from this one.
        if (!(s > 0.001) || s > 0.5) return;
        var toRad = Math.PI / 180;
        t.rate = [delta(cur.beta, prev.beta, 360) * toRad / s, delta(cur.gamma, prev.gamma, 180) * toRad / s,
                  delta(cur.alpha, prev.alpha, 360) * toRad / s];
        t.at = now;
    }
    window.addEventListener("deviceorientation", onOrientation);
    // iOS lets a page read the sensor only after asking the player, from a touch.
    if (typeof DeviceOrientationEvent !== "undefined" && typeof DeviceOrientationEvent.requestPermission === "function") {
        var ask = function() {
            // Removed before asking, so the request is made for one touch only.
            window.removeEventListener("touchend", ask, true);
            DeviceOrientationEvent.requestPermission().catch(function() {});
        };
        window.addEventListener("touchend", ask, true);
    }
});

// Returns 0 without touching out when the last rate is over 250 ms old. HEAPF32 is indexed in
// floats, so byte address 4096 becomes index 1024.
EM_JS(int, skycrowd_tilt_rate, (float* out), {
    var t = globalThis.skycrowdHost && globalThis.skycrowdHost.tilt;
    if (!t || performance.now() - t.at > 250) return 0;
    HEAPF32[out >> 2] = t.rate[0];
    HEAPF32[(out >> 2) + 1] = t.rate[1];
    HEAPF32[(out >> 2) + 2] = t.rate[2];
    return 1;
});
// clang-format on

}  // namespace

void BrowserTilt::Feed() {
    if (!Tilt::enabled()) return;
    skycrowd_tilt_listen();
    float rate[3] = {0.0f, 0.0f, 0.0f};
    if (!skycrowd_tilt_rate(rate)) rate[0] = rate[1] = rate[2] = 0.0f;
    Tilt::SetRotationRate({rate[0], rate[1], rate[2]});
}

}  // namespace engine::web
