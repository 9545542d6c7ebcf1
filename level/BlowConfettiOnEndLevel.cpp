/*
 * Listens for the boss's death from Start until OnDestroy, so the event holds no handler of a
 * destroyed component. Blow then starts the effects in Confetti and skips references that are
 * empty.
 */
#include "level/BlowConfettiOnEndLevel.h"

#include "engine/anim/ParticleEffect.h"
#include "engine/content/Fields.h"
#include "game/EventManager.h"

namespace skycrowd {

void BlowConfettiOnEndLevel::Reflect(engine::Fields& f) {
    f.Field("Confetti", Confetti);
}

void BlowConfettiOnEndLevel::Start() {
    EventManager::OnBossDie.Add(this, &BlowConfettiOnEndLevel::Blow);
}

void BlowConfettiOnEndLevel::OnDestroy() {
    EventManager::OnBossDie.Remove(this, &BlowConfettiOnEndLevel::Blow);
}

void BlowConfettiOnEndLevel::Blow() {
    for (auto& effect : Confetti)
        if (engine::ParticleEffect* e = effect.get()) e->Play();
}

}  // namespace skycrowd
