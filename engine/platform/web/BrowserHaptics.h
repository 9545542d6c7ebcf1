#pragma once
// BrowserHaptics: light, medium and heavy impacts through navigator.vibrate, as short pulses of 20, 35
// and 60 ms (the lengths the desktop's rumble uses). Browsers without vibration (desktops, iOS) have no
// navigator.vibrate: Open returns null and the host keeps the recording device. A browser may ignore a
// pulse asked for before the first touch; that is its rule, not a failure.
#include <memory>

#include "engine/platform/Haptics.h"

namespace engine::web {

class BrowserHaptics : public HapticsDevice {
  public:
    /// The page's vibration, or null when the browser has none.
    static std::unique_ptr<BrowserHaptics> Open();

    /// Pulse length in milliseconds of each impact.
    static int PulseMs(HapticImpact impact);

  protected:
    void PlayImpact(HapticImpact impact) override;

  private:
    BrowserHaptics() = default;
};

}  // namespace engine::web
