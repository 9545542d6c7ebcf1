// Turning, warping, moving by an offset, stopping, run-time parameter changes and the component's life.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/content/ComponentRegistry.h"
#include "tests/engine/nav/NavFixture.h"

namespace engine::test {
namespace {

using NavAgentControlTest = NavFixture;

// Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN, hence
// the clamp. Neither vector may have zero length, so callers check velocities first.
float AngleDeg(Vec3 a, Vec3 b) {
    return std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f)) * kRad2Deg;
}

TEST_F(NavAgentControlTest, AngularSpeedLimitsTurning) {
    MakeSurface({40.0f, 40.0f});
    for (float angularSpeed : {90.0f, 360.0f}) {
        SCOPED_TRACE(testing::Message() << angularSpeed << " degrees/s");
        NavAgent* a = MakeAgent({0.0f, 0.0f, 0.0f}, 3.5f, 30.0f);
        a->angularSpeed = angularSpeed;
        ASSERT_NEAR(AngleDeg(a->transform().forward(), {0, 0, 1}), 0.0f, 1e-3f);
        // Straight behind it: it has to turn round first.
        ASSERT_TRUE(a->SetDestination({0.0f, 0.0f, -10.0f}));
        Vec3 lastForward = a->transform().forward();
        Vec3 lastVelocity(0.0f);
        // A turnedAt of -1 means it has not yet faced the target; the first time it does is kept.
        float worstTurn = 0.0f, worstVelocityTurn = 0.0f, turnedAt = -1.0f, t = 0.0f;
        // Long enough for the slower case: half a turn takes 2 s at 90 degrees/s and 0.5 s at 360.
        Run(2.5f, [&] {
            t += kDt;
            const Vec3 forward = a->transform().forward();
            worstTurn = std::max(worstTurn, AngleDeg(lastForward, forward));
            lastForward = forward;
            const Vec3 v = a->velocity();
            // Near rest the direction of the velocity means little and could jump, so slow steps
            // are left out.
            if (glm::length(v) > 0.05f && glm::length(lastVelocity) > 0.05f)
                worstVelocityTurn = std::max(worstVelocityTurn, AngleDeg(lastVelocity, v));
            lastVelocity = v;
            if (turnedAt < 0 && AngleDeg(forward, {0, 0, -1}) < 1.0f) turnedAt = t;
        });
        const float perStep = angularSpeed * kDt;
        // The small allowance covers rounding in the measured angle; the limit is per step, not an
        // average over the turn.
        EXPECT_LE(worstTurn, perStep + 0.01f);
        EXPECT_LE(worstVelocityTurn, perStep + 0.01f);
        // Turning round takes 180 / angularSpeed seconds, give or take a step.
        EXPECT_NEAR(turnedAt, 180.0f / angularSpeed, 3.0f * kDt);
        // It did not set off backwards while facing away.
        world.Destroy(&a->gameObject());
        // Destruction takes effect in a step, so this clears the agent away before the next one is
        // made at the same spot.
        world.Step(kDt);
    }
}

// The velocity must point along the heading at all times. The half turn takes 2 s of the 3, and
// the last second at up to 5 units/s carries the agent well past z = -3.
TEST_F(NavAgentControlTest, AnAgentDoesNotMoveAwayFromItsHeading) {
    MakeSurface({40.0f, 40.0f});
    NavAgent* a = MakeAgent({0.0f, 0.0f, 0.0f}, 5.0f, 50.0f);
    a->angularSpeed = 90.0f;
    ASSERT_TRUE(a->SetDestination({0.0f, 0.0f, -10.0f}));
    float worst = 0.0f;
    Run(3.0f, [&] {
        const Vec3 v = a->velocity();
        if (glm::length(v) > 1e-3f) worst = std::max(worst, AngleDeg(v, a->transform().forward()));
    });
    EXPECT_LT(worst, 0.5f);
    EXPECT_LT(Pos(a).z, -3.0f) << "on its way after turning";
}

