/*
 * Imitates a sound output with bookkeeping alone: Play logs the request and hands out a voice
 * number, and only loops get an entry in loops_. The other calls look the voice up there, so
 * one-shot, ended and unknown voices fall through without effect.
 */
#include "engine/audio/AudioBackend.h"

namespace engine {

AudioBackend::Voice NullAudioBackend::Play(const std::string& name, float volume, bool loop) {
    // An unknown clip returns before the log, so played_ holds only requests for loaded clips.
    if (!loaded_.count(name)) return 0;
    // A long headless run would otherwise grow the record without bound.
    if (played_.size() >= kMaxRecorded) played_.erase(played_.begin(), played_.begin() + kMaxRecorded / 2);
    played_.push_back({name, volume, loop});
    const Voice v = next_++;
    // A one-shot gets a nonzero voice but no entry, which makes it accepted yet already ended.
    if (loop) loops_[v] = {name, volume, false};
    return v;
}

void NullAudioBackend::Stop(Voice voice) {
    loops_.erase(voice);
}

void NullAudioBackend::Pause(Voice voice) {
    if (auto it = loops_.find(voice); it != loops_.end()) it->second.paused = true;
}

void NullAudioBackend::Resume(Voice voice) {
    if (auto it = loops_.find(voice); it != loops_.end()) it->second.paused = false;
}

void NullAudioBackend::SetVolume(Voice voice, float volume) {
    if (auto it = loops_.find(voice); it != loops_.end()) it->second.volume = volume;
}

bool NullAudioBackend::IsAudible(Voice voice) const {
    auto it = loops_.find(voice);
    return it != loops_.end() && !it->second.paused && it->second.volume > 0.0f;
}

std::vector<std::string> NullAudioBackend::playedNames() const {
    std::vector<std::string> out;
    out.reserve(played_.size());
    for (const Request& r : played_) out.push_back(r.clip);
    return out;
}

std::vector<std::string> NullAudioBackend::audibleLoops() const {
    std::vector<std::string> out;
    // The map is ordered by voice number, so the names come out in starting order.
    for (const auto& [v, l] : loops_)
        if (!l.paused && l.volume > 0.0f) out.push_back(l.clip);
    return out;
}

}  // namespace engine
