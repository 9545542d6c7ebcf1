#pragma once
// SocialService: the social back end of the headless and window builds. Initialisation completes on a
// later frame, as a real SDK's would, so callers cannot come to rely on it finishing inside the call.
//
// Install it as a world system in the Input phase (Install does both), then register it with Platform.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/scene/World.h"

namespace engine {

class SocialService : public WorldSystem {
  public:
    SocialService() = default;
    /// Unregisters itself from Platform.
    ~SocialService() override;

    /// Adds a SocialService to `world` (which owns it) and to the world's Input phase.
    static SocialService& Install(World& world);

    /// True once an initialisation has completed.
    bool IsInitialized() const { return initialized_; }
    /// Starts initialising. `onComplete` (may be empty) runs in the first Step after this call, after
    /// IsInitialized() has turned true, and emits trace "SocialInit" the first time. Calls made while
    /// one is pending, or after it has completed, also get their callback in the next Step.
    void Initialize(std::function<void()> onComplete);

    /// Reports that the app came to the foreground: counts it and emits trace "SocialActivateApp" with the
    /// count so far as arg. Works before initialisation too.
    void ActivateApp();
    std::uint64_t activationCount() const { return activations_; }

    /// Completes pending initialisations. A callback that calls Initialize again is served next Step.
    void Step(float dt) override;

  private:
    std::vector<std::function<void()>> pending_;
    bool requested_ = false;
    bool initialized_ = false;
    std::uint64_t activations_ = 0;
};

}  // namespace engine
