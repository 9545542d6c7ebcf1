#pragma once
// Eases: how a tween's fraction of time (0..1) maps to its fraction of the way from start to end.
// Every ease gives exactly 0 at 0 and exactly 1 at 1; the Back eases overshoot in between.
#include <cmath>
#include <optional>
#include <string_view>

namespace engine {

enum class Ease : unsigned char {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    OutBack,
    InBack,
};

/// The ease of a tween on which no ease was set. Sequences default to Linear: their children ease themselves.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

/// `t` is clamped to [0, 1]. Inline: every running tween calls it every frame.
inline float EaseValue(Ease ease, float t) {
    constexpr float kPi = 3.14159265358979323846f;
    constexpr float kBack = 1.70158f;
    // The ends are returned as given so that a finished tween lands on its end value exactly.
    if (!(t > 0.0f)) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1.0f - std::cos(t * kPi * 0.5f);
        case Ease::OutSine:
            return std::sin(t * kPi * 0.5f);
        case Ease::InOutSine:
            return 0.5f * (1.0f - std::cos(t * kPi));
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2.0f - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);
        case Ease::InOutCubic:
            return t < 0.5f ? 4.0f * t * t * t : 1.0f - 4.0f * (1.0f - t) * (1.0f - t) * (1.0f - t);
        case Ease::OutBack: {
            const float u = t - 1.0f;
            return 1.0f + (kBack + 1.0f) * u * u * u + kBack * u * u;
        }
        case Ease::InBack:
            return (kBack + 1.0f) * t * t * t - kBack * t * t;
    }
    return t;
}

/// Member names as written above ("OutQuad"); for data files and the inspector.
const char* EaseName(Ease ease);
std::optional<Ease> EaseFromName(std::string_view name);

/// How a tween repeats: Restart jumps back to the start value; Yoyo plays backwards every second pass.
enum class LoopType : unsigned char { Restart, Yoyo };

}  // namespace engine
