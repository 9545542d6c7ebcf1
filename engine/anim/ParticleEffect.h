#pragma once
// ParticleEffect: a particle burst or stream as headless state. No particles are simulated; the effect
// keeps its emission time and play count, which the window renderer turns into particles.
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"

namespace engine {

class ParticleEffect : public Component {
  public:
    ENGINE_COMPONENT(ParticleEffect)
    ParticleEffect() { SetUpdateIdle(true); }  // every figure carries a few, mostly not playing

    /// Scene: play whenever the effect becomes enabled on an active object (OnEnable).
    bool playOnAwake = false;
    /// Scene: emit again and again; otherwise stop after `duration`.
    bool loop = false;
    /// Scene: seconds of one emission cycle, > 0.
    float duration = 1.0f;
    /// Scene: particle colour and size (figure units), for drawing.
    Color color{1, 1, 1, 1};
    float size = 0.2f;

    void Reflect(Fields& fields) override;
    /// Listed in the world's Drawables while enabled on an active object.
    void OnEnable() override;
    void OnDisable() override;
    /// Advances the emission time by the frame time while playing.
    void Update() override;

    /// Starts emitting from time 0, also when already playing (a new burst); counts one play.
    void Play();
    /// Stops emitting; time() reads 0 afterwards.
    void Stop();

    bool isPlaying() const { return playing_; }
    /// Seconds since Play, within the current cycle for a looping effect (0..duration).
    float time() const { return time_; }
    /// Number of Play calls (including those of playOnAwake) since creation.
    int playCount() const { return playCount_; }

  private:
    float time_ = 0.0f;
    int playCount_ = 0;
    bool playing_ = false;
};

}  // namespace engine
