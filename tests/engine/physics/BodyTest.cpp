// Rigid bodies: fixed steps, gravity and drag, kinematic following, teleports, switching modes;
// colliders that follow a body; component registration.
#include <cmath>

#include "engine/content/ComponentRegistry.h"
#include "tests/engine/physics/PhysicsTestUtil.h"

namespace engine::test {
namespace {

TEST_F(PhysicsTest, FixedStepsPerFrame) {
    struct Case {
        const char* what;
        float dt;
        int frames;
        std::uint64_t steps;
    };
    // The counts fit a fixed step of 1/60 s with leftover time carried between frames: ten frames
    // of 1/120 s add up to five steps. A frame of 0.25 s holds 15 steps, of which five run, so two
    // frames give 10.
    const Case cases[] = {
        {"one per frame at 60 fps", 1.0f / 60.0f, 10, 10},
        {"two per frame at 30 fps", 1.0f / 30.0f, 10, 20},
        {"one every other frame at 120 fps", 1.0f / 120.0f, 10, 5},
        {"capped at five; the rest is dropped", 0.25f, 2, 10},
        {"no time, no step", 0.0f, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        PhysicsSystem& p = PhysicsSystem::Of(w);
        for (int i = 0; i < c.frames; ++i) w.Step(c.dt);
        EXPECT_EQ(p.stepCount(), c.steps);
    }
}

TEST_F(PhysicsTest, DynamicBodyFallsAndWritesItsTransform) {
    struct Case {
        const char* what;
        bool gravity;
        float drag;
        Vec3 velocity;
        Vec3 expected;  // position after one second, from (0, 10, 0)
        float tolerance;
    };
    // Distance fallen in one second from rest, about -4.9, so the ball should end near y = 5.1.
    // The 0.1 tolerance leaves room for stepping: updating velocity before position in 60 steps
    // gives 4.99 instead.
    const float fall = -0.5f * 9.81f;
    const Case cases[] = {
        {"gravity", true, 0, {0, 0, 0}, {0, 10 + fall, 0}, 0.1f},
        {"no gravity, coasting", false, 0, {2, 0, 0}, {2, 10, 0}, 0.02f},
        // v(t) = 2 e^−t, so x(1) = 2 (1 − e^−1).
        {"no gravity, drag 1", false, 1, {2, 0, 0}, {2 * (1 - std::exp(-1.0f)), 10, 0}, 0.03f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SphereCollider* ball = Sphere(c.what, {0, 10, 0}, 0.5f);
        auto* rb = ball->gameObject().AddComponent<Rigidbody>();
        rb->useGravity = c.gravity;
        rb->drag = c.drag;
        rb->SetVelocity(c.velocity);
        Frames(60);
        const Vec3 p = ball->transform().position();
        EXPECT_NEAR(p.x, c.expected.x, c.tolerance);
        EXPECT_NEAR(p.y, c.expected.y, c.tolerance);
        EXPECT_NEAR(p.z, c.expected.z, c.tolerance);
        world.Destroy(&ball->gameObject());
        Frames(1);
    }
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsTransformAndReportsItsSpeed) {
    BoxCollider* mover = Box("Mover", {0, 0, 0}, {1, 1, 1});
    auto* rb = mover->gameObject().AddComponent<Rigidbody>();
    rb->isKinematic = true;
    Frames(1);
    for (int i = 1; i <= 30; ++i) {
        // Moves 0.05 units per frame, which is 3 units/s and ends at x = 1.5. No velocity is ever
        // set here, so the reported one has to come from the movement of the transform.
        mover->transform().SetPosition({3.0f * float(i) / 60.0f, 0, 0});
        Frames(1);
    }
    EXPECT_NEAR(rb->velocity().x, 3.0f, 0.05f);
    EXPECT_FLOAT_EQ(mover->transform().position().y, 0.0f);  // no gravity on a kinematic body
    RaycastHit hit;
    // The ray goes down through x = 1.5, which the unit box covers only if its collider moved
    // along; at the start it ended at x = 0.5.
    ASSERT_TRUE(Physics::Raycast(world, {1.5f, 5, 0}, {0, -1, 0}, 10, LayerMask{1}, hit));
    EXPECT_EQ(hit.collider, mover);
}

TEST_F(PhysicsTest, SwitchingBetweenKinematicAndDynamic) {
    SphereCollider* ball = Sphere("Ball", {0, 10, 0}, 0.5f);
    auto* rb = ball->gameObject().AddComponent<Rigidbody>();
    rb->isKinematic = true;
    Frames(30);
    EXPECT_FLOAT_EQ(ball->transform().position().y, 10.0f);
    // Turning dynamic: it falls, starting with the velocity asked for while kinematic.
    rb->SetKinematic(false);
    rb->SetVelocity({0, 5, 0});
    Frames(1);
    // One step of gravity takes off 9.81 / 60, about 0.16, leaving 4.84.
    EXPECT_NEAR(rb->velocity().y, 5.0f - 9.81f / 60.0f, 0.05f);
    Frames(59);
    // After a second the ball is near 10 + 5 - 4.9 = 10.1, against 15 without gravity; the limit
    // of 11 separates the two.
    EXPECT_LT(ball->transform().position().y, 10.0f + 5.0f - 4.0f);
    // Back to kinematic: it stops where it is and follows its transform again.
    rb->SetKinematic(true);
    Frames(1);
    const float y = ball->transform().position().y;
    Frames(30);
    EXPECT_FLOAT_EQ(ball->transform().position().y, y);
    EXPECT_NEAR(glm::length(rb->velocity()), 0.0f, 1e-4f);
}

TEST_F(PhysicsTest, SettingADynamicBodysTransformTeleportsIt) {
    SphereCollider* ball = Sphere("Ball", {0, 10, 0}, 0.5f);
    auto* rb = ball->gameObject().AddComponent<Rigidbody>();
    rb->useGravity = false;
    rb->SetVelocity({1, 0, 0});
    Frames(30);
    ball->transform().SetPosition({100, 0, 0});
    Frames(30);
    // Half a second at 1 unit/s carries the ball from 100 to 100.5. The jump itself must not show
    // up as speed, so the velocity stays 1.
    EXPECT_NEAR(ball->transform().position().x, 100.5f, 0.02f);
    EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-3f);
}

TEST_F(PhysicsTest, CollidersFollowTheirBody) {
    // A falling crate with a second box on its own object and a trigger on a child without a body.
    BoxCollider* crate = Box("Crate", {0, 10, 0}, {1, 1, 1});
    auto* extra = crate->gameObject().AddComponent<BoxCollider>();
    extra->center = {3, 0, 0};
    auto* rb = crate->gameObject().AddComponent<Rigidbody>();
    // Has no Rigidbody of its own, so its collider belongs to the one on the parent crate.
    GameObject* sensor = Object("Sensor", {0, 10, 3}, &crate->transform());
    auto* sensorCollider = sensor->AddComponent<SphereCollider>();
    sensorCollider->isTrigger = true;
    EXPECT_EQ(extra->attachedRigidbody(), rb);
    EXPECT_EQ(sensorCollider->attachedRigidbody(), rb);
    Frames(60);
    const float y = crate->transform().position().y;
    ASSERT_LT(y, 6.0f);
    struct Probe {
        float x, z;
        const Collider* expected;
    };
    for (const Probe& p : {Probe{0, 0, crate}, Probe{3, 0, extra}, Probe{0, 3, sensorCollider}}) {
        RaycastHit hit;
        // Each ray starts at y = 20 above the probed offset and meets the top of the shape, half a
        // unit above its centre. The trigger is hit as well.
        ASSERT_TRUE(Physics::Raycast(world, {p.x, 20, p.z}, {0, -1, 0}, 100, LayerMask{1}, hit));
        EXPECT_EQ(hit.collider, p.expected);
        EXPECT_NEAR(hit.point.y, y + 0.5f, 0.05f);
    }
    // Disabling the body's own collider hands the body its next one.
    crate->SetEnabled(false);
    Frames(1);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast(world, {0, 20, 0}, {0, -1, 0}, 100, LayerMask{1}, hit));
    ASSERT_TRUE(Physics::Raycast(world, {3, 20, 0}, {0, -1, 0}, 100, LayerMask{1}, hit));
    EXPECT_EQ(hit.collider, extra);
    // The body has been falling for about a second, so one more frame drops it by about 0.16, more
    // than the 0.1 asked for.
    EXPECT_LT(crate->transform().position().y, y - 0.1f);  // still falling
}

TEST_F(PhysicsTest, SizeChangesArePickedUp) {
    BoxCollider* zone = Box("Zone", {0, 0, 0}, {1, 1, 1}, true);
    SphereCollider* ball = Sphere("Ball", {0, 0, 3}, 0.5f);
    Frames(2);
    EXPECT_TRUE(Rec(zone).triggers.empty());
    // The ball's surface was 2 units from the zone; at radius 3 it reaches the zone's centre.
    ball->radius = 3.0f;
    Frames(1);
    EXPECT_EQ(Rec(zone).TriggersWith("Ball"), 1);
    zone->size = {0.1f, 0.1f, 0.1f};
    ball->radius = 0.5f;
    // Zone and ball are now 2.45 units apart, and this frame lets the contact end. Without it the
    // larger zone would just continue the first contact and no second entry would be counted.
    Frames(1);
    zone->size = {10, 10, 10};
    Frames(1);
    EXPECT_EQ(Rec(zone).TriggersWith("Ball"), 2);
}

TEST(PhysicsComponents, RegisteredUnderTheirTypeNames) {
    // Create finds types by name, so registration has to come first.
    RegisterPhysicsComponents();
    for (const char* name :
         {"BoxCollider", "SphereCollider", "CapsuleCollider", "Rigidbody", "CharacterJoint", "HingeJoint"}) {
        std::unique_ptr<Component> c = ComponentRegistry::Get().Create(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_STREQ(c->TypeName(), name);
    }
    EXPECT_EQ(CapsuleCollider().direction, 1);
    EXPECT_FALSE(Rigidbody().isKinematic);
    EXPECT_TRUE(Rigidbody().useGravity);
    EXPECT_FLOAT_EQ(Rigidbody().mass, 1.0f);
}

}  // namespace
}  // namespace engine::test
