/*
 * Plays each haptic impact as one navigator.vibrate pulse: Open yields a device only if the page
 * has that function, and PlayImpact hands the browser the length PulseMs picks.
 */
#include "engine/platform/web/BrowserHaptics.h"

#include <emscripten.h>

namespace engine::web {
namespace {

// clang-format off
EM_JS(int, skycrowd_vibrate_present, (), { return typeof navigator.vibrate === "function" ? 1 : 0; });

EM_JS(void, skycrowd_vibrate, (int ms), {
    try { navigator.vibrate(ms); } catch (e) {}
});
// clang-format on

}  // namespace

std::unique_ptr<BrowserHaptics> BrowserHaptics::Open() {
    if (!skycrowd_vibrate_present()) return nullptr;
    return std::unique_ptr<BrowserHaptics>(new BrowserHaptics());
}

int BrowserHaptics::PulseMs(HapticImpact impact) {
    switch (impact) {
        case HapticImpact::Light:
            return 20;
        case HapticImpact::Medium:
            return 35;
        case HapticImpact::Heavy:
            return 60;
    }
    // A value with no case above gets the light pulse length.
    return 20;
}

void BrowserHaptics::PlayImpact(HapticImpact impact) {
    skycrowd_vibrate(PulseMs(impact));
}

}  // namespace engine::web
