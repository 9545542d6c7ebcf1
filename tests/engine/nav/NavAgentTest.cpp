/*
 * Drives navigation agents through a real world and compares where they end up, how fast they move
 * and what distance they report with values worked out by hand. A test builds a surface, adds
 * agents and sometimes box obstacles, sends destinations and samples state in a callback after
 * each stepped frame. Obstacles reshape the mesh during a step, so a frame is stepped between
 * changing one and checking the result. Loops over cases destroy their agent before the next case
 * begins.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/engine/nav/NavFixture.h"

namespace engine::test {
namespace {

using NavAgentTest = NavFixture;

// [SECTION] Arrival

struct ArrivalCase {
    // At a constant rate, stopping from full speed takes speed squared over twice the
    // acceleration. For 3.5 and 8 that is about 0.77 units; for 20 and 5 it is 40, more than the
    // whole 35-unit trip, so that agent has to brake before it ever reaches full speed.
    float speed, acceleration, stoppingDistance;
};

TEST_F(NavAgentTest, BrakingAgentsStopAtTheDestinationWithoutOvershoot) {
    const ArrivalCase cases[] = {{3.5f, 8.0f, 0.0f},
                                 {1.0f, 5.0f, 0.0f},
                                 {10.0f, 50.0f, 0.0f},
                                 {20.0f, 5.0f, 0.0f},
                                 {5.0f, 8.0f, 1.5f}};
    MakeSurface({20.0f, 60.0f});
    for (const ArrivalCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " acceleration " << c.acceleration
                                        << " stopping " << c.stoppingDistance);
        NavAgent* a = MakeAgent({0.0f, 0.0f, -20.0f}, c.speed, c.acceleration);
        a->stoppingDistance = c.stoppingDistance;
        const Vec3 target(0.0f, 0.0f, 15.0f);
        ASSERT_TRUE(a->SetDestination(target));
        EXPECT_NEAR(a->remainingDistance(), 35.0f, 0.05f);

        // The start value lies below any position on the surface, so the first sample replaces it.
        // The error is sampled before arrival only, because an arrived agent reports 0 even when
        // it stands 1.5 units short of the target.
        float furthest = -1e9f, worstRemainingError = 0.0f;
        const bool arrived = RunUntil(60.0f, [&] {
            furthest = std::max(furthest, Pos(a).z);
            if (!a->arrived())
                worstRemainingError =
                    std::max(worstRemainingError, std::abs(a->remainingDistance() - (target.z - Pos(a).z)));
            return a->arrived();
        });
        ASSERT_TRUE(arrived);
        Run(1.0f, [&] { furthest = std::max(furthest, Pos(a).z); });

        const float stop = target.z - c.stoppingDistance;
        EXPECT_LE(furthest, stop + 0.01f) << "passed the stopping point";
        EXPECT_NEAR(Pos(a).z, stop, 0.05f);
        EXPECT_NEAR(Pos(a).x, 0.0f, 0.05f);
        EXPECT_EQ(a->remainingDistance(), 0.0f);
        EXPECT_TRUE(a->hasPath());
        EXPECT_LT(glm::length(a->velocity()), 1e-3f);
        EXPECT_LT(worstRemainingError, 0.1f) << "remaining distance is not the distance left";
        world.Destroy(&a->gameObject());
        world.Step(kDt);
    }
}

TEST_F(NavAgentTest, WithoutBrakingTheAgentKeepsItsSpeedUpToTheDestination) {
    MakeSurface({20.0f, 60.0f});
    NavAgent* a = MakeAgent({0.0f, 0.0f, -20.0f}, 4.0f, 8.0f);
    a->autoBraking = false;
    ASSERT_TRUE(a->SetDestination({0.0f, 0.0f, 10.0f}));
    float speedNearEnd = 0.0f;
    ASSERT_TRUE(RunUntil(20.0f, [&] {
        // Keeps the last speed seen before arrival, since the agent may already be slowing in the
        // frame that reports it.
        if (!a->arrived()) speedNearEnd = glm::length(a->velocity());
        return a->arrived();
    }));
    EXPECT_GT(speedNearEnd, 3.8f) << "slowed down before the destination";
    EXPECT_EQ(a->remainingDistance(), 0.0f);
    Run(2.0f);
    EXPECT_LT(glm::length(a->velocity()), 1e-2f) << "coasts to a stop after arriving";
}

TEST_F(NavAgentTest, RemainingDistanceFollowsThePathAroundAnObstacle) {
    MakeSurface({20.0f, 40.0f});
    // The wall covers x from -6 to 6 on a surface ending at x = -10 and 10, which leaves 4 units
    // at each end. Even a path touching its corners measures 2 * sqrt(6² + 7.5²) + 1, about 20.2
    // units, hence the lower bound of 20.
    MakeBox({0.0f, 0.0f, 0.0f}, {12.0f, 2.0f, 1.0f});
    NavAgent* a = MakeAgent({0.0f, 0.0f, -8.0f});
    world.Step(kDt);  // carve
    ASSERT_TRUE(a->SetDestination({0.0f, 0.0f, 8.0f}));
    world.Step(kDt);
    // The way round the 12-wide wall is much longer than the straight 16 units.
    EXPECT_GT(a->remainingDistance(), 20.0f);
    ASSERT_TRUE(RunUntil(30.0f, [&] { return a->arrived(); }));
    EXPECT_NEAR(Pos(a).z, 8.0f, 0.05f);
}

// [SECTION] Crowds

TEST_F(NavAgentTest, FortyAgentsSentToOnePointSettleWithoutOverlapping) {
    MakeSurface({30.0f, 30.0f}, Vec3(0.0f), Vec3(0.0f), 64);
    std::vector<NavAgent*> agents;
    for (int i = 0; i < 40; ++i) {
        // Eight columns and five rows, 1.5 apart: x from -6 to 4.5 and z from -10 to -4. With a
        // radius of 0.3 nobody overlaps at the start, so an overlap found later comes from the
        // movement.
        const float x = -6.0f + float(i % 8) * 1.5f, z = -10.0f + float(i / 8) * 1.5f;
        agents.push_back(MakeAgent({x, 0.0f, z}, 3.5f, 8.0f, 0.3f));
    }
    for (NavAgent* a : agents) ASSERT_TRUE(a->SetDestination({0.0f, 0.0f, 5.0f}));
    // Runs for a fixed time rather than until arrival, because forty bodies cannot all stand on
    // one point.
    Run(20.0f);

    float closest = 1e9f, fastest = 0.0f;
    for (std::size_t i = 0; i < agents.size(); ++i) {
        fastest = std::max(fastest, glm::length(agents[i]->velocity()));
        for (std::size_t j = i + 1; j < agents.size(); ++j)
            closest = std::min(closest, glm::distance(Pos(agents[i]), Pos(agents[j])));
    }
    // Two radii of 0.3 make 0.6 between centres that just touch; 0.03 is the tolerated overlap.
    EXPECT_GE(closest, 0.6f - 0.03f);
    EXPECT_LT(fastest, 0.3f) << "the crowd did not settle";
    // They gathered round the point (from 9 to 16 units away) rather than stopping early.
    for (NavAgent* a : agents) EXPECT_LT(glm::distance(Pos(a), Vec3(0.0f, 0.0f, 5.0f)), 6.0f);
}

// [SECTION] Orientation of surfaces

TEST_F(NavAgentTest, OnAVerticalSurfaceAgentsMoveInTheYZPlane) {
    // Rotated about z: the surface's plane is the world's y–z plane at x = 0; it spans y 0..20.
    MakeSurface({20.0f, 60.0f}, {0.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 90.0f});
    NavAgent* a = MakeAgent({0.0f, 4.0f, -20.0f}, 10.0f, 30.0f);
    ASSERT_TRUE(a->isOnNavMesh());
    ASSERT_TRUE(a->SetDestination({0.0f, 14.0f, 10.0f}));
    float worstX = 0.0f;
    ASSERT_TRUE(RunUntil(20.0f, [&] {
        // One maximum covers both position and velocity, so a single bound shows that the agent
        // neither left the plane nor moved out of it.
        worstX = std::max(worstX, std::abs(Pos(a).x));
        const Vec3 v = a->velocity();
        worstX = std::max(worstX, std::abs(v.x));
        return a->arrived();
    }));
    EXPECT_LT(worstX, 1e-4f);
    EXPECT_NEAR(Pos(a).y, 14.0f, 0.05f);
    EXPECT_NEAR(Pos(a).z, 10.0f, 0.05f);
    // The object's up is the surface's up; it faces where it went.
    EXPECT_NEAR(std::abs(a->transform().up().x), 1.0f, 1e-3f);
    // The straight line from start to destination. A dot product above 0.95 allows about 18
    // degrees between it and the final facing.
    const Vec3 dir = glm::normalize(Vec3(0.0f, 10.0f, 30.0f));
    EXPECT_GT(glm::dot(a->transform().forward(), dir), 0.95f);
}

struct PlacementCase {
    const char* name;
    Vec3 at;
    int surface;  // 0 ground, 1 wall, -1 none
};

TEST_F(NavAgentTest, AnAgentIsPlacedOnTheSurfaceWhosePlaneIsNearest) {
    NavSurface* ground = MakeSurface({20.0f, 40.0f});
    NavSurface* wall = MakeSurface({20.0f, 40.0f}, {0.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 90.0f});
    // Height y is the distance to the ground's plane and x the distance to the wall's. The third
    // case has 2 against 0.5, so the wall wins; the fourth is 12 and 8 away, too far for either;
    // the last lies in both planes but 10 units past their ends at z = 20.
    const PlacementCase cases[] = {
        {"above the ground, in the wall", {0.0f, 3.0f, 0.0f}, 1},
        {"on the ground beside the wall", {2.0f, 0.0f, 5.0f}, 0},
        {"nearer the wall than the ground", {0.5f, 2.0f, 5.0f}, 1},
        {"out of reach of both", {8.0f, 12.0f, 0.0f}, -1},
        {"beyond the ends of both", {0.0f, 0.0f, 30.0f}, -1},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        NavAgent* a = MakeAgent(c.at);
        NavSurface* expected = c.surface == 0 ? ground : c.surface == 1 ? wall : nullptr;
        EXPECT_EQ(a->surface(), expected);
        EXPECT_EQ(a->isOnNavMesh(), expected != nullptr);
        if (expected) {
            // Placed at the nearest point of that surface.
            const Vec3 local = expected->WorldToSurface(Pos(a));
            EXPECT_NEAR(local.y, 0.0f, 1e-4f);
        } else {
            EXPECT_FALSE(a->SetDestination({0.0f, 0.0f, 0.0f}));
            EXPECT_EQ(Pos(a), c.at) << "an agent off the mesh leaves its object alone";
        }
        world.Destroy(&a->gameObject());
        world.Step(kDt);
    }
}

TEST_F(NavAgentTest, AnAgentOffTheMeshIsPlacedOnceASurfaceAppears) {
    // The agent exists before any surface does, so it starts unplaced and refuses destinations.
    // The step after the surface is made picks it up without a further call on the agent.
    NavAgent* a = MakeAgent({1.0f, 0.0f, 2.0f});
    EXPECT_FALSE(a->isOnNavMesh());
    EXPECT_FALSE(a->SetDestination({0.0f, 0.0f, 0.0f}));
    NavSurface* s = MakeSurface({10.0f, 10.0f});
    world.Step(kDt);
    EXPECT_EQ(a->surface(), s);
    s->SetEnabled(false);
    // No step in between: disabling the surface must release its agents at once and bring its
    // count back to 0.
    EXPECT_FALSE(a->isOnNavMesh());
    EXPECT_EQ(s->agentCount(), 0);
}

// [SECTION] Destinations

TEST_F(NavAgentTest, ARefusedDestinationChangesNothing) {
    MakeSurface({20.0f, 40.0f});
    NavAgent* a = MakeAgent({0.0f, 0.0f, -10.0f});
    ASSERT_TRUE(a->SetDestination({3.0f, 0.0f, 10.0f}));
    // One second of travel gives a non-zero velocity and a partly used path, so a refusal that
    // reset either would show.
    Run(1.0f);
    const Vec3 destination = a->destination();
    const float remaining = a->remainingDistance();
    const Vec3 velocity = a->velocity();

    const Vec3 refused[] = {
        {0.0f, 0.0f, 80.0f}, {30.0f, 0.0f, 0.0f}, {0.0f, 12.0f, 0.0f}, {0.0f, -9.0f, 5.0f}};
    for (Vec3 p : refused) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y << ", " << p.z);
        EXPECT_FALSE(a->SetDestination(p));
        EXPECT_EQ(a->destination(), destination);
        EXPECT_EQ(a->remainingDistance(), remaining);
        EXPECT_EQ(a->velocity(), velocity);
        EXPECT_TRUE(a->hasPath());
    }
    // The old destination is still being followed.
    ASSERT_TRUE(RunUntil(20.0f, [&] { return a->arrived(); }));
    EXPECT_NEAR(Pos(a).x, 3.0f, 0.05f);
    EXPECT_NEAR(Pos(a).z, 10.0f, 0.05f);
}

TEST_F(NavAgentTest, ADestinationNearTheSurfaceIsTakenToItsNearestPoint) {
    MakeSurface({20.0f, 40.0f});
    NavAgent* a = MakeAgent({0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(a->SetDestination({0.0f, 3.0f, 5.0f}));  // above the plane, within reach
    EXPECT_NEAR(a->destination().y, 0.0f, 1e-4f);
    EXPECT_NEAR(a->destination().z, 5.0f, 1e-3f);
    ASSERT_TRUE(a->SetDestination({10.5f, 0.0f, 0.0f}));  // just past the edge
    EXPECT_LT(a->destination().x, 10.0f);
}

// [SECTION] Obstacles

TEST_F(NavAgentTest, AnObstacleSwitchedOnTurnsAgentsAside) {
    MakeSurface({20.0f, 40.0f});
    // A wall across the straight way, inactive until switched on (as a gate does).
    NavObstacle* wall = MakeBox({0.0f, 0.5f, 0.0f}, {6.0f, 2.0f, 1.0f}, /*active=*/false);
    auto inWall = [](Vec3 p) { return std::abs(p.x) < 3.0f && std::abs(p.z) < 0.5f; };
    // Inside this test the name hides the fixture's Run method, so frames are advanced through
    // RunUntil and world.Step.
    struct Run {
        float widest = 0.0f;
        bool enteredWall = false;
        bool arrived = false;
    };
    // Sends a fresh agent from z = -8 to z = 8; `switchAt` switches the wall on after that many seconds.
    auto cross = [&](float switchAt) {
        Run r;
        NavAgent* a = MakeAgent({0.0f, 0.0f, -8.0f});
        // EXPECT rather than ASSERT, since the fatal form returns without a value and cannot be
        // used in a lambda that returns a result.
        EXPECT_TRUE(a->SetDestination({0.0f, 0.0f, 8.0f}));
        float t = 0.0f;
        r.arrived = RunUntil(30.0f, [&] {
            t += kDt;
            // Runs after the step, so a value of 0 switches the wall on at the end of the first
            // frame; a negative value leaves the wall as it is.
            if (switchAt >= 0.0f && t >= switchAt) wall->gameObject().SetActive(true);
            r.widest = std::max(r.widest, std::abs(Pos(a).x));
            r.enteredWall |= wall->gameObject().activeSelf() && inWall(Pos(a));
            return a->arrived();
        });
        EXPECT_NEAR(Pos(a).z, 8.0f, 0.05f);
        world.Destroy(&a->gameObject());
        world.Step(kDt);
        return r;
    };

    const Run straight = cross(-1.0f);
    EXPECT_TRUE(straight.arrived);
    EXPECT_LT(straight.widest, 0.05f);

    const Run early = cross(0.0f);
    EXPECT_EQ(wall->carvedSurfaceCount(), 1);
    EXPECT_TRUE(early.arrived);
    EXPECT_FALSE(early.enteredWall);
    EXPECT_GT(early.widest, 3.0f) << "went round the wall";

    wall->gameObject().SetActive(false);
    world.Step(kDt);
    EXPECT_EQ(wall->carvedSurfaceCount(), 0);
    // At 3.5 units/s the agent covers at most 2.8 units in 0.8 s, so it is no further than z =
    // -5.2 and the wall's near face at z = -0.5 still lies ahead.
    const Run late = cross(0.8f);  // switched on while the agent is on its way
    EXPECT_TRUE(late.arrived);
    EXPECT_FALSE(late.enteredWall);
    EXPECT_GT(late.widest, 3.0f);

    wall->gameObject().SetActive(false);
    world.Step(kDt);
    EXPECT_LT(cross(-1.0f).widest, 0.05f) << "switched off, the way is straight again";
}

