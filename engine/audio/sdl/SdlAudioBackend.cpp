// The sound device through SDL2 audio and SDL2_mixer: every clip becomes a Mix_Chunk (built from an
// in-memory WAV, so the mixer converts it to the device's format), every voice a mixer channel.
#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

constexpr int kChannels = 16;
constexpr int kDeviceRate = 44100;
constexpr int kChunkBytes = 1024;

// One world at a time owns the device (the mixer's channels are process-wide).
std::atomic<bool> g_deviceTaken{false};

void PutLE(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// A 16-bit mono PCM WAV file in memory.
std::vector<std::uint8_t> ToWav(const AudioClip& clip) {
    const std::uint32_t dataBytes = std::uint32_t(clip.samples.size() * 2);
    std::vector<std::uint8_t> w;
    w.reserve(44 + dataBytes);
    const auto tag = [&](const char* t) { w.insert(w.end(), t, t + 4); };
    tag("RIFF");
    PutLE(w, 36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    PutLE(w, 16, 4);
    PutLE(w, 1, 2);  // PCM
    PutLE(w, 1, 2);  // mono
    PutLE(w, std::uint32_t(clip.sampleRate), 4);
    PutLE(w, std::uint32_t(clip.sampleRate) * 2, 4);
    PutLE(w, 2, 2);
    PutLE(w, 16, 2);
    tag("data");
    PutLE(w, dataBytes, 4);
    for (float s : clip.samples) {
        const auto v = std::int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        PutLE(w, std::uint16_t(v), 2);
    }
    return w;
}

// ALSA's library writes every step of a failed device lookup to stderr (a dozen "ALSA lib ..." lines on a
// machine without a sound card) whatever SDL makes of it; what failed reaches us through SDL's own error,
// so its printer is replaced by one that prints nothing. It is the library SDL opens, looked up the same way.
void PrintNothing(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaLib() {
    static std::once_flag once;
    std::call_once(once, [] {
        void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
        if (!alsa) return;
        using Printer = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetPrinter = int (*)(Printer);
        if (auto set = reinterpret_cast<SetPrinter>(dlsym(alsa, "snd_lib_error_set_handler")))
            set(&PrintNothing);
        // Kept open: the printer set lives in the library.
    });
}

int MixVolume(float volume) {
    return int(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

class SdlAudioBackend : public AudioBackend {
  public:
    ~SdlAudioBackend() override { Close(); }

    // Quiet on failure: a machine without sound is not an error. Logs nothing itself (it may run on a
    // worker thread); `why` says what failed.
    bool Open(std::string& why) {
        if (g_deviceTaken.exchange(true)) return false;
        SilenceAlsaLib();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            why = std::string("Audio: no sound device (") + SDL_GetError() + "); the game plays silent";
            g_deviceTaken = false;
            return false;
        }
        if (Mix_OpenAudio(kDeviceRate, AUDIO_S16SYS, 2, kChunkBytes) != 0) {
            why = std::string("Audio: no sound output (") + Mix_GetError() + "); the game plays silent";
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            g_deviceTaken = false;
            return false;
        }
        Mix_AllocateChannels(kChannels);
        voiceOf_.assign(kChannels, 0);
        open_ = true;
        return true;
    }

    void Load(const std::string& name, const AudioClip& clip) override {
        Free(name);
        if (clip.Empty() || clip.sampleRate <= 0) return;
        const std::vector<std::uint8_t> wav = ToWav(clip);
        Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), int(wav.size())), 1);
        if (chunk) chunks_[name] = chunk;
    }

    Voice Play(const std::string& name, float volume, bool loop) override {
        auto it = chunks_.find(name);
        if (it == chunks_.end()) return 0;
        // The channel's volume is set before it starts, so no block is mixed at the old one.
        int ch = 0;
        while (ch < kChannels && Mix_Playing(ch)) ++ch;
        if (ch == kChannels) return 0;
        Mix_Volume(ch, MixVolume(volume));
        if (Mix_PlayChannel(ch, it->second, loop ? -1 : 0) < 0) return 0;
        const Voice v = nextVoice_++;
        voiceOf_[std::size_t(ch)] = v;
        return v;
    }

    void Stop(Voice voice) override {
        if (int ch = Channel(voice); ch >= 0) Mix_HaltChannel(ch);
    }
    void Pause(Voice voice) override {
        if (int ch = Channel(voice); ch >= 0) Mix_Pause(ch);
    }
    void Resume(Voice voice) override {
        if (int ch = Channel(voice); ch >= 0) Mix_Resume(ch);
    }
    void SetVolume(Voice voice, float volume) override {
        if (int ch = Channel(voice); ch >= 0) Mix_Volume(ch, MixVolume(volume));
    }
    bool IsAlive(Voice voice) const override { return Channel(voice) >= 0; }
    bool IsAudible(Voice voice) const override {
        const int ch = Channel(voice);
        return ch >= 0 && !Mix_Paused(ch);
    }

  private:
    // The channel still playing `voice`; -1 once it ended (its channel may carry another voice by now).
    int Channel(Voice voice) const {
        if (!open_ || voice <= 0) return -1;
        for (int ch = 0; ch < kChannels; ++ch)
            if (voiceOf_[std::size_t(ch)] == voice) return Mix_Playing(ch) ? ch : -1;
        return -1;
    }

    void Free(const std::string& name) {
        auto it = chunks_.find(name);
        if (it == chunks_.end()) return;
        Mix_FreeChunk(it->second);  // halts the channels playing it
        chunks_.erase(it);
    }

    void Close() {
        if (!open_) return;
        Mix_HaltChannel(-1);
        for (auto& [name, chunk] : chunks_) Mix_FreeChunk(chunk);
        chunks_.clear();
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        open_ = false;
        g_deviceTaken = false;
    }

    std::map<std::string, Mix_Chunk*> chunks_;
    std::vector<Voice> voiceOf_;
    Voice nextVoice_ = 1;
    bool open_ = false;
};

}  // namespace

bool AudioSystem::OpenDevice() {
    if (soundless_) return false;
    if (opening_.valid()) opening_.wait();
    if (FinishOpeningDevice() || deviceOpen_) return true;
    auto device = std::make_unique<SdlAudioBackend>();
    std::string why;
    if (!device->Open(why)) {
        if (!why.empty()) Log::Info(why);
        return false;
    }
    Install(std::move(device), true);
    return true;
}

void AudioSystem::OpenDeviceInBackground() {
    if (soundless_ || deviceOpen_ || opening_.valid()) return;
    opening_ = std::async(std::launch::async, [] {
        Opening result;
        auto device = std::make_unique<SdlAudioBackend>();
        if (device->Open(result.why)) result.device = std::move(device);
        // SDL keeps per-thread state (its error message) that only its own threads free on exit.
        SDL_TLSCleanup();
        return result;
    });
}

bool AudioSystem::FinishOpeningDevice() {
    if (!opening_.valid() || opening_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return deviceOpen_;
    Opening result = opening_.get();
    if (!result.why.empty()) Log::Info(result.why);
    if (result.device && !deviceOpen_) Install(std::move(result.device), true);
    return deviceOpen_;
}

}  // namespace engine
