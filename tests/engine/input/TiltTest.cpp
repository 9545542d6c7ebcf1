/*
 * Checks that the rotation rate reads zero until enabled, then gives the value set beforehand, and
 * reads zero again after a reset.
 */
#include "engine/input/Tilt.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(TiltTest, ReadsZeroUntilEnabled) {
    Tilt::Reset();
    Tilt::SetRotationRate({0.1f, -0.2f, 0.3f});
    EXPECT_FALSE(Tilt::enabled());
    EXPECT_EQ(Tilt::rotationRate(), Vec3(0.0f));
    Tilt::Enable();
    EXPECT_EQ(Tilt::rotationRate(), Vec3(0.1f, -0.2f, 0.3f));
    Tilt::Reset();
    EXPECT_EQ(Tilt::rotationRate(), Vec3(0.0f));
}

}  // namespace
}  // namespace engine
