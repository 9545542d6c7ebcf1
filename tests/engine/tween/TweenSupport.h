#pragma once
// Shared pieces of the tween scenarios: a world at 1/60 s and small readers of a transform's pose.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "engine/tween/Tween.h"
#include "tests/engine/scene/Probe.h"

namespace tweentest {

using engine::Quat;
using engine::Vec3;

class TweenScenario : public ::testing::Test, public enginetest::WorldFixture {
  protected:
    void SetUp() override { engine::Log::SetStderr(false); }
    void TearDown() override { engine::Log::SetStderr(true); }
    engine::Transform& Object(const std::string& name, Vec3 position = Vec3(0.0f)) {
        engine::GameObject* go = Make(name);
        go->transform().SetLocalPosition(position);
        return go->transform();
    }
};

/// Angle in degrees between two rotations (0 when equal, whatever the quaternion's sign).
inline float AngleBetween(Quat a, Quat b) {
    const float d = std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))));
    return 2.0f * std::acos(d) * engine::kRad2Deg;
}

/// Heading of the forward axis around y, degrees in (-180, 180].
inline float Yaw(const engine::Transform& t) {
    const Vec3 f = t.rotation() * Vec3(0, 0, 1);
    return std::atan2(f.x, f.z) * engine::kRad2Deg;
}

/// Signed change of heading between two yaws, the short way.
inline float YawStep(float from, float to) {
    float d = to - from;
    while (d > 180.0f) d -= 360.0f;
    while (d <= -180.0f) d += 360.0f;
    return d;
}

}  // namespace tweentest
