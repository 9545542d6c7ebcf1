#pragma once
// AudioSystem: the sounds of one World. Holds the clips by name, the sounds playing, the global mute and
// the output backend.
//
// - The backend is NullAudioBackend (plays nothing, records requests) until the app calls OpenDevice.
//   Headless runs never call it, so they play nothing and report nothing.
// - SetMuted takes effect inside the call: one-shots playing are stopped, loops (music) are paused and
//   resume where they were on unmute. While muted, one-shots are dropped and a loop started is only
//   remembered; it starts sounding on unmute.
// - Playing an unknown clip plays nothing and warns once per name.
// Main thread only; nothing here throws.
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/scene/World.h"

namespace engine {

class AudioSystem : public WorldSystem {
  public:
    /// A sound started by Play; 0 is "nothing played".
    using Handle = std::uint32_t;

    AudioSystem();
    ~AudioSystem() override;

    /// The world's audio system, made on first use (with the null backend).
    static AudioSystem& Of(World& world);

    // Clips.
    /// Adds or replaces a clip; a replaced clip's sounds stop.
    void AddClip(const std::string& name, AudioClip clip);
    /// Clips made on a worker thread (synthesising a game's sounds takes tens of milliseconds): their
    /// names count as held at once, and the first use of any of them waits for the worker and adds them
    /// all, in the order made.
    using NamedClips = std::vector<std::pair<std::string, AudioClip>>;
    void AddClipsLater(std::vector<std::string> names, std::future<NamedClips> clips);
    /// A world that will never sound (a headless run): its clips need only their names, so makers of
    /// clips may skip the making (see soundless()); OpenDevice then opens nothing. Set before the clips
    /// are added.
    void SetSoundless(bool soundless) { soundless_ = soundless; }
    bool soundless() const { return soundless_; }
    /// Null when there is none of that name.
    const AudioClip* FindClip(std::string_view name) const;
    bool HasClip(std::string_view name) const { return FindClip(name) != nullptr; }

    // Output.
    /// Opens the sound device (SDL2_mixer) and moves every clip and loop to it. False, quietly, when
    /// there is no device (no audio driver, no output, SDL_AUDIODRIVER naming a missing driver); the
    /// null backend then stays. One world at a time holds the device. The three device calls below are
    /// defined in sdl/SdlAudioBackend.cpp: link engine_audio_sdl to use them.
    bool OpenDevice();
    /// Starts opening the sound device on a worker thread (driver probing can take a tenth of a second);
    /// FinishOpeningDevice moves the clips and loops to it once it is open. Until then the null backend
    /// plays: a one-shot asked for meanwhile is not heard, a loop carries over.
    void OpenDeviceInBackground();
    /// Call once a frame after OpenDeviceInBackground; installs the device when the worker has opened it.
    /// True when the device is open.
    bool FinishOpeningDevice();
    /// True from OpenDeviceInBackground until FinishOpeningDevice has taken the worker's result.
    bool openingDevice() const { return opening_.valid(); }
    /// Back to the null backend; the loops carry over.
    void CloseDevice();
    bool deviceOpen() const { return deviceOpen_; }
    /// Installs another backend (tests); clips are loaded into it and playing loops restarted on it.
    void SetBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& backend() { return *backend_; }
    /// The null backend while it is the one installed, else null.
    NullAudioBackend* nullBackend() { return dynamic_cast<NullAudioBackend*>(backend_.get()); }

    // Playing.
    /// Starts a clip; `volume` in [0, 1]. A loop plays until stopped. 0 when nothing was started (unknown
    /// clip, a one-shot while muted, no free voice).
    Handle Play(const std::string& clip, float volume = 1.0f, bool loop = false);
    void Stop(Handle handle);
    void StopAll();
    void SetVolume(Handle handle, float volume);
    /// A loop counts from Play until Stop, muted or not; a one-shot while the backend plays it.
    bool IsPlaying(Handle handle) const;

    // Mute.
    void SetMuted(bool muted);
    bool muted() const { return muted_; }

    /// Stops everything and closes the device.
    void Shutdown() override;

  private:
    struct Sound {
        Handle handle;
        std::string clip;
        float volume;
        bool loop;
        AudioBackend::Voice voice;  // 0 while a loop waits for unmute
    };
    Sound* Find(Handle handle);
    const Sound* Find(Handle handle) const;
    void PruneEnded();
    void StartLoops();
    void Install(std::unique_ptr<AudioBackend> backend, bool isDevice);
    // Waits for the clips made later and adds them. Const: to a reader they were there all along.
    void TakeLater() const;

    struct Opening {
        std::unique_ptr<AudioBackend> device;  // null when it could not open
        std::string why;                       // what failed, logged on the main thread
    };
    std::future<Opening> opening_;
    mutable std::map<std::string, AudioClip, std::less<>> clips_;
    mutable std::future<NamedClips> later_;
    mutable std::set<std::string, std::less<>> laterNames_;
    std::vector<Sound> sounds_;
    std::unique_ptr<AudioBackend> backend_;
    mutable std::set<std::string, std::less<>> warnedUnknown_;
    Handle next_ = 1;
    bool muted_ = false;
    bool deviceOpen_ = false;
    bool soundless_ = false;
};

}  // namespace engine
