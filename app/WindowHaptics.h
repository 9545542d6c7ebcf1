#pragma once
// WindowHaptics: light, medium and heavy impacts as SDL rumble, on the first haptic device or game
// controller that can rumble. Phones and gamepads have one; a desktop usually has none, and then the
// app keeps the recording device.
#include <memory>

#include "engine/platform/Haptics.h"

namespace skycrowd::app {

class WindowHaptics : public engine::HapticsDevice {
  public:
    /// A device with rumble, or null when there is none. Initialises SDL's haptic and controller
    /// subsystems (slow on some machines: call it after the first frame is on screen).
    static std::unique_ptr<WindowHaptics> Open();
    ~WindowHaptics() override;

  protected:
    void PlayImpact(engine::HapticImpact impact) override;

  private:
    WindowHaptics() = default;
    void* haptic_ = nullptr;      // SDL_Haptic
    void* controller_ = nullptr;  // SDL_GameController
};

}  // namespace skycrowd::app
