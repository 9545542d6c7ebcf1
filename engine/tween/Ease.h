#pragma once
// Eases: how a tween's fraction of time (0..1) maps to its fraction of the way from start to end.
// Every ease gives exactly 0 at 0 and exactly 1 at 1; the Back eases overshoot in between.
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

/// `t` is clamped to [0, 1].
float EaseValue(Ease ease, float t);

/// Member names as written above ("OutQuad"); for data files and the inspector.
const char* EaseName(Ease ease);
std::optional<Ease> EaseFromName(std::string_view name);

/// How a tween repeats: Restart jumps back to the start value; Yoyo plays backwards every second pass.
enum class LoopType : unsigned char { Restart, Yoyo };

}  // namespace engine
