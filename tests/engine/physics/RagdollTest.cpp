// A figure's skeleton: capsule bones on kinematic bodies, joined by character joints, turned to physics.
#include <map>

#include "engine/content/FieldCopy.h"

#include "tests/engine/physics/PhysicsTestUtil.h"

namespace engine::test {
namespace {

struct BoneDef {
    const char* name;
    const char* parent;  // null: under the figure root
    Vec3 local;          // pivot, local to the parent
    int direction;       // capsule axis
    float radius, height;
    Vec3 center;
    Vec3 axis;  // twist axis of the joint to the parent
};

// About 1.8 units tall, feet at the root's origin.
const BoneDef kBones[] = {
    {"Hips", nullptr, {0, 1.0f, 0}, 0, 0.15f, 0.4f, {0, 0, 0}, {0, 1, 0}},
    {"Spine", "Hips", {0, 0.1f, 0}, 1, 0.14f, 0.5f, {0, 0.2f, 0}, {0, 1, 0}},
    {"Head", "Spine", {0, 0.5f, 0}, 1, 0.12f, 0.3f, {0, 0.12f, 0}, {0, 1, 0}},
    {"ArmL", "Spine", {-0.2f, 0.4f, 0}, 0, 0.06f, 0.35f, {-0.17f, 0, 0}, {-1, 0, 0}},
    {"ForearmL", "ArmL", {-0.35f, 0, 0}, 0, 0.05f, 0.3f, {-0.15f, 0, 0}, {-1, 0, 0}},
    {"ArmR", "Spine", {0.2f, 0.4f, 0}, 0, 0.06f, 0.35f, {0.17f, 0, 0}, {1, 0, 0}},
    {"ForearmR", "ArmR", {0.35f, 0, 0}, 0, 0.05f, 0.3f, {0.15f, 0, 0}, {1, 0, 0}},
    {"LegL", "Hips", {-0.1f, -0.05f, 0}, 1, 0.08f, 0.45f, {0, -0.22f, 0}, {0, -1, 0}},
    {"ShinL", "LegL", {0, -0.45f, 0}, 1, 0.07f, 0.45f, {0, -0.22f, 0}, {0, -1, 0}},
    {"LegR", "Hips", {0.1f, -0.05f, 0}, 1, 0.08f, 0.45f, {0, -0.22f, 0}, {0, -1, 0}},
    {"ShinR", "LegR", {0, -0.45f, 0}, 1, 0.07f, 0.45f, {0, -0.22f, 0}, {0, -1, 0}},
};
constexpr int kJointCount = int(std::size(kBones)) - 1;

struct Figure {
    GameObject* root = nullptr;
    std::map<std::string, GameObject*> bones;
    std::vector<Rigidbody*> bodies;
    std::vector<Collider*> colliders;
};

class RagdollTest : public PhysicsTest {
  protected:
    // The root carries the figure's own kinematic capsule, which its bones lie inside.
    Figure Build(Vec3 at, bool boneColliders) {
        Figure f;
        f.root = Object("Figure", at);
        auto* capsule = f.root->AddComponent<CapsuleCollider>();
        capsule->radius = 0.35f;
        capsule->height = 1.8f;
        capsule->center = {0, 0.9f, 0};
        f.root->AddComponent<Rigidbody>()->isKinematic = true;
        for (const BoneDef& d : kBones) {
            Transform& parent = d.parent ? f.bones.at(d.parent)->transform() : f.root->transform();
            GameObject* bone = world.CreateChild(d.name, parent);
            bone->AddComponent<ContactRecorder>();
            bone->transform().SetLocalPosition(d.local);
            auto* rb = bone->AddComponent<Rigidbody>();
            rb->isKinematic = true;
            auto* c = bone->AddComponent<CapsuleCollider>();
            c->direction = d.direction;
            c->radius = d.radius;
            c->height = d.height;
            c->center = d.center;
            c->SetEnabled(boneColliders);
            if (d.parent) {
                auto* j = bone->AddComponent<CharacterJoint>();
                j->connectedBody = f.bones.at(d.parent)->GetComponent<Rigidbody>();
                j->axis = d.axis;
                j->swingLimit = 40.0f;
                j->twistLimit = 15.0f;
            }
            f.bones[d.name] = bone;
            f.bodies.push_back(rb);
            f.colliders.push_back(c);
        }
        return f;
    }
    // Each bone's pivot still sits where its parent holds it.
    void ExpectJointsHold(const Figure& f, float tolerance) {
        for (const BoneDef& d : kBones) {
            if (!d.parent) continue;
            const Transform& parent = f.bones.at(d.parent)->transform();
            const Vec3 held = parent.TransformPoint(d.local);
            EXPECT_LT(glm::length(f.bones.at(d.name)->transform().position() - held), tolerance) << d.name;
        }
    }
};

TEST_F(RagdollTest, FigureDroppedOnTheGroundComesToRestLyingOnIt) {
    Box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    Figure f = Build({0, 2, 0}, true);
    f.root->transform().SetLocalEulerAngles(
        {25, 0, 0});  // a dying figure leans: it falls over, not on its feet
    Frames(5);        // kinematic: nothing moves, nothing fights the root capsule
    const Vec3 hipsBefore = f.root->transform().TransformPoint(kBones[0].local);
    EXPECT_LT(glm::length(f.bones["Hips"]->transform().position() - hipsBefore), 1e-5f);
    EXPECT_EQ(physics.activeJointCount(), 0u);

    for (Rigidbody* rb : f.bodies) rb->SetKinematic(false);
    Frames(120);

    EXPECT_EQ(physics.activeJointCount(), std::size_t(kJointCount));
    for (std::size_t i = 0; i < f.colliders.size(); ++i) {
        const Collider& c = *f.colliders[i];
        const Vec3 centre = c.transform().TransformPoint(c.center);
        SCOPED_TRACE(c.gameObject().name());
        EXPECT_GT(centre.y, 0.02f);  // above the ground's top, not sunk into it
        EXPECT_LT(centre.y, 0.45f);  // lying, not standing
        EXPECT_LT(glm::length(Vec3(centre.x, 0, centre.z)), 2.0f);  // not blown apart
        EXPECT_LT(glm::length(f.bodies[i]->velocity()), 0.15f);
    }
    ExpectJointsHold(f, 0.05f);
    // The root's capsule stayed where it was, and bones never touched it.
    EXPECT_FLOAT_EQ(f.root->transform().position().y, 2.0f);
    for (auto& [name, bone] : f.bones) EXPECT_EQ(Rec(bone).CollisionsWith("Figure"), 0) << name;
    EXPECT_GE(Rec(f.bones["Hips"]).CollisionsWith("Ground") + Rec(f.bones["Spine"]).CollisionsWith("Ground"),
              1);
}

TEST_F(RagdollTest, SkeletonWithoutCollidersFallsTogetherWithTheVelocityGiven) {
    // A figure that dies in flight: bone colliders stay off, bodies turn dynamic and get a velocity.
    Box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    Figure f = Build({0, 10, 0}, false);
    Frames(2);
    for (Rigidbody* rb : f.bodies) rb->SetKinematic(false);
    for (Rigidbody* rb : f.bodies) rb->SetVelocity({0, 0, 3});
    Frames(1);
    EXPECT_EQ(physics.activeJointCount(), std::size_t(kJointCount));
    EXPECT_NEAR(f.bodies[0]->velocity().z, 3.0f, 0.1f);
    Frames(59);
    // One second of free fall and drift; the ground is not touched without colliders.
    const Vec3 hips = f.bones["Hips"]->transform().position();
    EXPECT_NEAR(hips.y, 11.0f - 0.5f * 9.81f, 0.3f);
    EXPECT_NEAR(hips.z, 3.0f, 0.2f);
    ExpectJointsHold(f, 0.05f);
    for (auto& [name, bone] : f.bones) EXPECT_TRUE(Rec(bone).collisions.empty()) << name;
}

// The bones of a living figure sit out of the physics world; every way back in must still be noticed:
// a plain field write, a collider switched on, a body switched off and on again under held joints.
TEST_F(RagdollTest, OutOfWorldBonesNoticeEveryChange) {
    Figure f = Build({0, 10, 0}, false);
    Frames(3);
    ASSERT_EQ(physics.activeJointCount(), 0u);

    // A collider switched on puts its kinematic bone in the world, where rays find it.
    // From above, the head's top is the first thing under the ray, above the root's own capsule.
    Collider* head = f.colliders[2];
    LayerMask all;
    all.value = ~0u;
    const Vec3 above = head->transform().TransformPoint(head->center) + Vec3(0, 5, 0);
    head->SetEnabled(true);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(world, above, {0, -1, 0}, 10.0f, all, hit));
    EXPECT_EQ(hit.collider, head);
    head->SetEnabled(false);
    Frames(1);
    ASSERT_TRUE(Physics::Raycast(world, above, {0, -1, 0}, 10.0f, all, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "Figure");

    // The field written directly, not through SetKinematic.
    for (Rigidbody* rb : f.bodies) rb->isKinematic = false;
    Frames(1);
    EXPECT_EQ(physics.activeJointCount(), std::size_t(kJointCount));
    EXPECT_LT(f.bones["Hips"]->transform().position().y, 11.0f);

    // The spine holds four joints (to the hips, the head and both arms); they let go with its body and
    // hold again when it comes back.
    Rigidbody* spine = f.bodies[1];
    spine->SetEnabled(false);
    Frames(1);
    EXPECT_EQ(physics.activeJointCount(), std::size_t(kJointCount - 4));
    spine->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(physics.activeJointCount(), std::size_t(kJointCount));
    Frames(20);
    ExpectJointsHold(f, 0.05f);

    // Back to kinematic: out of the world again, nothing held.
    for (Rigidbody* rb : f.bodies) rb->SetKinematic(true);
    Frames(1);
    EXPECT_EQ(physics.activeJointCount(), 0u);
}

// Flags reach a resting bone however they are written: copied in from another component (as an edit or a
// copy of a figure does), or set just before the body leaves the world and comes back.
TEST_F(RagdollTest, RestingBonesHearOfFlagsCopiedInOrSetJustBeforeTheyLeave) {
    Figure copied = Build({0, 10, 0}, false);
    Figure removed = Build({5, 10, 0}, false);
    GameObject* source = world.CreateObject("Source");
    auto* dynamic = source->AddComponent<Rigidbody>();
    dynamic->isKinematic = false;
    dynamic->useGravity = false;  // the source itself floats
    Frames(2);
    ASSERT_EQ(physics.activeJointCount(), 0u);

    IdRemap remap;
    std::vector<FieldValue> scratch;
    for (Rigidbody* rb : copied.bodies) {
        ASSERT_TRUE(CopyFields(*dynamic, *rb, remap, scratch));
        rb->useGravity = true;
    }
    // Turned dynamic, then out of the world before any step, then back: the body it comes back as is a
    // new one, and the old one must not be woken.
    for (Rigidbody* rb : removed.bodies) rb->SetKinematic(false);
    for (Rigidbody* rb : removed.bodies) rb->SetEnabled(false);
    Frames(1);
    EXPECT_EQ(physics.activeJointCount(), std::size_t(kJointCount));  // the copied figure's only
    for (Rigidbody* rb : removed.bodies) rb->SetEnabled(true);
    Frames(30);
    EXPECT_EQ(physics.activeJointCount(), std::size_t(2 * kJointCount));
    for (const Figure* f : {&copied, &removed})
        EXPECT_LT(f->bones.at("Hips")->transform().position().y, 10.0f);
    ExpectJointsHold(copied, 0.05f);
    ExpectJointsHold(removed, 0.05f);
}

TEST_F(RagdollTest, DestroyingAFallingFigureLeavesNothingBehind) {
    Box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    Figure f = Build({0, 1, 0}, true);
    Frames(1);
    for (Rigidbody* rb : f.bodies) rb->SetKinematic(false);
    Frames(10);
    const std::size_t ground = 1;
    world.Destroy(f.root);
    Frames(2);
    EXPECT_EQ(physics.colliderCount(), ground);
    EXPECT_EQ(physics.bodyCount(), 0u);
    EXPECT_EQ(physics.activeJointCount(), 0u);
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

// A bar hanging from the fixed world by its top end, pushed sideways: the pivot holds and the swing stays
// within the joint's limit.
TEST_F(PhysicsTest, JointsToTheWorldHoldTheirPivotAndLimit) {
    struct Case {
        const char* what;
        bool hinge;
    };
    for (const Case& c : {Case{"hinge", true}, Case{"character", false}}) {
        SCOPED_TRACE(c.what);
        World w;
        GameObject* bar = w.CreateObject("Bar");
        bar->transform().SetPosition({0, 5, 0});
        auto* box = bar->AddComponent<BoxCollider>();
        box->size = {0.2f, 1.0f, 0.2f};
        box->center = {0, -0.5f, 0};
        auto* rb = bar->AddComponent<Rigidbody>();
        if (c.hinge) {
            auto* j = bar->AddComponent<HingeJoint>();
            j->axis = {0, 0, 1};
            j->minAngle = -30;
            j->maxAngle = 30;
        } else {
            auto* j = bar->AddComponent<CharacterJoint>();
            j->axis = {0, -1, 0};
            j->swingLimit = 30;
        }
        w.Step(1.0f / 60.0f);
        EXPECT_EQ(PhysicsSystem::Of(w).activeJointCount(), 1u);
        rb->SetVelocity({6, 0, 0});
        float widest = 0;
        for (int i = 0; i < 120; ++i) {
            w.Step(1.0f / 60.0f);
            const Vec3 down = bar->transform().TransformDirection({0, -1, 0});
            widest = std::max(widest, std::acos(std::clamp(-down.y, -1.0f, 1.0f)) * kRad2Deg);
            EXPECT_LT(glm::length(bar->transform().position() - Vec3(0, 5, 0)), 0.05f);
        }
        EXPECT_GT(widest, 20.0f);  // it did swing
        EXPECT_LT(widest, 36.0f);  // and was stopped near the limit
    }
}

}  // namespace
}  // namespace engine::test
