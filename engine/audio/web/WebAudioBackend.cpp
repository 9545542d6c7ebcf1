// The sound device in the browser: Web Audio. Every clip becomes an AudioBuffer, every voice an
// AudioBufferSourceNode through its own GainNode. The browser keeps a page silent until the player
// touches it: the AudioContext is made at once but runs only from the first pointerdown, touchend or key
// (the listeners resume it, inside the gesture, as browsers require). Until then a one-shot asked for is
// not played (it would sound late, with every other one at the first touch) and a loop waits to start
// with the context; from the touch on, sounds start with the context's resuming (the sound of the very
// tap that woke it included). A hidden page is suspended, and resumed when it shows again.
//
// This file stands in for sdl/SdlAudioBackend.cpp in the browser build: it defines AudioSystem's device
// calls. There are no threads in the page, so opening "in the background" opens at once.
#include <emscripten.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// clang-format off
// skycrowdHost.audio: {ctx, buffers: {name: AudioBuffer}, voices: Map(id -> voice), next}.
EM_JS(int, skycrowd_audio_open, (), {
    var h = globalThis.skycrowdHost || (globalThis.skycrowdHost = {});
    if (h.audio) return 1;
    var Ctx = globalThis.AudioContext || globalThis.webkitAudioContext;
    if (!Ctx) return 0;
    var ctx;
    try { ctx = new Ctx(); } catch (e) { return 0; }
    var a = h.audio = {ctx: ctx, buffers: {}, voices: new Map(), next: 1, wanted: false};
    // A voice that is over lets its gain node go too, however it ended.
    a.drop = function(id, v) { v.gain.disconnect(); a.voices.delete(id); };
    a.startVoice = function(id, v) {
        var src = ctx.createBufferSource();
        src.buffer = v.buffer;
        src.loop = v.loop;
        src.connect(v.gain);
        src.onended = function() { if (v.src === src && !v.paused) a.drop(id, v); };
        v.src = src;
        v.startedAt = ctx.currentTime;
        src.start(0, v.offset);
    };
    // Resumed inside the gesture's own handler: a resume from anywhere else is refused.
    var gesture = function() {
        a.wanted = true;
        if (ctx.state !== "running" && document.visibilityState !== "hidden") ctx.resume().catch(function() {});
    };
    ["pointerdown", "touchend", "mousedown", "keydown"].forEach(function(type) {
        window.addEventListener(type, gesture, {capture: true, passive: true});
    });
    document.addEventListener("visibilitychange", function() {
        if (document.visibilityState === "hidden") ctx.suspend().catch(function() {});
        else if (a.wanted) ctx.resume().catch(function() {});
    });
    return 1;
});

EM_JS(void, skycrowd_audio_load, (const char* name, const float* samples, int count, int rate), {
    var a = globalThis.skycrowdHost.audio;
    var key = UTF8ToString(name);
    if (count <= 0 || rate <= 0) { delete a.buffers[key]; return; }
    var buffer;
    try {
        buffer = a.ctx.createBuffer(1, count, rate);
    } catch (e) {
        delete a.buffers[key];  // a rate the browser cannot take: the clip stays silent
        return;
    }
    buffer.getChannelData(0).set(HEAPF32.subarray(samples >> 2, (samples >> 2) + count));
    a.voices.forEach(function(v, id) {
        if (v.name === key) { try { v.src.stop(); } catch (e) {} a.drop(id, v); }
    });
    a.buffers[key] = buffer;
});

