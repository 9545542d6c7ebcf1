/*
 * Gathers haptic requests into one static power sum that a GameC::OnUpdate handler spends as
 * single impacts. Requests only add to the sum, so nothing plays until Init has subscribed that
 * handler.
 */
#include "services/TapticController.h"

#include "engine/platform/Haptics.h"
#include "engine/platform/Platform.h"
#include "engine/scene/World.h"
#include "game/GameC.h"

namespace skycrowd {

float TapticController::coldown = 0.5f;
float TapticController::timer = 0.0f;
float TapticController::tapticPower = 0.0f;

namespace {
// The instance holding the Reset handler, kept so ResetForTests detaches from that one.
engine::Ref<GameC> g_subscribedTo;

void Play(engine::HapticImpact impact) {
    if (engine::HapticsDevice* d = engine::Platform::Get().haptics()) d->Play(impact);
}
}  // namespace

void TapticController::Init() {
    // Removing first keeps a repeated Init from advancing the timer twice a frame.
    GameC::OnUpdate.Remove(&TapticController::Update);
    GameC::OnUpdate.Add(&TapticController::Update);
    if (GameC* g = GameC::Instance()) {
        g->OnLevelStart.Remove(&TapticController::Reset);
        g->OnLevelStart.Add(&TapticController::Reset);
        g_subscribedTo = g;
    }
}

void TapticController::ResetForTests() {
    GameC::OnUpdate.Remove(&TapticController::Update);
    if (GameC* g = g_subscribedTo.get()) g->OnLevelStart.Remove(&TapticController::Reset);
    g_subscribedTo.reset();
    timer = 0;
    tapticPower = 0;
}

void TapticController::AddTaptic(TapticPower taptic) { AddTaptic(float(int(taptic))); }

void TapticController::AddTaptic(float power) { tapticPower += power; }

void TapticController::Update() {
    if (tapticPower > 0) timer += engine::Time::deltaTime();
    if (!(timer > coldown)) return;
    // Strict bounds: a lone Medium (4) plays Light, a lone Heavy (5) Medium, two Lights (6) Heavy.
    if (tapticPower > 5) {
        tapticPower = 0;
        Play(engine::HapticImpact::Heavy);
    } else if (tapticPower > 4) {
        tapticPower = 0;
        Play(engine::HapticImpact::Medium);
    } else if (tapticPower > 3) {
        tapticPower = 0;
        Play(engine::HapticImpact::Light);
    } else {
        // The timer stays past the cooldown, so the next sufficient request plays without a new
        // wait.
        return;
    }
    timer = 0;
}

// Restarts the wait but keeps pending power.
void TapticController::Reset(int) { timer = 0; }

}  // namespace skycrowd
