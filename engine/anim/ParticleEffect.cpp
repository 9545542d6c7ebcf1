/*
 * Keeps the emission clock that the drawing side reads. Play starts it from zero, and Update moves
 * it on by the frame time until `duration`, where it wraps or stops.
 */
#include "engine/anim/ParticleEffect.h"

#include <cmath>

#include "engine/content/Fields.h"
#include "engine/scene/Drawables.h"
#include "engine/scene/World.h"

namespace engine {

void ParticleEffect::Reflect(Fields& f) {
    f.Field("playOnAwake", playOnAwake);
    f.Field("loop", loop);
    f.Field("duration", duration);
    f.Field("color", color);
    f.Field("size", size);
}

void ParticleEffect::OnEnable() {
    Drawables::Of(world()).effects.Add(this);
    if (playOnAwake) Play();
}

void ParticleEffect::OnDisable() {
    if (Drawables* d = world().GetSystem<Drawables>()) d->effects.Remove(this);
}

void ParticleEffect::Play() {
    playing_ = true;
    SetUpdateIdle(false);
    time_ = 0.0f;
    ++playCount_;
}

void ParticleEffect::Stop() {
    playing_ = false;
    SetUpdateIdle(true);
    time_ = 0.0f;
}

void ParticleEffect::Update() {
    if (!playing_) return;
    time_ += world().deltaTime();
    // The floor keeps the divisor of fmod above zero when `duration` is 0 or negative.
    const float d = std::max(duration, 1e-4f);
    if (time_ < d) return;
    // With duration 2, a time of 2.3 wraps to 0.3.
    if (loop)
        time_ = std::fmod(time_, d);
    else
        Stop();
}

}  // namespace engine
