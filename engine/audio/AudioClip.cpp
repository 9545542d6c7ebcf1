/*
 * Generates and edits mono sample buffers. Tone and Sweep share Oscillate, which multiplies a
 * waveform by the envelope gain sample by sample, while Noise feeds the same envelope from a
 * random generator. Chord, Sequence and MixInto combine finished clips by adding or appending
 * samples, and Normalize and Fit adjust the level or length afterwards.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

// Rounds instead of truncating: 0.08f is slightly below 0.08, so at 44100 Hz truncation would give
// 3527 samples, not 3528. A non-positive length or rate gives 0.
std::size_t SampleCount(float seconds, int rate) {
    return seconds > 0.0f && rate > 0 ? std::size_t(std::lround(double(seconds) * rate)) : 0;
}

// One period of the wave at phase p in [0, 1).
float WaveAt(Wave wave, float p) {
    switch (wave) {
        case Wave::Sine:
            return std::sin(kTwoPi * p);
        case Wave::Square:
            return p < 0.5f ? 1.0f : -1.0f;
        case Wave::Triangle:
            // Rises from -1 at p = 0 to 1 at p = 0.5, then falls back towards -1.
            return p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
        case Wave::Saw:
            return 2.0f * p - 1.0f;
    }
    return 0.0f;
}

// Phase accumulation keeps a glide free of clicks (a frequency change never jumps the phase).
AudioClip Oscillate(float fromHz, float toHz, float seconds, float volume, Wave wave, const Envelope& env,
                    int rate) {
    AudioClip clip;
    clip.sampleRate = rate;
    const std::size_t n = SampleCount(seconds, rate);
    clip.samples.resize(n);
    // Both ends must be positive because the glide uses the logarithm of their ratio; otherwise
    // fromHz is held throughout.
    const bool glide = fromHz > 0.0f && toHz > 0.0f && fromHz != toHz;
    const double ratio = glide ? std::log(double(toHz) / double(fromHz)) : 0.0;
    double phase = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const float t = float(i) / float(rate);
        // Equal times give equal frequency ratios: a sweep from 220 to 880 Hz passes 440 Hz
        // halfway, not 550.
        const double hz = glide ? fromHz * std::exp(ratio * (double(i) / double(n))) : double(fromHz);
        clip.samples[i] = volume * env.At(t, seconds) * WaveAt(wave, float(phase));
        phase += hz / rate;
        // Keeps the phase in the [0, 1) range WaveAt expects and preserves precision in the cast
        // to float over long clips.
        phase -= std::floor(phase);
    }
    return clip;
}

}  // namespace

float AudioClip::Peak() const {
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    return peak;
}

float AudioClip::Rms() const {
    if (samples.empty()) return 0.0f;
    double sum = 0.0;
    for (float s : samples) sum += double(s) * s;
    return float(std::sqrt(sum / double(samples.size())));
}

// Picks the attack, decay or sustain level first, then scales it by the release, so the fade also
// works when it overlaps the attack or decay. With length 1 and release 0.02, t = 0.99 halves the
// level.
float Envelope::At(float t, float length) const {
    if (t < 0.0f || t >= length) return 0.0f;
    float g = 1.0f;
    if (attack > 0.0f && t < attack) {
        g = t / attack;
    } else if (decay > 0.0f) {
        // Time counts from the end of the attack, where the gain is 1; one decay constant later,
        // with sustain 0, it is about 0.37.
        g = sustain + (1.0f - sustain) * std::exp(-(t - attack) / decay);
    } else {
        g = sustain;
    }
    const float left = length - t;
    if (release > 0.0f && left < release) g *= left / release;
    return std::clamp(g, 0.0f, 1.0f);
}

namespace Synth {

float NoteHz(float midiNote) {
    // Twelve semitones double the frequency: note 81 gives 880 Hz.
    return 440.0f * std::pow(2.0f, (midiNote - 69.0f) / 12.0f);
}

AudioClip Silence(float seconds, int sampleRate) {
    AudioClip clip;
    clip.sampleRate = sampleRate;
    clip.samples.assign(SampleCount(seconds, sampleRate), 0.0f);
    return clip;
}

AudioClip Tone(float hz, float seconds, float volume, Wave wave, Envelope env, int sampleRate) {
    return Oscillate(hz, hz, seconds, volume, wave, env, sampleRate);
}

AudioClip Sweep(float fromHz, float toHz, float seconds, float volume, Wave wave, Envelope env,
                int sampleRate) {
    return Oscillate(fromHz, toHz, seconds, volume, wave, env, sampleRate);
}

AudioClip Noise(float seconds, float volume, Envelope env, std::uint32_t seed, int sampleRate) {
    AudioClip clip;
    clip.sampleRate = sampleRate;
    const std::size_t n = SampleCount(seconds, sampleRate);
    clip.samples.resize(n);
    // xorshift32: its own generator, so sound making never moves the game's seeded random sequence.
    std::uint32_t x = seed ? seed : 1u;
    for (std::size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Maps the 32-bit value to -1..1. The state never becomes 0, where xorshift would stick,
        // because a zero seed is replaced by 1 and the steps keep a nonzero state nonzero.
        const float white = float(x) / 2147483647.5f - 1.0f;
        clip.samples[i] = volume * env.At(float(i) / float(sampleRate), seconds) * white;
    }
    return clip;
}

AudioClip Chord(std::initializer_list<float> hz, float seconds, float volume, Wave wave, Envelope env,
                int sampleRate) {
    AudioClip clip = Silence(seconds, sampleRate);
    if (hz.size() == 0) return clip;
    const float each = volume / float(hz.size());
    for (float f : hz) MixInto(clip, Tone(f, seconds, each, wave, env, sampleRate), 0.0f);
    return clip;
}

AudioClip Sequence(std::initializer_list<const AudioClip*> clips) {
    AudioClip out;
    bool first = true;
    for (const AudioClip* c : clips) {
        // Null entries are skipped and do not count as the first clip, so they never set the rate.
        if (!c) continue;
        if (first) out.sampleRate = c->sampleRate;
        first = false;
        out.samples.insert(out.samples.end(), c->samples.begin(), c->samples.end());
    }
    return out;
}

// The offset is measured at dst's rate and src is not resampled, so both clips need the same rate.
// Mixing 0.5 s at 0.8 s into a 1 s clip grows it to 1.3 s. Sums are not clamped and can exceed 1
// until Normalize scales them.
void MixInto(AudioClip& dst, const AudioClip& src, float atSeconds, float gain) {
    const std::size_t start = SampleCount(std::max(0.0f, atSeconds), dst.sampleRate);
    if (dst.samples.size() < start + src.samples.size()) dst.samples.resize(start + src.samples.size(), 0.0f);
    for (std::size_t i = 0; i < src.samples.size(); ++i) dst.samples[start + i] += gain * src.samples[i];
}

void Normalize(AudioClip& clip, float peak) {
    const float p = clip.Peak();
    // A silent or empty clip has peak 0 and would divide by zero below.
    if (p <= 0.0f) return;
    const float k = peak / p;
    for (float& s : clip.samples) s *= k;
}

void Fit(AudioClip& clip, float seconds) {
    clip.samples.resize(SampleCount(seconds, clip.sampleRate), 0.0f);
}

}  // namespace Synth
}  // namespace engine
