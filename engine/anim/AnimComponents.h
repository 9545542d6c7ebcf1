#pragma once
// Registration of the anim folder's components (Animator, Animation, ParticleEffect, Trail, Renderer)
// and of their operations callable by name (ParticleEffect Play/Stop, Animation Play/Stop, Trail Clear).
// Call once at start-up, before scenes load; calling again is harmless.

namespace engine {

void RegisterAnimComponents();

}  // namespace engine