EM_JS(int, skycrowd_audio_play, (const char* name, float volume, int loop, int maxVoices), {
    var a = globalThis.skycrowdHost.audio;
    var key = UTF8ToString(name);
    var buffer = a.buffers[key];
    if (!buffer) return 0;
    // Before the first touch a one-shot would sound late, with every other one; after it the context is
    // resuming (asynchronously): the sound starts with it.
    if (!loop && a.ctx.state !== "running" && !(a.wanted && document.visibilityState !== "hidden")) return 0;
    if (a.voices.size >= maxVoices) return 0;
    var id = a.next++;
    var v = {name: key, buffer: buffer, loop: !!loop, gain: a.ctx.createGain(), src: null, offset: 0, startedAt: 0,
             paused: false};
    v.gain.gain.value = volume;
    v.gain.connect(a.ctx.destination);
    a.voices.set(id, v);
    a.startVoice(id, v);
    return id;
});

EM_JS(void, skycrowd_audio_voice, (int id, int op, float volume), {
    var a = globalThis.skycrowdHost.audio;
    var v = a.voices.get(id);
    if (!v) return;
    if (op === 0) {  // stop
        v.paused = true;
        try { v.src.stop(); } catch (e) {}
        a.drop(id, v);
    } else if (op === 1) {  // pause: where it was is kept, the node is let go
        if (v.paused) return;
        var played = v.offset + (a.ctx.currentTime - v.startedAt);
        var d = v.buffer.duration;
        if (!v.loop && played >= d) { a.drop(id, v); return; }
        v.offset = v.loop ? played % d : played;
        v.paused = true;
        try { v.src.stop(); } catch (e) {}
    } else if (op === 2) {  // resume
        if (!v.paused) return;
        v.paused = false;
        a.startVoice(id, v);
    } else if (op === 3) {
        v.gain.gain.value = volume;
    }
});

// 0 ended, 1 alive and paused, 2 alive and sounding.
EM_JS(int, skycrowd_audio_voice_state, (int id), {
    var v = globalThis.skycrowdHost.audio.voices.get(id);
    return !v ? 0 : v.paused ? 1 : 2;
});

EM_JS(void, skycrowd_audio_close, (), {
    var h = globalThis.skycrowdHost;
    if (!h || !h.audio) return;
    h.audio.voices.forEach(function(v) { try { v.src.stop(); } catch (e) {} });
    h.audio.voices.clear();
    h.audio.buffers = {};
});
// clang-format on

class WebAudioBackend : public AudioBackend {
  public:
    static constexpr int kVoices = 32;

    ~WebAudioBackend() override { skycrowd_audio_close(); }

    void Load(const std::string& name, const AudioClip& clip) override {
        skycrowd_audio_load(name.c_str(), clip.samples.data(), int(clip.samples.size()), clip.sampleRate);
    }
    Voice Play(const std::string& name, float volume, bool loop) override {
        return skycrowd_audio_play(name.c_str(), std::clamp(volume, 0.0f, 1.0f), loop ? 1 : 0, kVoices);
    }
    void Stop(Voice voice) override { skycrowd_audio_voice(voice, 0, 0.0f); }
    void Pause(Voice voice) override { skycrowd_audio_voice(voice, 1, 0.0f); }
    void Resume(Voice voice) override { skycrowd_audio_voice(voice, 2, 0.0f); }
    void SetVolume(Voice voice, float volume) override {
        skycrowd_audio_voice(voice, 3, std::clamp(volume, 0.0f, 1.0f));
    }
    bool IsAlive(Voice voice) const override { return voice > 0 && skycrowd_audio_voice_state(voice) != 0; }
    bool IsAudible(Voice voice) const override { return voice > 0 && skycrowd_audio_voice_state(voice) == 2; }
};

}  // namespace

bool AudioSystem::OpenDevice() {
    if (soundless_) return false;
    if (deviceOpen_) return true;
    if (!skycrowd_audio_open()) {
        Log::Info("Audio: the browser has no Web Audio; the game plays silent");
        return false;
    }
    Install(std::make_unique<WebAudioBackend>(), true);
    return true;
}

void AudioSystem::OpenDeviceInBackground() {
    OpenDevice();
}

bool AudioSystem::FinishOpeningDevice() {
    return deviceOpen_;
}

}  // namespace engine
