// Facing the agent's motion within a mode, and the forced alignments.
#include <gtest/gtest.h>

#include <cmath>

#include "crowd/Aligner.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavSurface.h"
#include "engine/scene/World.h"

namespace skycrowd::test {
namespace {

using engine::Quat;
using engine::Vec3;
using engine::Vec4;
using AlighType = Aligner::AlighType;

constexpr float kDt = 1.0f / 60.0f;

// Degrees between two directions.
float AngleBetween(Vec3 a, Vec3 b) {
    // Rounding can push the dot product of two unit vectors slightly past 1, for which acos
    // returns NaN; the clamp prevents that.
    const float c = glm::dot(glm::normalize(a), glm::normalize(b));
    return std::acos(std::clamp(c, -1.0f, 1.0f)) * engine::kRad2Deg;
}

bool SameRotation(Quat a, Quat b, float tolerance = 1e-4f) {
    // A quaternion and its negative describe the same rotation, hence the absolute value. The dot
    // product is the cosine of half the angle between them, so the default tolerance accepts a
    // difference of about 1.6 degrees.
    return std::abs(glm::dot(a, b)) > 1.0f - tolerance;
}

// A figure as the units carry it: the agent on the root, the aligner on the body below it.
class AlignerTest : public ::testing::Test {
  protected:
    engine::World world;
    engine::NavSurface* surface = nullptr;
    engine::NavAgent* agent = nullptr;
    Aligner* aligner = nullptr;

