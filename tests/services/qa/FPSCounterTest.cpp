// The frame counter: frames counted until their durations add up to one second.
#include <gtest/gtest.h>

#include "engine/ui/Text.h"
#include "services/FPSCounter.h"
#include "tests/support/GameFixture.h"

namespace skycrowd {
namespace {

using FPS = test::GameFixture;

TEST_F(FPS, SteadyFrameRatesShowTheirFramesPerSecond) {
    Boot();
    engine::GameObject* go = world->CreateObject("FPS", world->scenes().GetSceneAt(0));
    auto* label = go->AddComponent<engine::Text>();
    go->AddComponent<FPSCounter>()->counterText = label;
    Step(1);  // its first frame starts the count
    Step(59);
    EXPECT_EQ(label->text(), "");
    Step(1);
    EXPECT_EQ(label->text(), "60");
    Step(60);
    EXPECT_EQ(label->text(), "60");  // the next count follows without a gap
    Step(30, 1.0f / 30.0f);
    EXPECT_EQ(label->text(), "30");
}

}  // namespace
}  // namespace skycrowd
