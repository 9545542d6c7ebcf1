/*
 * Feeds a camera rig made-up rotation rates and checks the angles it reaches. The rate's x pitches
 * the camera object and its y yaws the parent, both against the rate's sign and held within 3
 * degrees of zero. A test writes the rate into the global Tilt and steps the world, and the
 * component adds that frame's turn. The fixture's destructor resets Tilt, so no rate or sensor
 * request reaches the next test.
 */
#include "camera/CameraParallax.h"

#include <gtest/gtest.h>

#include "engine/input/Tilt.h"
#include "engine/scene/World.h"

namespace skycrowd {
namespace {

constexpr float kDt = 1.0f / 60.0f;

struct CameraParallaxTest : ::testing::Test {
    engine::World world;
    engine::GameObject* parent = world.CreateObject("camera parent");
    engine::GameObject* cameraObject = world.CreateChild("camera", parent->transform());
    CameraParallax* parallax = cameraObject->AddComponent<CameraParallax>();

    CameraParallaxTest() { parallax->m_CameraParent = parent; }
    ~CameraParallaxTest() override { engine::Tilt::Reset(); }

    // Euler angles can read back as 357 where -3 was meant, so they are mapped to the signed range
    // before they are compared with the limits.
    float pitch() const { return CameraParallax::FixAngle(cameraObject->transform().localEulerAngles().x); }
    float yaw() const { return CameraParallax::FixAngle(parent->transform().localEulerAngles().y); }
};

TEST(CameraParallaxAngles, FixAngleMapsToMinus180To180) {
    // 180 itself stays positive, and anything above it wraps: 180.5 - 360 = -179.5.
    const std::pair<float, float> cases[] = {{0, 0},    {3, 3},         {180, 180}, {180.5f, -179.5f},
                                             {357, -3}, {359.9f, -0.1f}};
    for (auto [in, out] : cases) EXPECT_NEAR(CameraParallax::FixAngle(in), out, 1e-4f) << in;
    const engine::Vec3 fixed = CameraParallax::FixEulerAngles({357, 2, 270});
    EXPECT_NEAR(fixed.x, -3, 1e-4f);
    EXPECT_NEAR(fixed.y, 2, 1e-4f);
    EXPECT_NEAR(fixed.z, -90, 1e-4f);
}

TEST_F(CameraParallaxTest, TurnsWithTheRotationRateAndStaysWithinThreeDegrees) {
    // This step runs before any rate is set, so the angles are still zero and the next step shows
    // one frame's turn alone.
    world.Step(kDt);
    EXPECT_TRUE(engine::Tilt::enabled());

    // rate × smoothSpeed × dt, read as degrees, against the rate's sign.
    engine::Tilt::SetRotationRate({1.2f, -0.6f, 0.0f});
    world.Step(kDt);
    // One frame turns 1.2 * 5 / 60 = 0.1 degrees.
    EXPECT_NEAR(pitch(), -1.2f * 5.0f * kDt, 1e-4f);
    EXPECT_NEAR(yaw(), 0.6f * 5.0f * kDt, 1e-4f);

    struct Phase {
        engine::Vec3 rate;
        float pitch, yaw;  // where the angles stop
    };
    // The phases follow on from each other, each starting at the limit where the last one stopped.
    const Phase phases[] = {{{6, -6, 0}, -3, 3}, {{-6, 6, 0}, 3, -3}, {{40, 40, 0}, -3, -3}};
    for (const Phase& p : phases) {
        engine::Tilt::SetRotationRate(p.rate);
        // At a rate of 6 a frame turns 0.5 degrees, so crossing from one limit to the other takes
        // 12 frames and the rest press against the limit. At 40 a frame turns 3.33 degrees, more
        // than the whole way from zero to the limit, so the clamp must also catch a large step.
        for (int i = 0; i < 600; ++i) {
            world.Step(kDt);
            ASSERT_GE(pitch(), -3.0f - 1e-3f);
            ASSERT_LE(pitch(), 3.0f + 1e-3f);
            ASSERT_GE(yaw(), -3.0f - 1e-3f);
            ASSERT_LE(yaw(), 3.0f + 1e-3f);
        }
        EXPECT_NEAR(pitch(), p.pitch, 1e-3f);
        EXPECT_NEAR(yaw(), p.yaw, 1e-3f);
    }
    // Nothing pulls the angles back once the device stops turning; only the axes named turn.
    engine::Tilt::SetRotationRate({0, 0, 0});
    world.Step(kDt * 10);
    EXPECT_NEAR(pitch(), -3.0f, 1e-3f);
    EXPECT_NEAR(CameraParallax::FixAngle(cameraObject->transform().localEulerAngles().y), 0.0f, 1e-3f);
    EXPECT_NEAR(CameraParallax::FixAngle(parent->transform().localEulerAngles().x), 0.0f, 1e-3f);
}

TEST_F(CameraParallaxTest, WithoutAParentOnlyThePitchMoves) {
    parallax->m_CameraParent.reset();
    world.Step(kDt);
    engine::Tilt::SetRotationRate({-3.0f, 3.0f, 0.0f});
    world.Step(kDt);
    // The pitch still turns its 3 * 5 / 60 = 0.25 degrees: a missing parent drops the yaw but must
    // not stop the rest.
    EXPECT_NEAR(pitch(), 3.0f * 5.0f * kDt, 1e-4f);
    EXPECT_NEAR(yaw(), 0.0f, 1e-4f);
}

}  // namespace
}  // namespace skycrowd