// Many agents sent to one point ask the mesh the same question; a carving in between must change the answer.
TEST_F(NavAgentTest, ADestinationSentAgainAfterACarvingLandsOffTheObstacle) {
    MakeSurface({20.0f, 40.0f});
    NavObstacle* block = MakeBox({0.0f, 0.5f, 5.0f}, {4.0f, 2.0f, 4.0f}, /*active=*/false);
    NavAgent* a = MakeAgent({0.0f, 0.0f, -8.0f});
    NavAgent* b = MakeAgent({2.0f, 0.0f, -8.0f});
    const Vec3 goal(0.0f, 0.0f, 5.0f);
    ASSERT_TRUE(a->SetDestination(goal));
    ASSERT_TRUE(b->SetDestination(goal));
    EXPECT_NEAR(a->destination().z, 5.0f, 1e-3f);
    EXPECT_EQ(a->destination(), b->destination());
    block->gameObject().SetActive(true);
    world.Step(kDt);
    ASSERT_EQ(block->carvedSurfaceCount(), 1);
    ASSERT_TRUE(a->SetDestination(goal));
    ASSERT_TRUE(b->SetDestination(goal));
    const Vec3 d = a->destination();
    EXPECT_TRUE(std::abs(d.x) >= 2.0f || std::abs(d.z - 5.0f) >= 2.0f)
        << "inside the block: " << d.x << " " << d.z;
    EXPECT_EQ(b->destination(), d);
}

