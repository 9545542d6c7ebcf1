/*
 * Drives the social service through a stepped world and records frame numbers, so the tests can
 * tell when a callback ran and not just that it ran. Initialize only queues its callback; the next
 * world step runs it, with the service already reporting itself initialized. A trace recorder is
 * created before the service acts, since it holds just the lines emitted while it is alive.
 */
#include "engine/platform/Social.h"

#include <gtest/gtest.h>

#include "tests/engine/platform/TestSupport.h"

namespace engine {
namespace {

using test::TraceRecorder;

TEST(SocialTest, InitializeCompletesInTheNextFrameNotInsideTheCall) {
    TraceRecorder trace;
    World world;
    SocialService& social = SocialService::Install(world);
    EXPECT_EQ(world.GetSystem<SocialService>(), &social);

    std::vector<std::uint64_t> completedInFrame;
    bool initializedInCallback = false;
    // One step first puts the world at frame 1, so completion is expected in frame 2.
    world.Step(1.0f / 60.0f);
    social.Initialize([&] {
        completedInFrame.push_back(world.frameCount());
        initializedInCallback = social.IsInitialized();
    });
    EXPECT_FALSE(social.IsInitialized());
    EXPECT_TRUE(completedInFrame.empty()) << "the callback must not run inside Initialize";

    for (int i = 0; i < 3; ++i) world.Step(1.0f / 60.0f);
    EXPECT_EQ(completedInFrame, std::vector<std::uint64_t>{2}) << "once, in the first frame after the call";
    EXPECT_TRUE(initializedInCallback);
    EXPECT_TRUE(social.IsInitialized());
    ASSERT_EQ(trace.Events("SocialInit").size(), 1u);
    EXPECT_EQ(trace.Events("SocialInit")[0]["frame"], 2);
}

TEST(SocialTest, CallbacksQueueAndARequestFromACallbackWaitsAFrame) {
    World world;
    SocialService& social = SocialService::Install(world);
    std::vector<std::pair<int, std::uint64_t>> calls;  // (callback, frame)
    social.Initialize([&] {
        calls.emplace_back(1, world.frameCount());
        // Requested while frame 1's callbacks are running, so it waits for frame 2, whereas
        // callback 2 was queued before the step and still runs in frame 1.
        social.Initialize([&] { calls.emplace_back(3, world.frameCount()); });
    });
    social.Initialize([&] { calls.emplace_back(2, world.frameCount()); });
    social.Initialize(nullptr);  // an empty callback is allowed

    world.Step(0.1f);
    world.Step(0.1f);
    world.Step(0.1f);
    const std::vector<std::pair<int, std::uint64_t>> expected = {{1, 1}, {2, 1}, {3, 2}};
    EXPECT_EQ(calls, expected);
}

TEST(SocialTest, ActivateAppIsTracedAndCounted) {
    TraceRecorder trace;
    SocialService social;
    social.ActivateApp();
    social.ActivateApp();
    EXPECT_EQ(social.activationCount(), 2u);
    EXPECT_EQ(trace.Events("SocialActivateApp").size(), 2u);
}

}  // namespace
}  // namespace engine
