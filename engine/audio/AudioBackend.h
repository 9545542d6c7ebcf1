#pragma once
// AudioBackend: what the audio system asks of a sound output. The system keeps the logical state (which
// sounds play, mute); a backend only makes voices sound. Main thread only; nothing here throws.
//
// NullAudioBackend is the default: it plays nothing and records what it was asked, for headless runs and
// tests. The SDL2_mixer backend lives in sdl/SdlAudioBackend.cpp (engine_audio_sdl) and is installed by AudioSystem::OpenDevice.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

class AudioBackend {
  public:
    /// A sounding voice; 0 is "none".
    using Voice = int;

    virtual ~AudioBackend() = default;

    /// Makes `clip` playable under `name`, replacing (and silencing) an earlier clip of that name.
    virtual void Load(const std::string& name, const AudioClip& clip) = 0;
    /// Starts the clip at `volume` [0, 1], looping until stopped when `loop`; 0 when it cannot (unknown
    /// clip, every voice busy).
    virtual Voice Play(const std::string& name, float volume, bool loop) = 0;
    /// Ends the voice; an ended or unknown voice is ignored. The same for the calls below.
    virtual void Stop(Voice voice) = 0;
    /// Holds the voice where it is (silent) until Resume.
    virtual void Pause(Voice voice) = 0;
    virtual void Resume(Voice voice) = 0;
    virtual void SetVolume(Voice voice, float volume) = 0;
    /// Started and not yet ended (a paused voice counts).
    virtual bool IsAlive(Voice voice) const = 0;
    /// Alive and not paused.
    virtual bool IsAudible(Voice voice) const = 0;
};

/// Plays nothing. A one-shot ends at once; a loop stays alive until stopped. Keeps the last
/// `kMaxRecorded` play requests.
class NullAudioBackend : public AudioBackend {
  public:
    static constexpr std::size_t kMaxRecorded = 4096;

    struct Request {
        std::string clip;
        float volume;
        bool loop;
    };

    void Load(const std::string& name, const AudioClip& clip) override {
        loaded_[name] = clip.samples.size();
    }
    Voice Play(const std::string& name, float volume, bool loop) override;
    void Stop(Voice voice) override;
    void Pause(Voice voice) override;
    void Resume(Voice voice) override;
    void SetVolume(Voice voice, float volume) override;
    bool IsAlive(Voice voice) const override { return loops_.count(voice) != 0; }
    bool IsAudible(Voice voice) const override;

    /// Play requests that reached the backend, oldest first.
    const std::vector<Request>& played() const { return played_; }
    /// Clip names of the play requests, oldest first.
    std::vector<std::string> playedNames() const;
    /// Clip names of the loops that are sounding now (alive and not paused).
    std::vector<std::string> audibleLoops() const;
    bool HasLoaded(const std::string& name) const { return loaded_.count(name) != 0; }
    void Clear() { played_.clear(); }

  private:
    struct Loop {
        std::string clip;
        float volume;
        bool paused;
    };
    std::vector<Request> played_;
    std::map<Voice, Loop> loops_;
    std::map<std::string, std::size_t> loaded_;
    Voice next_ = 1;
};

}  // namespace engine
