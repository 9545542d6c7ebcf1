#pragma once
// AudioSource: plays one clip of the world's AudioSystem from a scene object. One voice at a time:
// Play restarts the clip. Scene bindings can call "Play" and "Stop" (a button's click playing a tap).
//
// With `playOnAwake` the clip starts whenever the source becomes enabled on an active object; it stops
// when the source is disabled or destroyed (a looping music source ends with its scene).
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/scene/Component.h"

namespace engine {

class AudioSource : public Component {
  public:
    ENGINE_COMPONENT(AudioSource)

    /// Scene: the clip's name in the AudioSystem.
    std::string clip;
    /// Scene: [Limit: 0..1].
    float volume = 1.0f;
    /// Scene: repeat until stopped.
    bool loop = false;
    /// Scene: start on enable.
    bool playOnAwake = true;

    void Play();
    void Stop();
    /// A loop from Play until Stop (muted or not); a one-shot while it sounds.
    bool isPlaying() const;
    /// Changes the playing voice too.
    void SetVolume(float v);

    void Reflect(Fields& fields) override;
    void Validate(ValidationReport& report) const override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    AudioSystem::Handle handle_ = 0;
};

/// Registers AudioSource and its scene-callable operations.
void RegisterAudioComponents();

}  // namespace engine
