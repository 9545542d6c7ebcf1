/*
 * Queues initialisation callbacks and runs them from Step, so completion comes in a later call
 * than the request. Initialize fills the queue and raises a flag; Step lowers it, marks the
 * service initialised once and drains the queue.
 */
#include "engine/platform/Social.h"

#include "engine/core/Trace.h"
#include "engine/platform/Platform.h"

namespace engine {

SocialService::~SocialService() {
    if (Platform::Get().social() == this) Platform::Get().SetSocial(nullptr);
}

SocialService& SocialService::Install(World& world) {
    SocialService& social = world.AddSystem<SocialService>();
    world.AddPhase(Phase::Input, &social);
    return social;
}

void SocialService::Initialize(std::function<void()> onComplete) {
    requested_ = true;
    pending_.push_back(std::move(onComplete));
}

void SocialService::ActivateApp() {
    ++activations_;
    Trace::Emit("SocialActivateApp", activations_);
}

void SocialService::Step(float) {
    if (!requested_) return;
    // Lowered before the callbacks run, so an Initialize made inside one raises it again and is
    // not lost.
    requested_ = false;
    if (!initialized_) {
        initialized_ = true;
        Trace::Emit("SocialInit");
    }
    // Taken out first: a callback may ask again, and that request belongs to the next frame.
    std::vector<std::function<void()>> callbacks;
    callbacks.swap(pending_);
    for (auto& callback : callbacks)
        if (callback) callback();
}

}  // namespace engine