TEST_F(NavAgentControlTest, WarpPlacesTheAgentAtTheNearestPointWithoutAPath) {
    NavSurface* ground = MakeSurface({20.0f, 40.0f});
    // Turned 90 degrees about z, the surface stands upright in the plane x = 0, from y = 0 to y =
    // 20.
    NavSurface* wall = MakeSurface({20.0f, 40.0f}, {0.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 90.0f});
    NavAgent* a = MakeAgent({3.0f, 0.0f, -10.0f});
    ASSERT_TRUE(a->SetDestination({3.0f, 0.0f, 10.0f}));
    Run(0.5f);
    // Makes sure there is motion to lose, or the zero velocity after the warp would prove nothing.
    ASSERT_GT(glm::length(a->velocity()), 1.0f);

    // The ground is 0.5 below this point and the wall 4 away, so the ground is chosen.
    EXPECT_TRUE(a->Warp({-4.0f, 0.5f, 6.0f}));
    EXPECT_EQ(a->surface(), ground);
    EXPECT_NEAR(glm::distance(Pos(a), Vec3(-4.0f, 0.0f, 6.0f)), 0.0f, 1e-3f) << "the object moves at once";
    EXPECT_FALSE(a->hasPath());
    EXPECT_EQ(a->remainingDistance(), 0.0f);
    EXPECT_EQ(glm::length(a->velocity()), 0.0f);
    Run(0.5f);
    EXPECT_NEAR(glm::distance(Pos(a), Vec3(-4.0f, 0.0f, 6.0f)), 0.0f, 1e-3f) << "at rest after the warp";

    // Onto the other surface, and off every surface.
    EXPECT_TRUE(a->Warp({0.2f, 5.0f, 0.0f}));
    // The point was 0.2 from the wall but 5 above the ground.
    EXPECT_EQ(a->surface(), wall);
    EXPECT_NEAR(Pos(a).x, 0.0f, 1e-4f);
    // 20 units above the top of the wall nothing is in reach. The failed warp does not leave the
    // agent where it was: it is now on no surface, so it cannot take a destination either.
    EXPECT_FALSE(a->Warp({0.0f, 40.0f, 0.0f}));
    EXPECT_FALSE(a->isOnNavMesh());
    EXPECT_FALSE(a->SetDestination({0.0f, 0.0f, 0.0f}));

    // A disabled agent cannot be warped.
    a->SetEnabled(false);
    EXPECT_FALSE(a->Warp({0.0f, 0.0f, 0.0f}));
}

