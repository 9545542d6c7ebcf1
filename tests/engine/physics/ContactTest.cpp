// Begin-of-contact callbacks: triggers (slow and fast crossings), collisions, what suppresses them.
#include <cmath>

#include "tests/engine/physics/PhysicsTestUtil.h"

namespace engine::test {
namespace {

// How the mover is driven and what it is.
struct CrossingCase {
    const char* name;
    float stepPerFrame;  // units moved along z each frame
    bool kinematicBody;  // a kinematic Rigidbody, else a bare collider following its transform
    bool moverIsTrigger;
};

class TriggerCrossing : public PhysicsTest, public ::testing::WithParamInterface<CrossingCase> {};

// A 0.5-unit gate at z = 5; the mover goes from z = 0 to z = 10 and back: two crossings.
TEST_P(TriggerCrossing, EntersOncePerCrossingOnBothObjects) {
    const CrossingCase& p = GetParam();
    BoxCollider* gate = Box("Gate", {0, 0, 5}, {4, 4, 0.5f}, true);
    SphereCollider* mover = Sphere("Mover", {0, 0, 0}, 0.3f, p.moverIsTrigger);
    if (p.kinematicBody) mover->gameObject().AddComponent<Rigidbody>()->isKinematic = true;
    Frames(2);

    auto travel = [&](float from, float to) {
        const float dir = to > from ? 1.0f : -1.0f;
        for (float z = from; dir * (to - z) > 1e-4f;) {
            z = dir > 0 ? std::min(z + p.stepPerFrame, to) : std::max(z - p.stepPerFrame, to);
            mover->transform().SetPosition({0, 0, z});
            Frames(1);
        }
        Frames(3);  // resting beyond the gate adds nothing
    };
    travel(0, 10);
    EXPECT_EQ(Rec(mover).TriggersWith("Gate"), 1);
    EXPECT_EQ(Rec(gate).TriggersWith("Mover"), 1);
    travel(10, 0);
    EXPECT_EQ(Rec(mover).TriggersWith("Gate"), 2);
    EXPECT_EQ(Rec(gate).TriggersWith("Mover"), 2);
    EXPECT_TRUE(Rec(mover).collisions.empty());
}

INSTANTIATE_TEST_SUITE_P(Movers, TriggerCrossing,
                         ::testing::Values(CrossingCase{"SlowCollider", 0.1f, false, false},
                                           CrossingCase{"FastCollider", 10.0f, false, false},
                                           CrossingCase{"SlowKinematic", 0.1f, true, false},
                                           CrossingCase{"FastKinematic", 10.0f, true, false},
                                           CrossingCase{"FastTriggerIntoTrigger", 10.0f, false, true},
                                           CrossingCase{"SlowTriggerIntoTrigger", 0.1f, true, true}),
                         [](const auto& tpi) { return std::string(tpi.param.name); });

TEST_F(PhysicsTest, FastCrossingBetweenTwoFramesOfSeveralSteps) {
    // A frame of 1/20 s takes three steps: the jump is split, and the crossing still counts once.
    BoxCollider* gate = Box("Gate", {0, 0, 5}, {4, 4, 0.5f}, true);
    SphereCollider* mover = Sphere("Mover", {0, 0, 0}, 0.3f);
    Frames(1);
    mover->transform().SetPosition({0, 0, 10});
    Frames(1, 1.0f / 20.0f);
    Frames(2);
    EXPECT_EQ(Rec(gate).TriggersWith("Mover"), 1);
    EXPECT_EQ(Rec(mover).TriggersWith("Gate"), 1);
}

TEST_F(PhysicsTest, DisabledColliderNeverFires) {
    BoxCollider* gate = Box("Gate", {0, 0, 5}, {4, 4, 0.5f}, true);
    SphereCollider* mover = Sphere("Mover", {0, 0, 0}, 0.3f);
    gate->SetEnabled(false);
    Frames(1);
    // Fast crossing, then a slow one that stops inside the gate.
    mover->transform().SetPosition({0, 0, 10});
    Frames(2);
    for (float z = 10; z > 5; z -= 0.25f) {
        mover->transform().SetPosition({0, 0, z});
        Frames(1);
    }
    EXPECT_TRUE(Rec(gate).triggers.empty());
    EXPECT_TRUE(Rec(mover).triggers.empty());

    // The mover sits inside the gate: enabling the gate is a contact that begins.
    gate->SetEnabled(true);
    Frames(3);
    EXPECT_EQ(Rec(gate).TriggersWith("Mover"), 1);
    EXPECT_EQ(Rec(mover).TriggersWith("Gate"), 1);

    // The mover's own collider off: leaving and coming back does nothing.
    mover->SetEnabled(false);
    mover->transform().SetPosition({0, 0, 0});
    Frames(1);
    mover->transform().SetPosition({0, 0, 5});
    Frames(2);
    EXPECT_EQ(Rec(gate).TriggersWith("Mover"), 1);
    // Deactivating the object takes its colliders out as well.
    mover->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(Rec(gate).TriggersWith("Mover"), 2);
    gate->gameObject().SetActive(false);
    mover->transform().SetPosition({0, 0, 0});
    Frames(1);
    mover->transform().SetPosition({0, 0, 5});
    Frames(1);
    EXPECT_EQ(Rec(mover).TriggersWith("Gate"), 2);
}

// Closes its own collider on the first entry, as a collected gate does.
class ClosingGate : public Component {
  public:
    ENGINE_COMPONENT(ClosingGate)
    int entries = 0;
    void OnTriggerEnter(Collider&) override {
        ++entries;
        gameObject().GetComponent<Collider>()->SetEnabled(false);
    }
};

TEST_F(PhysicsTest, ColliderDisabledByAHandlerGetsNoFurtherCallbacks) {
    BoxCollider* gate = Box("Gate", {0, 0, 5}, {4, 4, 0.5f}, true);
    auto* closing = gate->gameObject().AddComponent<ClosingGate>();
    std::vector<SphereCollider*> units;
    for (int i = 0; i < 4; ++i)
        units.push_back(Sphere("Unit" + std::to_string(i), {float(i) - 1.5f, 0, 0}, 0.3f));
    Frames(1);
    for (auto* u : units) u->transform().SetPosition(u->transform().position() + Vec3(0, 0, 5));
    Frames(3);
    EXPECT_EQ(closing->entries, 1);
    int unitsEntered = 0;
    for (auto* u : units) unitsEntered += Rec(u).TriggersWith("Gate");
    EXPECT_EQ(unitsEntered, 1);
}

// Destroys the other object on contact (a pickup).
class Eater : public Component {
  public:
    ENGINE_COMPONENT(Eater)
    void OnTriggerEnter(Collider& other) override { world().Destroy(&other.gameObject()); }
};

TEST_F(PhysicsTest, ObjectDestroyedByAHandlerGetsNoFurtherCallbacks) {
    SphereCollider* coin = Sphere("Coin", {0, 0, 0}, 0.5f, true);
    BoxCollider* a = Box("A", {0, 0, 3}, {1, 1, 1});
    BoxCollider* b = Box("B", {0, 0, -3}, {1, 1, 1});
    a->gameObject().AddComponent<Eater>();
    b->gameObject().AddComponent<Eater>();
    Ref<GameObject> coinRef = &coin->gameObject();
    Frames(1);
    a->transform().SetPosition({0, 0, 0});
    b->transform().SetPosition({0, 0, 0});
    Frames(2);
    EXPECT_FALSE(coinRef);
    EXPECT_EQ(Rec(a).TriggersWith("Coin") + Rec(b).TriggersWith("Coin"), 1);
}

TEST_F(PhysicsTest, SameObjectTreeNeverTouches) {
    // A figure: a root capsule and a bone inside it; another figure's bone overlapping the first.
    GameObject* figure = Object("Figure", {0, 0, 0});
    figure->AddComponent<CapsuleCollider>();
    figure->AddComponent<Rigidbody>()->isKinematic = true;
    GameObject* bone = Object("Bone", {0, 0.5f, 0}, &figure->transform());
    bone->AddComponent<SphereCollider>()->radius = 0.3f;
    bone->AddComponent<Rigidbody>()->isKinematic = true;
    GameObject* other = Object("Other", {0, 3, 0});
    other->AddComponent<SphereCollider>()->isTrigger = true;
    Frames(2);
    EXPECT_TRUE(Rec(figure).triggers.empty() && Rec(figure).collisions.empty());
    EXPECT_TRUE(Rec(bone).triggers.empty() && Rec(bone).collisions.empty());
    other->transform().SetPosition({0, 0.5f, 0});
    Frames(2);
    EXPECT_EQ(Rec(other).TriggersWith("Figure"), 1);
    EXPECT_EQ(Rec(other).TriggersWith("Bone"), 1);
    EXPECT_EQ(Rec(bone).TriggersWith("Other"), 1);
}

TEST_F(PhysicsTest, LayerMatrixFiltersContacts) {
    BoxCollider* gate = Box("Gate", {0, 0, 5}, {4, 4, 0.5f}, true);
    SphereCollider* mover = Sphere("Mover", {0, 0, 0}, 0.3f);
    gate->gameObject().SetLayer(8);
    mover->gameObject().SetLayer(9);
    EXPECT_TRUE(physics.LayersCollide(8, 9));
    physics.SetLayersCollide(9, 8, false);
    EXPECT_FALSE(physics.LayersCollide(8, 9));
    EXPECT_TRUE(physics.LayersCollide(8, 8));
    Frames(1);
    mover->transform().SetPosition({0, 0, 5});
    Frames(2);
    EXPECT_TRUE(Rec(gate).triggers.empty());
    // Moving the mover to a layer that collides with the gate's is a contact that begins.
    mover->gameObject().SetLayer(10);
    Frames(2);
    EXPECT_EQ(Rec(gate).TriggersWith("Mover"), 1);
    // Turning the pair back on while they overlap begins a contact.
    mover->gameObject().SetLayer(9);
    Frames(1);
    physics.SetLayersCollide(8, 9, true);
    Frames(2);
    EXPECT_EQ(Rec(gate).TriggersWith("Mover"), 2);
}

// Two solids meet: both receive OnCollisionEnter once, each about the other.
struct MeetCase {
    const char* name;
    bool aKinematic;  // A moves by its transform, else by velocity
    bool bBody;       // B has a Rigidbody
    bool bKinematic;
};

class CollisionEnter : public PhysicsTest, public ::testing::WithParamInterface<MeetCase> {};

TEST_P(CollisionEnter, BothObjectsOnceWithTheOthersView) {
    const MeetCase& p = GetParam();
    physics.SetGravity({0, 0, 0});
    SphereCollider* a = Sphere("A", {-3, 0, 0}, 0.5f);
    BoxCollider* b = Box("B", {0, 0, 0}, {1, 1, 1});
    auto* ra = a->gameObject().AddComponent<Rigidbody>();
    ra->isKinematic = p.aKinematic;
    Rigidbody* rb = nullptr;
    if (p.bBody) {
        rb = b->gameObject().AddComponent<Rigidbody>();
        rb->isKinematic = p.bKinematic;
    }
    Frames(1);
    if (!p.aKinematic) ra->SetVelocity({4, 0, 0});
    for (int i = 0; i < 60; ++i) {
        if (p.aKinematic) a->transform().SetPosition(a->transform().position() + Vec3(4.0f / 60.0f, 0, 0));
        Frames(1);
    }
    ContactRecorder& recA = Rec(a);
    ContactRecorder& recB = Rec(b);
    ASSERT_EQ(recA.CollisionsWith("B"), 1);
    ASSERT_EQ(recB.CollisionsWith("A"), 1);
    EXPECT_TRUE(recA.triggers.empty() && recB.triggers.empty());

    const Collision& toA = recA.details[0];
    EXPECT_EQ(toA.collider, b);
    EXPECT_EQ(toA.rigidbody, rb);
    EXPECT_NEAR(toA.point.x, -0.5f, 0.15f);
    // A ran into B at 4 units/s: B approaches A at −4 along x as A sees it.
    EXPECT_NEAR(toA.relativeVelocity.x, -4.0f, 0.3f);
    const Collision& toB = recB.details[0];
    EXPECT_EQ(toB.collider, a);
    EXPECT_EQ(toB.rigidbody, ra);
    EXPECT_NEAR(toB.relativeVelocity.x, 4.0f, 0.3f);

    // A dynamic B is pushed away; anything else stays put.
    const bool bPushed = p.bBody && !p.bKinematic;
    if (bPushed) {
        EXPECT_GT(rb->velocity().x, 0.5f);
        EXPECT_GT(b->transform().position().x, 0.2f);
    } else {
        EXPECT_FLOAT_EQ(b->transform().position().x, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, CollisionEnter,
                         ::testing::Values(MeetCase{"DynamicDynamic", false, true, false},
                                           MeetCase{"DynamicKinematic", false, true, true},
                                           MeetCase{"DynamicStatic", false, false, false},
                                           MeetCase{"KinematicDynamic", true, true, false},
                                           MeetCase{"KinematicKinematic", true, true, true},
                                           MeetCase{"KinematicStatic", true, false, false}),
                         [](const auto& tpi) { return std::string(tpi.param.name); });

TEST_F(PhysicsTest, RestingContactBeginsOnce) {
    // A box dropped on the ground bounces a little and settles: one contact, not one per bounce.
    Box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    BoxCollider* crate = Box("Crate", {0, 1, 0}, {1, 1, 1});
    crate->gameObject().AddComponent<Rigidbody>();
    Frames(180);
    EXPECT_EQ(Rec(crate).CollisionsWith("Ground"), 1);
    EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.05f);
}

}  // namespace
}  // namespace engine::test