    void MakeSurface(Vec3 euler = Vec3(0.0f)) {
        world.BeginBatch();
        engine::GameObject* go = world.CreateObject("Surface");
        go->transform().SetEulerAngles(euler);
        surface = go->AddComponent<engine::NavSurface>();
        surface->size = {10.0f, 40.0f};
        world.EndBatch();
    }
    // `at` in the surface's frame.
    void MakeFigure(Vec3 at, float speed, AlighType mode) {
        world.BeginBatch();
        engine::GameObject* root = world.CreateObject("Unit");
        root->transform().SetPosition(surface->SurfaceToWorld(at));
        agent = root->AddComponent<engine::NavAgent>();
        agent->speed = speed;
        agent->acceleration = 50.0f;
        agent->angularSpeed = 720.0f;
        agent->radius = 0.3f;
        // The aligner sits on a child so that it can turn the body independently of the root,
        // which the agent moves and may turn itself.
        engine::GameObject* body = world.CreateChild("Body", root->transform());
        aligner = body->AddComponent<Aligner>();
        aligner->alighType = mode;
        world.EndBatch();
    }
    void GoTo(Vec3 surfacePoint) {
        // A failed ASSERT returns from this helper only; the calling test carries on, which is why
        // the tests check the agent's speed themselves.
        ASSERT_TRUE(agent->SetDestination(surface->SurfaceToWorld(surfacePoint)));
    }
    void Run(float seconds) {
        // Adding a half rounds to the nearest frame count. Without it, 2 seconds could come out
        // just under 120 and be cut to 119.
        for (int i = 0; i < int(seconds / kDt + 0.5f); ++i) world.Step(kDt);
    }
    Vec3 BodyForward() const { return aligner->transform().forward(); }
};

TEST_F(AlignerTest, FindsTheAgentAboveItOnCreation) {
    MakeSurface();
    MakeFigure({0, 0, 0}, 1.0f, AlighType::ZX);
    EXPECT_EQ(aligner->agent.get(), agent);
}

TEST_F(AlignerTest, AgentMovingAlongZInZXFacesZ) {
    MakeSurface();
    MakeFigure({0, 0, -5}, 1.0f, AlighType::ZX);
    // Start facing sideways, so that the alignment has something to undo.
    agent->transform().SetEulerAngles({0, 90, 0});
    GoTo({0, 0, 5});
    Run(2.0f);
    // The facing follows the motion, so the result means something only while the agent is still
    // moving: at speed 1 it needs about 10 seconds for this path.
    ASSERT_GT(glm::length(agent->velocity()), 0.5f);
    EXPECT_LT(AngleBetween(BodyForward(), {0, 0, 1}), 1.0f);
    EXPECT_NEAR(aligner->transform().up().y, 1.0f, 1e-4f);  // yaw only: the body stays upright
}

TEST_F(AlignerTest, ClimbingAgentInZYPitchesByTheWeightedDirection) {
    // A slope of 45 degrees: the agent climbs along (0, 1, 1).
    MakeSurface({-45, 0, 0});
    MakeFigure({0, 0, -5}, 2.0f, AlighType::ZY);
    GoTo({0, 0, 10});
    Run(2.0f);
    const Vec3 v = agent->velocity();
    ASSERT_GT(glm::length(v), 1.0f);
    // Confirms the climb really is at 45 degrees, since the expected pitch below is worked out
    // from equal y and z.
    ASSERT_NEAR(v.y, v.z, 0.05f * glm::length(v));

    const Vec3 f = BodyForward();
    // The vertical part of the motion counts 2.5 times in this mode, so an even climb gives
    // atan2(2.5, 1), about 68.2 degrees, and not 45.
    const float pitch = std::atan2(f.y, f.z) * engine::kRad2Deg;
    EXPECT_NEAR(pitch, std::atan2(2.5f, 1.0f) * engine::kRad2Deg, 1.0f);  // about 68 degrees
    EXPECT_NEAR(pitch, 68.2f, 1.0f);
    EXPECT_NEAR(f.x, 0.0f, 1e-3f);
}

TEST_F(AlignerTest, AgentBarelyMovingKeepsTheLastTarget) {
    MakeSurface();
    MakeFigure({0, 0, 0}, 2.0f, AlighType::ZX);
    GoTo({4, 0, 0});
    Run(3.0f);  // arrived and standing
    // Keeps the target from the finished walk along x, so that the slow walk along -z can be shown
    // not to replace it.
    const Quat facingX = aligner->targetRotation();
    ASSERT_LT(AngleBetween(facingX * Vec3(0, 0, 1), {1, 0, 0}), 1.0f);

    // Squared speed not above 0.0001: the motion's direction does not count.
    agent->speed = 0.009f;
    GoTo({0, 0, -4});
    Run(1.5f);
    const float speed = glm::length(agent->velocity());
    ASSERT_GT(speed, 0.0f);
    ASSERT_LE(speed * speed, 0.0001f);
    EXPECT_TRUE(SameRotation(aligner->targetRotation(), facingX));
    EXPECT_LT(AngleBetween(BodyForward(), {1, 0, 0}), 1.0f);
}

TEST_F(AlignerTest, LerpTurnsByTheSensitivityShareOfTheWay) {
    MakeSurface();
    MakeFigure({0, 0, 0}, 2.0f, AlighType::All);
    aligner->lerpRotation = true;
    aligner->Sensetivity = 3.0f;
    agent->updateRotation = false;  // the root stays put: only the aligner turns the body
    GoTo({6, 0, 0});
    Quat before = aligner->transform().rotation();
    // Stops at the first frame in which the agent is clearly moving. By then `before` holds the
    // rotation from just ahead of that step, which is the input the blend below needs.
    for (int i = 0; i < 60 && glm::length(agent->velocity()) < 0.05f; ++i) {
        before = aligner->transform().rotation();
        world.Step(kDt);
    }
    ASSERT_GT(glm::length(agent->velocity()), 0.05f);
    // The share is 3/60, so each frame turns the body by 0.05 of the remaining way.
    const Quat expected = engine::Nlerp(before, aligner->targetRotation(), kDt * 3.0f);
    EXPECT_TRUE(SameRotation(aligner->transform().rotation(), expected));
    // Tells the gradual turn from a snap: after one frame the body must not have reached the
    // target yet.
    EXPECT_FALSE(SameRotation(aligner->transform().rotation(), aligner->targetRotation(), 1e-3f));

    Run(3.0f);  // the share compounds: after a while the body faces the motion
    EXPECT_LT(AngleBetween(BodyForward(), {1, 0, 0}), 2.0f);
}

// The modes work on the components (x, y, z, w), not on angles.
TEST(AlignerModes, RestrictZeroesOrSetsComponents) {
    // All four components are nonzero and differ from each other, so a cleared or exchanged one
    // cannot go unnoticed.
    const Quat q = engine::NormalizeSafe(engine::QuatFromXYZW({0.1f, 0.7f, 0.2f, 0.68f}));
    const Vec4 c = engine::QuatXYZW(q);
    // In subZY the 180 is written into the y component itself. After normalising, y outweighs the
    // rest, which leaves almost a half turn about the y axis.
    struct Case {
        AlighType type;
        Vec4 expected;  // before normalising
    } cases[] = {
        {AlighType::ZX, {0, c.y, 0, c.w}},
        {AlighType::ZY, {c.x, 0, 0, c.w}},
        {AlighType::subZY, {c.x, 180, 0, c.w}},
        {AlighType::YX, {0, 0, c.z, c.w}},
        {AlighType::All, c},
        {AlighType::LocalZX, c},
        {AlighType::LocalZY, c},
        {AlighType::LocalYX, c},
        {AlighType::LocalAll, c},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.type));
        const Quat want = engine::NormalizeSafe(engine::QuatFromXYZW(k.expected));
        EXPECT_TRUE(SameRotation(Aligner::Restrict(q, k.type), want));
    }
    // Nothing left to normalise: upright rather than undefined.
    const Quat pitchHalfTurn = engine::QuatFromXYZW({1, 0, 0, 0});
    // ZX clears x and z, and here y and w are zero already, so no component is left and the
    // identity is expected.
    EXPECT_TRUE(SameRotation(Aligner::Restrict(pitchHalfTurn, AlighType::ZX), engine::kIdentity));
}

