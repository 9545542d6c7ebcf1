#include "engine/platform/Haptics.h"

#include "engine/core/Trace.h"
#include "engine/platform/Platform.h"

namespace engine {

const char* HapticImpactName(HapticImpact impact) {
    switch (impact) {
        case HapticImpact::Light:
            return "light";
        case HapticImpact::Medium:
            return "medium";
        case HapticImpact::Heavy:
            return "heavy";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

// Leaves the Platform slot alone when another device holds it.
HapticsDevice::~HapticsDevice() {
    if (Platform::Get().haptics() == this) Platform::Get().SetHaptics(nullptr);
}

void HapticsDevice::Play(HapticImpact impact) {
    if (!enabled_) return;
    PlayImpact(impact);
    // The name becomes a JSON string: made only when a trace is listening.
    if (Trace::Enabled()) Trace::Emit("Haptic", HapticImpactName(impact));
}

}  // namespace engine