TEST_F(NavAgentTest, MovedAndRotatedObstaclesAreCarvedAtTheirNewPose) {
    MakeSurface({20.0f, 40.0f});
    NavObstacle* bar = MakeBox({0.0f, 0.0f, 0.0f}, {8.0f, 2.0f, 0.6f});
    world.Step(kDt);
    NavSystem& nav = NavSystem::Of(world);
    NavSurface* s = nav.surfaces().front();
    // NearestPoint may succeed by returning a point beside the obstacle, so a result more than
    // 0.05 away counts as blocked too.
    auto blocked = [&](Vec3 p) {
        Vec3 onMesh;
        return !nav.NearestPoint(*s, p, &onMesh) || glm::distance(onMesh, p) > 0.05f;
    };
    EXPECT_TRUE(blocked({3.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(blocked({0.0f, 0.0f, 3.0f}));
    // A quarter turn about y lays the bar along z.
    bar->transform().SetEulerAngles({0.0f, 90.0f, 0.0f});
    world.Step(kDt);
    EXPECT_FALSE(blocked({3.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(blocked({0.0f, 0.0f, 3.0f}));
    // An eighth of a turn: along the diagonal x = z.
    bar->transform().SetEulerAngles({0.0f, 45.0f, 0.0f});
    world.Step(kDt);
    // Both points lie 2.83 from the centre, within the bar's half length of 4, and on
    // perpendicular diagonals, so the thin bar can cover just one of them.
    const bool diagonalA = blocked({2.0f, 0.0f, 2.0f}), diagonalB = blocked({2.0f, 0.0f, -2.0f});
    EXPECT_NE(diagonalA, diagonalB);
    // Rotating by +45 about y turns +x toward -z.
    EXPECT_TRUE(diagonalB);
    // The 45-degree turn is kept, so the blocked point at x = 2, z = -2 shifts to x = 2, z = 8,
    // and the old place must be free again.
    bar->transform().SetPosition({0.0f, 0.0f, 10.0f});
    world.Step(kDt);
    EXPECT_FALSE(blocked({2.0f, 0.0f, -2.0f}));
    EXPECT_TRUE(blocked({2.0f, 0.0f, 8.0f}));
}

}  // namespace
}  // namespace engine::test
