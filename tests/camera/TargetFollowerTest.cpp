/*
 * Steps a small world frame by frame and checks that a follower closes on its target by a fixed
 * share of the remaining distance. The fixture gives each test a new world holding a target and an
 * anchor that carries the follower. The target reaches the follower either by direct assignment or
 * through the first-flyer event, whose subscription has to end with the anchor.
 */
#include "camera/TargetFollower.h"

#include <gtest/gtest.h>

#include "engine/scene/World.h"
#include "game/EventManager.h"

namespace skycrowd {
namespace {

constexpr float kDt = 1.0f / 60.0f;

struct TargetFollowerTest : ::testing::Test {
    engine::World world;
    engine::GameObject* target = world.CreateObject("target");
    engine::GameObject* go = world.CreateObject("anchor");
    TargetFollower* follower = go->AddComponent<TargetFollower>();
};

TEST_F(TargetFollowerTest, ClosesAboutATwelfthOfTheDistancePerFrameAt60Fps) {
    follower->target = target;
    target->transform().SetPosition({12, -24, 120});
    // The anchor still stands at the origin, so the length of the target's position is the
    // starting distance.
    float remaining = glm::length(target->transform().position());
    for (int i = 0; i < 20; ++i) {
        world.Step(kDt);
        const float now = glm::distance(go->transform().position(), target->transform().position());
        EXPECT_NEAR(now, remaining * (11.0f / 12.0f), 1e-3f) << i;
        remaining = now;
    }
    // Straight along the line to the target.
    const engine::Vec3 dir = glm::normalize(go->transform().position());
    EXPECT_NEAR(glm::dot(dir, glm::normalize(engine::Vec3(12, -24, 120))), 1.0f, 1e-5f);
}

TEST_F(TargetFollowerTest, FollowsTheNewFirstFlyerAndStaysPutWithoutATarget) {
    go->transform().SetPosition({1, 2, 3});
    world.Step(kDt);
    EXPECT_EQ(go->transform().position(), engine::Vec3(1, 2, 3));

    EventManager::FirstPlanerChanged(target);
    target->transform().SetPosition({1, 2, 63});
    world.Step(kDt);
    // The gap in z is 60 and a twelfth of it is 5, so 3 becomes 8.
    EXPECT_NEAR(go->transform().position().z, 8.0f, 1e-4f);

    // A destroyed target leaves the follower where it is.
    world.Destroy(target);
    world.Step(kDt);
    const engine::Vec3 at = go->transform().position();
    world.Step(kDt);
    EXPECT_EQ(go->transform().position(), at);

    world.Destroy(go);
    world.Step(kDt);
    EXPECT_TRUE(EventManager::OnFirstPlanerChanged.Empty());
}

}  // namespace
}  // namespace skycrowd
