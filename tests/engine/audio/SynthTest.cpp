// The synthesis helpers: lengths, loudness, pitch and the envelope's shape.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/audio/AudioClip.h"

namespace {

using engine::AudioClip;
using engine::Envelope;
using engine::Wave;
namespace Synth = engine::Synth;

// Sign changes from negative to non-negative: one per period of a periodic wave.
int RisingCrossings(const AudioClip& c, std::size_t from, std::size_t to) {
    int n = 0;
    // Starts one past `from` because each step also reads the sample before it, so a range of zero
    // or one samples counts nothing.
    for (std::size_t i = from + 1; i < to; ++i)
        if (c.samples[i - 1] < 0.0f && c.samples[i] >= 0.0f) ++n;
    return n;
}

// Root mean square over the half-open range [from, to). The sum is kept in double so that adding
// many small squares loses little precision, and an empty range gives 0 instead of dividing by
// zero.
float RmsOf(const AudioClip& c, std::size_t from, std::size_t to) {
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) sum += double(c.samples[i]) * c.samples[i];
    return to > from ? float(std::sqrt(sum / double(to - from))) : 0.0f;
}

// One row of the table below. `make` is a function, so the clip is built inside the loop, under
// the trace that names the row.
struct MadeCase {
    const char* name;
    std::function<AudioClip()> make;
    float seconds;
    float maxPeak;
};

TEST(Synth, EveryHelperMakesASoundOfTheAskedLengthWithinItsVolume) {
    const AudioClip a = Synth::Tone(440.0f, 0.1f, 0.5f);
    const AudioClip b = Synth::Tone(660.0f, 0.2f, 0.5f);
    // The sequence row captures `a` and `b` by reference, so both must outlive the table. Their
    // lengths add up: 0.1 + 0.2 = 0.3 s.
    const MadeCase cases[] = {
        {"tone", [] { return Synth::Tone(440.0f, 0.25f, 0.5f); }, 0.25f, 0.5f},
        {"square", [] { return Synth::Tone(220.0f, 0.1f, 0.7f, Wave::Square); }, 0.1f, 0.7f},
        {"saw", [] { return Synth::Tone(220.0f, 0.1f, 0.7f, Wave::Saw); }, 0.1f, 0.7f},
        {"triangle", [] { return Synth::Tone(220.0f, 0.1f, 0.7f, Wave::Triangle); }, 0.1f, 0.7f},
        {"sweep", [] { return Synth::Sweep(200.0f, 800.0f, 0.3f, 0.8f); }, 0.3f, 0.8f},
        {"noise", [] { return Synth::Noise(0.05f, 0.6f); }, 0.05f, 0.6f},
        {"chord",
         [] {
             return Synth::Chord({261.6f, 329.6f, 392.0f}, 0.4f, 0.9f);
         },
         0.4f, 0.9f},
        {"22 kHz tone", [] { return Synth::Tone(440.0f, 0.5f, 1.0f, Wave::Sine, {}, 22050); }, 0.5f, 1.0f},
        {"sequence",
         [&] {
             return Synth::Sequence({&a, &b});
         },
         0.3f, 0.5f},
    };
    for (const MadeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const AudioClip clip = c.make();
        // The tolerance is one sample period, about 45 µs at 22050 Hz, because a length can only
        // be a whole number of samples.
        EXPECT_NEAR(clip.Duration(), c.seconds, 1.0f / float(clip.sampleRate));
        EXPECT_GT(clip.Rms(), 0.05f) << "silent";
        EXPECT_LE(clip.Peak(), c.maxPeak + 1e-4f);
        // The release fades the end to nothing, so a clip never ends in a click.
        EXPECT_LT(std::fabs(clip.samples.back()), 0.02f);
    }
}

TEST(Synth, ToneHasItsPitchAndSweepGlidesUp) {
    const AudioClip tone = Synth::Tone(440.0f, 1.0f);
    // The tone lasts one second, so the count of periods equals the pitch in Hz. The margin of 2
    // covers crossings lost or gained at the two ends.
    EXPECT_NEAR(RisingCrossings(tone, 0, tone.samples.size()), 440, 2);

    const AudioClip sweep = Synth::Sweep(200.0f, 800.0f, 1.0f);
    const std::size_t n = sweep.samples.size();
    const int early = RisingCrossings(sweep, 0, n / 10);
    const int late = RisingCrossings(sweep, n - n / 10, n);
    // Periods of f(t) = 200 × 4^t over a tenth of a second: 200 (4^0.1 − 1) / ln 4 ≈ 21.4 at the start,
    // 200 (4 − 4^0.9) / ln 4 ≈ 74.7 at the end (a linear one: 23 and 77).
    EXPECT_NEAR(early, 21, 1);
    EXPECT_NEAR(late, 75, 1);
}

TEST(Synth, PluckFallsAndSustainHolds) {
    const AudioClip pluck = Synth::Tone(440.0f, 0.5f, 1.0f, Wave::Sine, Envelope::Pluck(0.05f));
    const std::size_t n = pluck.samples.size();
    // The clip lasts 0.5 s, so this window is its first 50 ms and the next one is everything from
    // 0.25 s on.
    EXPECT_GT(RmsOf(pluck, 0, n / 10), 0.3f);
    EXPECT_LT(RmsOf(pluck, n / 2, n), 0.01f);

    const AudioClip held = Synth::Tone(440.0f, 0.5f, 1.0f, Wave::Sine, {0.01f, 0.05f, 0.5f, 0.02f});
    // A sine of amplitude A has an RMS of A / √2, so a held level of 0.5 gives about 0.354. `n`
    // comes from the pluck, which was asked for the same length.
    EXPECT_NEAR(RmsOf(held, n / 2, n * 3 / 4), 0.5f / std::sqrt(2.0f), 0.02f);
    EXPECT_EQ(Envelope{}.At(0.6f, 0.5f), 0.0f) << "nothing after the note";
}

TEST(Synth, NoiseRepeatsForOneSeedAndDiffersForAnother) {
    // The vectors are compared sample by sample without tolerance, so one seed has to give exactly
    // the same noise.
    EXPECT_EQ(Synth::Noise(0.02f, 1.0f, {}, 5).samples, Synth::Noise(0.02f, 1.0f, {}, 5).samples);
    EXPECT_NE(Synth::Noise(0.02f, 1.0f, {}, 5).samples, Synth::Noise(0.02f, 1.0f, {}, 6).samples);
}

TEST(Synth, MixIntoGrowsTheClipAndNormalizeSetsThePeak) {
    AudioClip c = Synth::Tone(440.0f, 0.1f, 0.2f);
    // The second 0.1 s tone starts at 0.05 s and ends at 0.15 s, past the end of the first, so the
    // clip has to grow by half.
    Synth::MixInto(c, Synth::Tone(880.0f, 0.1f, 0.2f), 0.05f);
    EXPECT_NEAR(c.Duration(), 0.15f, 1e-4f);
    Synth::Normalize(c, 0.9f);
    EXPECT_NEAR(c.Peak(), 0.9f, 1e-5f);

    AudioClip silent = Synth::Silence(0.1f);
    // Silence has a peak of 0, so there is no factor that could bring it to 0.9; it has to stay
    // exactly zero.
    Synth::Normalize(silent, 0.9f);
    EXPECT_EQ(silent.Peak(), 0.0f);
    Synth::Fit(silent, 0.25f);
    EXPECT_NEAR(silent.Duration(), 0.25f, 1e-4f);
}

}  // namespace
