// The window's gyroscope feed, on whatever sensors this machine has (a desktop has none).
#include <gtest/gtest.h>

#include <SDL.h>

#include "app/WindowGyro.h"
#include "engine/input/Tilt.h"

namespace {

using engine::Tilt;
using engine::Vec3;

// Tilt is global state, so it is reset on both sides of a test: a sensor request or rate left
// behind would change the next result.
struct WindowGyroTest : ::testing::Test {
    void SetUp() override { Tilt::Reset(); }
    void TearDown() override { Tilt::Reset(); }
};

TEST_F(WindowGyroTest, NothingIsOpenedUntilTheGameAsksForTheSensor) {
    {
        // The inner block ends the feed's life before the last check, so its destructor is covered
        // too.
        skycrowd::app::WindowGyro gyro;
        gyro.Feed();
        gyro.Feed();
        EXPECT_FALSE(gyro.hasSensor());
        EXPECT_EQ(SDL_WasInit(SDL_INIT_SENSOR), 0u);
        EXPECT_EQ(Tilt::rotationRate(), Vec3(0.0f));
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_SENSOR), 0u);
}

TEST_F(WindowGyroTest, WithoutAGyroscopeTheRateIsZeroEveryFrame) {
    skycrowd::app::WindowGyro gyro;
    Tilt::Enable();
    // Without a sensor the feed must overwrite this rate with zero. If it just returned, the old
    // value would keep turning whatever reads it.
    Tilt::SetRotationRate({0.5f, -1.0f, 2.0f});  // a stale reading
    gyro.Feed();
    // With a real gyroscope the rate is whatever the device measures, so zero cannot be expected.
    if (gyro.hasSensor()) GTEST_SKIP() << "this machine has a gyroscope";
    EXPECT_EQ(Tilt::rotationRate(), Vec3(0.0f));
    Tilt::SetRotationRate({1.0f, 1.0f, 1.0f});
    gyro.Feed();
    EXPECT_EQ(Tilt::rotationRate(), Vec3(0.0f));
}

}  // namespace
