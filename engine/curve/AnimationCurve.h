#pragma once
// AnimationCurve: a value over time given by keys, cubic Hermite between neighbouring keys.
//
// - Keys are sorted by time (ascending; equal times make a jump). Tangents are dValue/dTime.
// - Between two keys the curve uses the left key's outTangent and the right key's inTangent.
// - Before the first key and after the last the curve holds the first / last value.
// - An empty curve is 0 everywhere; a single key gives its value everywhere.
// - An infinite tangent on either side of a segment holds the left value until the right key (a step).
#include <vector>

namespace engine {

struct Keyframe {
    float time = 0;  // seconds, or any unit the user of the curve picks
    float value = 0;
    float inTangent = 0;   // slope arriving at the key
    float outTangent = 0;  // slope leaving the key
    bool operator==(const Keyframe&) const = default;
};

class AnimationCurve {
  public:
    std::vector<Keyframe> keys;

    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> k) : keys(std::move(k)) {}

    float Evaluate(float t) const;
    bool empty() const { return keys.empty(); }
    bool operator==(const AnimationCurve&) const = default;

    /// Straight line from (t0, v0) to (t1, v1); both tangents are the line's slope.
    static AnimationCurve Linear(float t0 = 0, float v0 = 0, float t1 = 1, float v1 = 1);
    /// S-shaped from (t0, v0) to (t1, v1): zero tangents at both ends.
    static AnimationCurve EaseInOut(float t0 = 0, float v0 = 0, float t1 = 1, float v1 = 1);
    /// One key at time 0 holding `v`.
    static AnimationCurve Constant(float v);
};

}  // namespace engine
