/*
 * Maps a progress x, where 0 is the start and 1 the end, to an eased value along the chosen curve;
 * x is not clamped.
 */
#pragma once
#include <cmath>

namespace skycrowd {

enum class EaseType { easeNone = 0, easeInOutSine = 1, easeOutBounce = 2, easeOutElastic = 3 };

struct EasingsHelper {
    static float EaseValue(float x, EaseType ease) {
        switch (ease) {
            case EaseType::easeInOutSine: return -(std::cos(3.14159265358979f * x) - 1.0f) / 2.0f;
            case EaseType::easeOutBounce: return easeOutBounce(x);
            case EaseType::easeOutElastic: return easeOutElastic(x);
            default: return x;
        }
    }
    static float easeOutElastic(float x) {
        const float c4 = 2.0f * 3.14159265358979f / 3.0f;
        // A shrinking wave around 1. At x = 0 the sine is -1, so the result starts at 0.
        return std::pow(2.0f, -10.0f * x) * std::sin((10.0f * x - 0.75f) * c4) + 1.0f;
    }
    static float easeOutBounce(float x) {
        // Four parabolas, each shifted to its own lowest point. At x = 1 the last gives 0.015625 +
        // 0.984375 = 1.
        const float n = 7.5625f, d = 2.75f;
        if (x < 1.0f / d) return n * x * x;
        if (x < 2.0f / d) {
            x -= 1.5f / d;
            return n * x * x + 0.75f;
        }
        if (x < 2.5f / d) {
            x -= 2.25f / d;
            return n * x * x + 0.9375f;
        }
        x -= 2.625f / d;
        return n * x * x + 0.984375f;
    }
};

}  // namespace skycrowd
