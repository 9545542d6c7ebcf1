#pragma once
// AudioClip: a sound held in memory as mono PCM samples, and Synth: the helpers that make the game's
// sounds in code at start-up (no sound files are shipped).
//
//   AudioClip coin = Synth::Tone(988.0f, 0.08f, 0.6f, Wave::Square);
//   Synth::MixInto(coin, Synth::Tone(1319.0f, 0.25f, 0.6f), 0.08f);
//   Synth::Normalize(coin, 0.9f);
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace engine {

struct AudioClip {
    static constexpr int kDefaultRate = 44100;

    /// Samples per second [Limit: > 0].
    int sampleRate = kDefaultRate;
    /// Mono samples in [-1, 1].
    std::vector<float> samples;

    /// Seconds.
    float Duration() const { return sampleRate > 0 ? float(samples.size()) / float(sampleRate) : 0.0f; }
    bool Empty() const { return samples.empty(); }
    /// Largest absolute sample, [0, 1].
    float Peak() const;
    /// Root mean square of the samples, [0, 1]; 0 for an empty clip.
    float Rms() const;
};

enum class Wave { Sine, Square, Triangle, Saw };

/// The loudness of a note over its length. The release is taken from the end of the note, so a note is
/// never longer than asked for.
struct Envelope {
    /// Seconds of the rise from silence to full [Limit: >= 0].
    float attack = 0.005f;
    /// Time constant in seconds of the exponential fall from full to `sustain`; 0 holds `sustain` at once
    /// [Limit: >= 0].
    float decay = 0.0f;
    /// Level held after the decay [Limit: 0..1].
    float sustain = 1.0f;
    /// Seconds of the fade to silence at the end [Limit: >= 0].
    float release = 0.02f;

    /// A struck sound: instant attack, then a fall with the time constant `decay`.
    static Envelope Pluck(float decay = 0.08f) { return {0.002f, decay, 0.0f, 0.01f}; }
    /// Gain at `t` seconds into a note of `length` seconds, [0, 1].
    float At(float t, float length) const;
};

namespace Synth {

/// Frequency in Hz of a MIDI note number (69 = A4 = 440 Hz).
float NoteHz(float midiNote);

/// `seconds` of zeros.
AudioClip Silence(float seconds, int sampleRate = AudioClip::kDefaultRate);
/// One note; `volume` in [0, 1].
AudioClip Tone(float hz, float seconds, float volume = 1.0f, Wave wave = Wave::Sine, Envelope env = {},
               int sampleRate = AudioClip::kDefaultRate);
/// A glide from `fromHz` to `toHz` (exponential, so it sounds even).
AudioClip Sweep(float fromHz, float toHz, float seconds, float volume = 1.0f, Wave wave = Wave::Sine,
                Envelope env = {}, int sampleRate = AudioClip::kDefaultRate);
/// White noise from a fixed seed, so every start-up makes the same clip.
AudioClip Noise(float seconds, float volume = 1.0f, Envelope env = {}, std::uint32_t seed = 1,
                int sampleRate = AudioClip::kDefaultRate);
/// Several notes at once; each gets volume / count, so the chord peaks at `volume` or less.
AudioClip Chord(std::initializer_list<float> hz, float seconds, float volume = 1.0f, Wave wave = Wave::Sine,
                Envelope env = {}, int sampleRate = AudioClip::kDefaultRate);
/// Clips one after another (all at the first clip's rate).
AudioClip Sequence(std::initializer_list<const AudioClip*> clips);

/// Adds `src` × `gain` into `dst` from `atSeconds` on, growing `dst` when `src` reaches past its end.
void MixInto(AudioClip& dst, const AudioClip& src, float atSeconds, float gain = 1.0f);
/// Scales the clip so its peak is `peak`; a silent clip stays silent.
void Normalize(AudioClip& clip, float peak = 0.9f);
/// Cuts or pads (with silence) to exactly `seconds`.
void Fit(AudioClip& clip, float seconds);

}  // namespace Synth
}  // namespace engine
