// Filling the ragdoll's lists and switching a skeleton between animation and physics.
#include <gtest/gtest.h>

#include "crowd/Ragdoll.h"
#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/World.h"

namespace skycrowd::test {
namespace {

using engine::CapsuleCollider;
using engine::Rigidbody;

// Root (animator) > Body (ragdoll) > Hips > Leg, and a switched-off Prop under the hips.
class RagdollTest : public ::testing::Test {
  protected:
    engine::World world;
    engine::GameObject* root = nullptr;
    engine::GameObject* body = nullptr;
    engine::Animator* animator = nullptr;
    Ragdoll* ragdoll = nullptr;
    std::vector<Rigidbody*> bodies;
    std::vector<CapsuleCollider*> colliders;
    Rigidbody* propBody = nullptr;

    engine::GameObject* Bone(const char* name, engine::Transform& parent, engine::Vec3 at) {
        engine::GameObject* go = world.CreateChild(name, parent);
        go->transform().SetLocalPosition(at);
        auto* rb = go->AddComponent<Rigidbody>();
        rb->isKinematic = true;
        auto* c = go->AddComponent<CapsuleCollider>();
        c->radius = 0.1f;
        c->height = 0.4f;
        c->SetEnabled(false);
        bodies.push_back(rb);
        colliders.push_back(c);
        return go;
    }
    // Built in one batch, as a scene load builds it: the ragdoll wakes once its bones exist.
    void Build(bool listBones) {
        world.BeginBatch();
        root = world.CreateObject("Figure");
        root->transform().SetPosition({0, 5, 0});
        animator = root->AddComponent<engine::Animator>();
        root->AddComponent<CapsuleCollider>();  // the figure's own: above the ragdoll, never listed
        body = world.CreateChild("Body", root->transform());
        ragdoll = body->AddComponent<Ragdoll>();
        engine::GameObject* hips = Bone("Hips", body->transform(), {0, 1, 0});
        Bone("Leg", hips->transform(), {0, -0.5f, 0});
        engine::GameObject* prop = world.CreateChild("Prop", hips->transform());
        propBody = prop->AddComponent<Rigidbody>();
        prop->SetActive(false);
        if (listBones) {
            ragdoll->animator = animator;
            for (Rigidbody* rb : bodies) ragdoll->rigidbodies.emplace_back(rb);
            for (CapsuleCollider* c : colliders) ragdoll->colliders.emplace_back(c);
        }
        world.EndBatch();
    }
    void ExpectLists() const {
        EXPECT_EQ(ragdoll->animator.get(), animator);
        ASSERT_EQ(ragdoll->rigidbodies.size(), bodies.size());
        ASSERT_EQ(ragdoll->colliders.size(), colliders.size());
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            EXPECT_EQ(ragdoll->rigidbodies[i].get(), bodies[i]);
            EXPECT_EQ(ragdoll->colliders[i].get(), colliders[i]);
        }
    }
};

TEST_F(RagdollTest, CreationFillsEmptyListsFromTheActiveSkeleton) {
    Build(false);
    ExpectLists();  // the inactive prop and the figure's own collider are left out
}

TEST_F(RagdollTest, InitRefillsTheListsAndKeepsASetAnimator) {
    Build(true);
    engine::Animator* other = body->AddComponent<engine::Animator>();
    ragdoll->animator = other;
    ragdoll->rigidbodies.clear();
    ragdoll->colliders.emplace_back(colliders[0]);  // a stale duplicate
    ragdoll->Init();
    EXPECT_EQ(ragdoll->animator.get(), other);
    ragdoll->animator = animator;
    ExpectLists();

    world.Destroy(other);
    world.Step(1.0f / 60.0f);
    body->SetActive(false);  // the command works on an inactive object too, with its own parts
    ragdoll->animator.reset();
    ragdoll->Init();
    EXPECT_EQ(ragdoll->animator.get(), animator);
    EXPECT_TRUE(ragdoll->rigidbodies.empty());
}

TEST_F(RagdollTest, EnableAndDisableSwitchOnlyWhatTheyAreAskedTo) {
    struct Case {
        bool enable;  // EnableRagdoll, else DisableRagdoll from the enabled state
        bool colliders, bodies, animator;
        bool wantColliders, wantDynamic, wantAnimator;
    } cases[] = {
        {true, true, true, true, true, true, false},
        {true, false, true, true, false, true, false},  // an enemy's death: colliders stay off
        {true, true, false, false, true, false, true},
        {true, false, false, false, false, false, true},
        {false, true, true, true, false, false, true},
        {false, false, true, true, true, false, true},
        {false, true, false, false, false, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "enable " << k.enable << " args " << k.colliders << k.bodies << k.animator);
        bodies.clear();
        colliders.clear();
        if (root) world.Destroy(root);
        world.Step(1.0f / 60.0f);
        Build(true);
        if (k.enable) {
            ragdoll->EnableRagdoll(k.colliders, k.bodies, k.animator);
        } else {
            ragdoll->EnableRagdoll();
            ragdoll->DisableRagdoll(k.colliders, k.bodies, k.animator);
        }
        for (CapsuleCollider* c : colliders) EXPECT_EQ(c->enabled(), k.wantColliders);
        for (Rigidbody* rb : bodies) EXPECT_EQ(!rb->isKinematic, k.wantDynamic);
        EXPECT_EQ(animator->enabled(), k.wantAnimator);
    }
}

TEST_F(RagdollTest, VelocityAndCollidersReachEveryListedBone) {
    engine::PhysicsSystem::Of(world).SetGravity({0, 0, 0});
    Build(true);
    world.Step(1.0f / 60.0f);
    ragdoll->EnableRagdoll(true, true, true);
    ragdoll->SetVelocityToAll({0, 0, 2});
    world.Step(1.0f / 60.0f);
    for (Rigidbody* rb : bodies) EXPECT_NEAR(rb->velocity().z, 2.0f, 0.05f);
    ragdoll->DisableColliders();
    for (CapsuleCollider* c : colliders) EXPECT_FALSE(c->enabled());
    EXPECT_TRUE(propBody->isKinematic == false);  // never listed, never touched: its default stays

    // Bones destroyed since: their entries read as empty and are skipped.
    world.Destroy(&bodies[1]->gameObject());
    world.Step(1.0f / 60.0f);
    ragdoll->EnableRagdoll();
    ragdoll->SetVelocityToAll({1, 0, 0});
    ragdoll->DisableRagdoll();
    EXPECT_TRUE(bodies[0]->isKinematic);
}

}  // namespace
}  // namespace skycrowd::test
