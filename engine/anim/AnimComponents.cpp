/*
 * Ties the anim component classes, and a few of their member functions, to text names in the
 * engine's registries.
 */
#include "engine/anim/AnimComponents.h"

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/anim/Renderer.h"
#include "engine/anim/SkyLook.h"
#include "engine/anim/Trail.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/Methods.h"

namespace engine {
void RegisterAnimComponents() {
    ComponentRegistry& r = ComponentRegistry::Get();
    r.Register<Animator>("Animator");
    r.Register<Animation>("Animation");
    r.Register<ParticleEffect>("ParticleEffect");
    r.Register<Trail>("Trail");
    r.Register<Renderer>("Renderer");
    r.Register<SkyLook>("SkyLook");

    // The first string repeats the component name registered above, so a rename has to change
    // both.
    Methods::Register<ParticleEffect>("ParticleEffect", "Play", &ParticleEffect::Play);
    Methods::Register<ParticleEffect>("ParticleEffect", "Stop", &ParticleEffect::Stop);
    // Play takes no argument and restarts the component's own `clip`; PlayClip, which needs a clip
    // name, gets no entry here.
    Methods::Register<Animation>("Animation", "Play", &Animation::Play);
    Methods::Register<Animation>("Animation", "Stop", &Animation::Stop);
    Methods::Register<Trail>("Trail", "Clear", &Trail::Clear);
}

}  // namespace engine