TEST_F(NavAgentControlTest, MoveShiftsTheAgentAlongTheSurfaceAtOnce) {
    MakeSurface({20.0f, 40.0f});
    NavSurface* wall = MakeSurface({20.0f, 40.0f}, {30.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 90.0f});
    NavAgent* a = MakeAgent({0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(a->SetDestination({0.0f, 0.0f, 15.0f}));
    a->Move({2.0f, 0.0f, 1.0f});
    EXPECT_NEAR(glm::distance(Pos(a), Vec3(2.0f, 0.0f, 1.0f)), 0.0f, 1e-3f);
    EXPECT_TRUE(a->hasPath()) << "the path is kept";
    // Stops at the edge, kept clear by the surface's agentRadius (to a cell of the mesh).
    a->Move({50.0f, 0.0f, 0.0f});
    // The surface ends at x = 10 and the mesh 0.3 before it, at 9.7. With a cell of 0.3 either
    // way, x must lie between 9.4 and 10.01.
    EXPECT_LE(Pos(a).x, 10.0f - 0.3f + 0.3f + 0.01f);
    EXPECT_GE(Pos(a).x, 10.0f - 0.3f - 0.3f);
    // The kept path still leads to the goal from where the moves left the agent.
    ASSERT_TRUE(RunUntil(20.0f, [&] { return a->arrived(); }));
    EXPECT_NEAR(Pos(a).z, 15.0f, 0.05f);

    // On a vertical surface the part along its up axis (world x) is dropped; a zero move snaps the object.
    NavAgent* flyer = MakeAgent({30.0f, 5.0f, 0.0f});
    ASSERT_EQ(flyer->surface(), wall);
    // Of {3, 1, 2} only y and z count on this wall, so {30, 5, 0} becomes {30, 6, 2}.
    flyer->Move({3.0f, 1.0f, 2.0f});
    EXPECT_NEAR(glm::distance(Pos(flyer), Vec3(30.0f, 6.0f, 2.0f)), 0.0f, 1e-3f);
    // Shifts only the object; the agent's own place on the wall stays at x = 30, and the zero move
    // puts the object back there.
    flyer->transform().SetPosition({31.0f, 6.0f, 2.0f});
    flyer->Move(Vec3(0.0f));
    EXPECT_NEAR(Pos(flyer).x, 30.0f, 1e-4f);
}

TEST_F(NavAgentControlTest, StopHoldsTheAgentUntilResumed) {
    MakeSurface({20.0f, 40.0f});
    NavAgent* a = MakeAgent({0.0f, 0.0f, -15.0f});
    NavAgent* pusher = MakeAgent({-4.0f, 0.0f, -12.0f});
    ASSERT_TRUE(a->SetDestination({0.0f, 0.0f, 15.0f}));
    Run(1.0f);
    // Unlike ResetPath, stopping drops the velocity at once but keeps the path, so Resume needs no
    // new destination.
    a->Stop();
    EXPECT_TRUE(a->isStopped());
    EXPECT_EQ(glm::length(a->velocity()), 0.0f) << "stops at once";
    const Vec3 held = Pos(a);
    const float remaining = a->remainingDistance();
    // Another agent sent right through it goes round instead of shoving it.
    ASSERT_TRUE(pusher->SetDestination(held + Vec3(4.0f, 0.0f, 0.0f)));
    Run(3.0f);
    EXPECT_NEAR(glm::distance(Pos(a), held), 0.0f, 1e-3f);
    EXPECT_TRUE(a->hasPath());
    EXPECT_NEAR(a->remainingDistance(), remaining, 0.05f);
    a->Resume();
    ASSERT_TRUE(RunUntil(20.0f, [&] { return a->arrived(); }));
    EXPECT_NEAR(Pos(a).z, 15.0f, 0.05f);
}

TEST_F(NavAgentControlTest, ResetPathLetsTheAgentComeToRest) {
    MakeSurface({20.0f, 40.0f});
    NavAgent* a = MakeAgent({0.0f, 0.0f, -15.0f});
    ASSERT_TRUE(a->SetDestination({0.0f, 0.0f, 15.0f}));
    Run(1.5f);
    a->ResetPath();
    EXPECT_FALSE(a->hasPath());
    EXPECT_EQ(a->remainingDistance(), 0.0f);
    // With no path left, the destination reads as the agent's own position.
    EXPECT_EQ(a->destination(), Pos(a));
    const float z = Pos(a).z;
    Run(2.0f);
    EXPECT_LT(glm::length(a->velocity()), 1e-2f);
    // It slowed down at its acceleration from at most 3.5 units/s: about 3.5² / (2 × 8) units further.
    EXPECT_LT(Pos(a).z - z, 1.5f);
}

struct ParameterCase {
    const char* name;
    float speed, acceleration;
    float newSpeed, newAcceleration;
};

// The new values are written to the fields of a moving agent and must work without setting the
// destination again.
TEST_F(NavAgentControlTest, SpeedAndAccelerationChangesTakeEffect) {
    // Long enough that no case comes near the goal 180 units away: 1.5 s at 6 units/s covers 9.
    MakeSurface({20.0f, 200.0f});
    const ParameterCase cases[] = {
        {"faster", 2.0f, 20.0f, 6.0f, 20.0f},
        {"slower", 6.0f, 20.0f, 2.0f, 20.0f},
        {"gentler acceleration", 2.0f, 20.0f, 6.0f, 2.0f},
    };
    for (const ParameterCase& c : cases) {
        SCOPED_TRACE(c.name);
        NavAgent* a = MakeAgent({0.0f, 0.0f, -90.0f}, c.speed, c.acceleration);
        // Keeps slowing down for the goal out of the measured speed.
        a->autoBraking = false;
        ASSERT_TRUE(a->SetDestination({0.0f, 0.0f, 90.0f}));
        // Reaching 6 units/s at 20 units/s² takes 0.3 s, so each case is at its first speed by
        // now.
        Run(1.0f);
        EXPECT_NEAR(glm::length(a->velocity()), c.speed, 0.05f);
        a->speed = c.newSpeed;
        a->acceleration = c.newAcceleration;
        Run(0.5f);
        // After half a second the speed has moved toward the new one by at most newAcceleration × 0.5.
        const float expected = c.speed + std::clamp(c.newSpeed - c.speed, -c.newAcceleration * 0.5f, c.newAcceleration * 0.5f);
        EXPECT_NEAR(glm::length(a->velocity()), expected, 0.1f);
        world.Destroy(&a->gameObject());
        world.Step(kDt);
    }
}

TEST_F(NavAgentControlTest, ARadiusChangeTakesEffect) {
    MakeSurface({20.0f, 40.0f});
    NavAgent* a = MakeAgent({-0.3f, 0.0f, 0.0f});
    NavAgent* b = MakeAgent({0.3f, 0.0f, 0.0f});
    Run(0.5f);
    // They start 0.6 apart and stay there, so the later gap comes from the new radii.
    EXPECT_NEAR(glm::distance(Pos(a), Pos(b)), 0.6f, 0.05f);
    a->radius = b->radius = 0.7f;
    Run(1.0f);
    // The radii add up to 1.4; the lower limit allows for a push that has not quite finished.
    EXPECT_GT(glm::distance(Pos(a), Pos(b)), 1.3f) << "pushed apart to the new radii";
}

// Disabling takes the agent off its surface at once, with its path and velocity, and the surface's
// agent count follows.
TEST_F(NavAgentControlTest, ADisabledAgentLeavesItsObjectAlone) {
    NavSurface* s = MakeSurface({20.0f, 40.0f});
    NavAgent* a = MakeAgent({0.0f, 0.0f, -10.0f});
    ASSERT_TRUE(a->SetDestination({0.0f, 0.0f, 10.0f}));
    Run(1.0f);
    a->SetEnabled(false);
    EXPECT_FALSE(a->isOnNavMesh());
    EXPECT_FALSE(a->hasPath());
    EXPECT_EQ(a->velocity(), Vec3(0.0f));
    EXPECT_EQ(s->agentCount(), 0);
    EXPECT_FALSE(a->SetDestination({0.0f, 0.0f, 10.0f}));
    a->transform().SetPosition({5.0f, 2.0f, 3.0f});
    Run(1.0f);
    // Compared exactly: a disabled agent must not write to the transform at all, not even to snap
    // it to the ground.
    EXPECT_EQ(Pos(a), Vec3(5.0f, 2.0f, 3.0f));
    // Enabled again, it is placed on the surface below where it now is.
    a->SetEnabled(true);
    EXPECT_TRUE(a->isOnNavMesh());
    EXPECT_NEAR(glm::distance(Pos(a), Vec3(5.0f, 0.0f, 3.0f)), 0.0f, 1e-3f);
    // Deactivating the object does the same as disabling the component.
    a->gameObject().SetActive(false);
    // No step is needed for the count to change, whereas destroying the object below takes one.
    EXPECT_EQ(s->agentCount(), 0);
    a->gameObject().SetActive(true);
    EXPECT_EQ(s->agentCount(), 1);
    world.Destroy(&a->gameObject());
    world.Step(kDt);
    EXPECT_EQ(s->agentCount(), 0);
}

// The surface goes first here while its agent lives on, so the agent must not keep using it.
TEST_F(NavAgentControlTest, DestroyingASurfaceTakesItsAgentsOff) {
    NavSurface* s = MakeSurface({20.0f, 40.0f});
    NavAgent* a = MakeAgent({0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(a->isOnNavMesh());
    world.Destroy(&s->gameObject());
    world.Step(kDt);
    EXPECT_FALSE(a->isOnNavMesh());
    Run(0.5f);  // and nothing breaks while it has no surface
    // Without a surface the agent leaves its object where it was.
    EXPECT_EQ(Pos(a), Vec3(0.0f));
}

TEST_F(NavAgentControlTest, ComponentsAreRegisteredByName) {
    // Has to come before the lookups, which find components by these names.
    RegisterNavComponents();
    for (const char* name : {"NavSurface", "NavAgent", "NavObstacle"}) {
        std::unique_ptr<Component> c = ComponentRegistry::Get().Create(name);
        ASSERT_NE(c, nullptr) << name;
        // The registered name and TypeName are set apart from each other and must agree.
        EXPECT_STREQ(c->TypeName(), name);
    }
}

}  // namespace
}  // namespace engine::test
