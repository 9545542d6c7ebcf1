/*
 * Finds one device that can rumble and turns impacts into rumble strength and length. Open tries
 * SDL's haptic devices first and falls back to game controllers, so a WindowHaptics holds one or
 * the other, and PlayImpact drives whichever pointer is set.
 */
#include "app/WindowHaptics.h"

#include <SDL.h>

namespace skycrowd::app {

std::unique_ptr<WindowHaptics> WindowHaptics::Open() {
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0) {
        for (int i = 0; i < SDL_NumHaptics(); ++i) {
            SDL_Haptic* h = SDL_HapticOpen(i);
            if (!h) continue;
            // Support alone is not enough: SDL needs the rumble effect initialised before
            // SDL_HapticRumblePlay works, so a device that fails either test is closed and the
            // next one is tried.
            if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
                std::unique_ptr<WindowHaptics> d(new WindowHaptics());
                d->haptic_ = h;
                return d;
            }
            SDL_HapticClose(h);
        }
    }
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (!SDL_IsGameController(i)) continue;
            SDL_GameController* c = SDL_GameControllerOpen(i);
            if (!c) continue;
            if (SDL_GameControllerHasRumble(c)) {
                std::unique_ptr<WindowHaptics> d(new WindowHaptics());
                d->controller_ = c;
                return d;
            }
            SDL_GameControllerClose(c);
        }
    }
    return nullptr;
}

WindowHaptics::~WindowHaptics() {
    if (haptic_) SDL_HapticClose(static_cast<SDL_Haptic*>(haptic_));
    if (controller_) SDL_GameControllerClose(static_cast<SDL_GameController*>(controller_));
}

void WindowHaptics::PlayImpact(engine::HapticImpact impact) {
    // Short taps: the strength and length grow with the impact, as a phone's light/medium/heavy taps do.
    float strength = 0.35f;
    Uint32 ms = 20;
    if (impact == engine::HapticImpact::Medium) {
        strength = 0.6f;
        ms = 35;
    } else if (impact == engine::HapticImpact::Heavy) {
        strength = 1.0f;
        ms = 60;
    }
    if (haptic_) SDL_HapticRumblePlay(static_cast<SDL_Haptic*>(haptic_), strength, ms);
    if (controller_) {
        // SDL takes controller strength as 16 bits: Heavy's 1.0 gives 65535, Medium's 0.6 gives
        // 39321. Both motors get the same value.
        const auto s = Uint16(strength * 65535.0f);
        SDL_GameControllerRumble(static_cast<SDL_GameController*>(controller_), s, s, ms);
    }
}

}  // namespace skycrowd::app