TEST(AlignerForce, EachTypeMixesTheCurrentAndTheParentRotation) {
    engine::World world;
    engine::GameObject* parent = world.CreateObject("Unit");
    // Tilted about all three axes, so that each component taken from the parent differs from zero
    // and shows up in the result.
    parent->transform().SetEulerAngles({20, 50, 10});
    engine::GameObject* body = world.CreateChild("Body", parent->transform());
    auto* aligner = body->AddComponent<Aligner>();
    const Quat start = engine::EulerToQuat({-35, 120, 25});
    const Vec4 r = engine::QuatXYZW(start);
    const Vec4 p = engine::QuatXYZW(parent->transform().rotation());

    // ZX, ZY and YX each take one component from the parent, clear another and keep the other two
    // from the current rotation. LocalAll ends at the identity whatever the parent's rotation is,
    // and the remaining types change nothing.
    struct Case {
        AlighType type;
        Vec4 expected;
    } cases[] = {
        {AlighType::ZX, {0, p.y, r.z, r.w}},
        {AlighType::ZY, {p.x, r.y, 0, r.w}},
        {AlighType::YX, {r.x, 0, p.z, r.w}},
        {AlighType::LocalAll, {0, 0, 0, 1}},
        {AlighType::All, r},
        {AlighType::subZY, r},
        {AlighType::LocalZX, r},
        {AlighType::LocalZY, r},
        {AlighType::LocalYX, r},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.type));
        // Set again for each case, because forceAlign builds on the current rotation and the
        // previous case has altered it.
        body->transform().SetRotation(start);
        aligner->forceAlign(k.type);
        const Quat want = engine::NormalizeSafe(engine::QuatFromXYZW(k.expected));
        EXPECT_TRUE(SameRotation(body->transform().rotation(), want));
    }
}

}  // namespace
}  // namespace skycrowd::test
