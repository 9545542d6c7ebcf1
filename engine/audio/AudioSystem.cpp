/*
 * Keeps a list of logical sounds apart from the backend voices that make them heard. Play checks
 * the clip, asks the backend for a voice and returns a handle; later calls find the sound by that
 * handle. A loop may stay in the list with voice 0, and StartLoops gives it a voice on unmute or
 * after a backend change. Clips from a worker stay in a future until TakeLater moves them into the
 * clip map and the backend.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {

AudioSystem::AudioSystem() : backend_(std::make_unique<NullAudioBackend>()) {}

AudioSystem::~AudioSystem() {
    // After an explicit Shutdown this finds no opening, sound or device left.
    Shutdown();
}

AudioSystem& AudioSystem::Of(World& world) {
    if (AudioSystem* s = world.GetSystem<AudioSystem>()) return *s;
    return world.AddSystem<AudioSystem>();
}

void AudioSystem::AddClip(const std::string& name, AudioClip clip) {
    TakeLater();  // added before this one: this one replaces it
    // The backend silences the old clip's voices; the loops that used it end with them.
    std::erase_if(sounds_, [&](const Sound& s) {
        if (s.clip != name) return false;
        backend_->Stop(s.voice);
        return true;
    });
    auto& stored = clips_[name] = std::move(clip);
    backend_->Load(name, stored);
    warnedUnknown_.erase(name);
}

// Only one batch can be pending, so an earlier one is collected first, which may block on its
// worker.
void AudioSystem::AddClipsLater(std::vector<std::string> names, std::future<NamedClips> clips) {
    TakeLater();
    if (!clips.valid()) return;
    later_ = std::move(clips);
    laterNames_.clear();
    for (std::string& n : names) laterNames_.insert(std::move(n));
}

void AudioSystem::TakeLater() const {
    if (!later_.valid()) return;
    // The names go first and get() empties the future, so a failed batch is logged once and its
    // names then count as unknown.
    laterNames_.clear();
    NamedClips made;
    try {
        made = later_.get();
    } catch (const std::exception& e) {
        Log::Error(std::string("AudioSystem: the clips made on a worker thread failed: ") + e.what());
        return;
    }
    for (auto& [name, clip] : made) {
        auto& stored = clips_[name] = std::move(clip);
        backend_->Load(name, stored);
        warnedUnknown_.erase(name);
    }
}

const AudioClip* AudioSystem::FindClip(std::string_view name) const {
    // Only a name in the pending batch waits for the worker; other lookups return at once.
    if (laterNames_.contains(name)) TakeLater();
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : &it->second;
}

void AudioSystem::CloseDevice() {
    if (deviceOpen_) Install(std::make_unique<NullAudioBackend>(), false);
}

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
    if (backend) Install(std::move(backend), false);
}

// Voice numbers belong to the backend that issued them, so they are stopped on the old one and
// zeroed before the swap. Clips must be loaded before StartLoops plays them. A pending batch is
// not in the map yet; TakeLater loads it into the backend installed by then.
void AudioSystem::Install(std::unique_ptr<AudioBackend> backend, bool isDevice) {
    for (const Sound& s : sounds_) backend_->Stop(s.voice);
    // One-shots are short; only the loops are worth carrying over.
    std::erase_if(sounds_, [](const Sound& s) { return !s.loop; });
    for (Sound& s : sounds_) s.voice = 0;
    backend_ = std::move(backend);  // the old backend (a device) closes here
    deviceOpen_ = isDevice;
    for (const auto& [name, clip] : clips_) backend_->Load(name, clip);
    if (!muted_) StartLoops();
}

AudioSystem::Handle AudioSystem::Play(const std::string& clip, float volume, bool loop) {
    if (!HasClip(clip)) {
        if (warnedUnknown_.insert(clip).second) Log::Warning("AudioSystem: no clip named \"" + clip + "\"");
        return 0;
    }
    if (muted_ && !loop) return 0;
    // Ended one-shots are cleared out here, so the list does not grow with each sound played.
    PruneEnded();
    volume = std::clamp(volume, 0.0f, 1.0f);
    AudioBackend::Voice voice = 0;
    if (!muted_) {
        voice = backend_->Play(clip, volume, loop);
        // A one-shot without a voice is given up, but a loop is kept with voice 0 and tried again
        // by StartLoops.
        if (!voice && !loop) return 0;
    }
    const Handle h = next_++;
    sounds_.push_back({h, clip, volume, loop, voice});
    return h;
}

// Handles count from 1, so 0 matches no sound and is ignored.
void AudioSystem::Stop(Handle handle) {
    auto it =
        std::find_if(sounds_.begin(), sounds_.end(), [&](const Sound& s) { return s.handle == handle; });
    if (it == sounds_.end()) return;
    backend_->Stop(it->voice);
    sounds_.erase(it);
}

void AudioSystem::StopAll() {
    for (const Sound& s : sounds_) backend_->Stop(s.voice);
    sounds_.clear();
}

void AudioSystem::SetVolume(Handle handle, float volume) {
    if (Sound* s = Find(handle)) {
        s->volume = std::clamp(volume, 0.0f, 1.0f);
        backend_->SetVolume(s->voice, s->volume);
    }
}

bool AudioSystem::IsPlaying(Handle handle) const {
    const Sound* s = Find(handle);
    return s && (s->loop || backend_->IsAlive(s->voice));
}

void AudioSystem::SetMuted(bool muted) {
    if (muted == muted_) return;
    muted_ = muted;
    if (muted) {
        for (Sound& s : sounds_) {
            if (s.loop)
                backend_->Pause(s.voice);
            else
                backend_->Stop(s.voice);
        }
        std::erase_if(sounds_, [](const Sound& s) { return !s.loop; });
    } else {
        // A loop paused by the mute still has its voice and goes on where it was. One started
        // while muted has voice 0 and begins from its start in StartLoops.
        for (Sound& s : sounds_)
            if (s.voice) backend_->Resume(s.voice);
        StartLoops();
    }
}

void AudioSystem::Shutdown() {
    // A device still opening is closed as soon as the worker hands it over.
    if (opening_.valid()) opening_.get();
    // The voices are stopped while the backend that owns them is still installed.
    StopAll();
    if (deviceOpen_) {
        backend_ = std::make_unique<NullAudioBackend>();
        deviceOpen_ = false;
    }
}

AudioSystem::Sound* AudioSystem::Find(Handle handle) {
    for (Sound& s : sounds_)
        if (s.handle == handle) return &s;
    return nullptr;
}

const AudioSystem::Sound* AudioSystem::Find(Handle handle) const {
    for (const Sound& s : sounds_)
        if (s.handle == handle) return &s;
    return nullptr;
}

void AudioSystem::PruneEnded() {
    // Loops are exempt because one waiting with voice 0 would look ended and be lost.
    std::erase_if(sounds_, [this](const Sound& s) { return !s.loop && !backend_->IsAlive(s.voice); });
}

void AudioSystem::StartLoops() {
    for (Sound& s : sounds_)
        if (s.loop && !s.voice) s.voice = backend_->Play(s.clip, s.volume, true);
}

}  // namespace engine
