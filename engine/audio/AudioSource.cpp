#include "engine/audio/AudioSource.h"

#include "engine/content/Fields.h"
#include "engine/content/Methods.h"
#include "engine/scene/ValidationReport.h"

namespace engine {

void AudioSource::Play() {
    AudioSystem& audio = AudioSystem::Of(world());
    audio.Stop(handle_);
    // No clip yet (a source added in code, filled in after it woke): Validate reports it in scene files.
    handle_ = clip.empty() ? 0 : audio.Play(clip, volume, loop);
}

void AudioSource::Stop() {
    // No system is made just to stop nothing (a source destroyed while the world shuts down).
    if (AudioSystem* audio = world().GetSystem<AudioSystem>()) audio->Stop(handle_);
    handle_ = 0;
}

bool AudioSource::isPlaying() const {
    const AudioSystem* audio = world().GetSystem<AudioSystem>();
    return audio && handle_ && audio->IsPlaying(handle_);
}

void AudioSource::SetVolume(float v) {
    volume = v;
    if (AudioSystem* audio = world().GetSystem<AudioSystem>()) audio->SetVolume(handle_, v);
}

void AudioSource::Reflect(Fields& f) {
    f.Field("clip", clip);
    f.Field("volume", volume);
    f.Field("loop", loop);
    f.Field("playOnAwake", playOnAwake);
}

void AudioSource::Validate(ValidationReport& r) const {
    // The clips are made at start-up, so only the shape of the values can be checked here.
    if (clip.empty()) r.Fault(*this, "clip", "is empty; the source would play nothing");
    if (!(volume >= 0.0f && volume <= 1.0f))
        r.Fault(*this, "volume", ValidationReport::Number(volume) + " is outside 0..1");
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    Stop();
}

void RegisterAudioComponents() {
    ComponentRegistry::Get().Register<AudioSource>("AudioSource");
    Methods::Register<AudioSource>("AudioSource", "Play", &AudioSource::Play);
    Methods::Register<AudioSource>("AudioSource", "Stop", &AudioSource::Stop);
}

}  // namespace engine
