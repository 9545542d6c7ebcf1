// The stick-figure template: its parts as loaded through the content, and its skeleton as a ragdoll.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "crowd/Aligner.h"
#include "crowd/Glider.h"
#include "crowd/Ragdoll.h"
#include "crowd/RegisterCrowdComponents.h"
#include "crowd/RegisterCrowdParts.h"
#include "engine/anim/AnimComponents.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Figure.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/anim/Renderer.h"
#include "engine/anim/Trail.h"
#include "engine/content/Content.h"
#include "engine/core/Random.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/World.h"

namespace skycrowd::test {
namespace {

using engine::Vec3;

// The path is resolved by the content opened on SKYCROWD_CONTENT in SetUp(), not against the
// working directory.
constexpr const char* kTemplate = "templates/stickman.json";
constexpr float kDt = 1.0f / 60.0f;
constexpr std::uint64_t kSeed = 1;

// The order matters: entry i has to match entry i of the ragdoll's rigidbodies and colliders as
// the template lists them. Loops index this array up to kBoneCount, so a bone added to the engine
// needs an entry here too.
const engine::Bone kBones[] = {engine::Bone::Hips,      engine::Bone::Spine,     engine::Bone::Head,
                               engine::Bone::UpperArmL, engine::Bone::LowerArmL, engine::Bone::UpperArmR,
                               engine::Bone::LowerArmR, engine::Bone::UpperLegL, engine::Bone::LowerLegL,
                               engine::Bone::UpperLegR, engine::Bone::LowerLegR};

// Searches depth first: a child is tested before its own subtree, and that subtree before the next
// sibling. With duplicate names the first in that order wins. The root's own name is not tested,
// and null means that nothing below it matched.
engine::Transform* FindByName(engine::Transform& root, std::string_view name) {
    for (engine::Transform* c : root.children()) {
        if (c->gameObject().name() == name) return c;
        if (engine::Transform* t = FindByName(*c, name)) return t;
    }
    return nullptr;
}

class StickmanTemplateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Documents name their components by type string, so the types are registered before any
        // scene is loaded. SetUp() runs for each test in the same process, which means that these
        // calls have to tolerate being repeated.
        engine::RegisterPhysicsComponents();
        engine::RegisterNavComponents();
        engine::RegisterAnimComponents();
        RegisterCrowdPartsComponents();
        RegisterCrowdComponents();  // the template carries the unit itself
        // A unit draws its animation phase from the one random stream when it wakes, so the pose at the
        // moment of release (and how the ragdoll falls) would depend on how many units earlier tests made.
        engine::Random::Seed(kSeed);
        std::string error;
        // A fatal failure here returns before Attach(), and GoogleTest then skips the test body,
        // so no test runs on content that did not open.
        ASSERT_TRUE(content.Open(SKYCROWD_CONTENT, error)) << error;
        content.Attach(world);
    }

    // A scene with a ground box whose top is at y 0 and one stick figure standing at `at`.
    engine::GameObject* Load(Vec3 at) {
        // The ground reaches 10 units from the origin along x and z, well beyond the 3 units
        // within which the fallen figure has to stay.
        const nlohmann::json doc = {
            {"objects",
             {{{"id", "ground"},
               {"layer", "Ground"},
               {"position", {0, -0.5, 0}},
               {"components", {{{"type", "BoxCollider"}, {"size", {20, 1, 20}}}}}},
              {{"template", kTemplate}, {"id", "unit"}, {"position", {at.x, at.y, at.z}}}}}};
        engine::Scene* scene = world.scenes().CreateScene("test");
        world.scenes().SetActiveScene(scene);
        std::vector<std::string> errors;
        // This can't be an ASSERT, because those need a function that returns void. Loading errors
        // are reported and the search goes on; callers stop on the null result instead.
        EXPECT_TRUE(content.LoadSceneJson(*scene, doc, "test.json", errors))
            << ::testing::PrintToString(errors);
        // The id given in the document is also the object's name, which is how the unit is told
        // from the ground.
        for (engine::GameObject* r : scene->rootObjects())
            if (r->name() == "unit") return r;
        return nullptr;
    }
    void Run(float seconds) {
        for (int i = 0; i < int(seconds / kDt + 0.5f); ++i) world.Step(kDt);
    }

    engine::World world;
    engine::Content content;
};

TEST_F(StickmanTemplateTest, ValidatesWithoutFaults) {
    std::vector<std::string> faults;
    EXPECT_TRUE(engine::ValidateFile(content, kTemplate, faults)) << ::testing::PrintToString(faults);
}

TEST_F(StickmanTemplateTest, CarriesEveryPartOfTheFigure) {
    engine::GameObject* unit = Load({0, 0, 0});
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->layer(), content.LayerIndex("Crowd"));

    auto* agent = unit->GetComponent<engine::NavAgent>();
    ASSERT_NE(agent, nullptr);
    EXPECT_FLOAT_EQ(agent->radius, 0.3f);
    EXPECT_FALSE(agent->enabled());  // the run switches it on
    auto* capsule = unit->GetComponent<engine::CapsuleCollider>();
    ASSERT_NE(capsule, nullptr);
    EXPECT_TRUE(capsule->enabled());
    EXPECT_FALSE(capsule->isTrigger);  // solid: triggers still report it, enemies collide with it
    auto* animator = unit->GetComponent<engine::Animator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->controller, "Stickman");
    EXPECT_NE(animator->definition(), nullptr);

    engine::Transform* body = unit->transform().Find("Body");
    ASSERT_NE(body, nullptr);
    auto* aligner = body->gameObject().GetComponent<Aligner>();
    ASSERT_NE(aligner, nullptr);
    // The aligner sits on Body while its agent sits on the unit's root, so this shows that a
    // reference between two objects of the template was resolved to this very instance.
    EXPECT_EQ(aligner->agent.get(), agent);
    EXPECT_NE(body->gameObject().GetComponentInChildren<engine::Renderer>(), nullptr);
    auto* ragdoll = body->gameObject().GetComponent<Ragdoll>();
    ASSERT_NE(ragdoll, nullptr);
    EXPECT_EQ(ragdoll->animator.get(), animator);
    // The sizes are asserted, not just expected, because the loop below indexes both lists.
    ASSERT_EQ(ragdoll->rigidbodies.size(), engine::kBoneCount);
    ASSERT_EQ(ragdoll->colliders.size(), engine::kBoneCount);

    const int ragdollLayer = content.LayerIndex("Ragdoll");
    int joints = 0;
    for (std::size_t i = 0; i < engine::kBoneCount; ++i) {
        const std::string_view name = engine::BoneName(kBones[i]);
        SCOPED_TRACE(std::string(name));
        engine::Transform* bone = FindByName(*body, name);
        ASSERT_NE(bone, nullptr);
        engine::GameObject& go = bone->gameObject();
        EXPECT_EQ(go.layer(), ragdollLayer);
        EXPECT_EQ(ragdoll->rigidbodies[i].get(), go.GetComponent<engine::Rigidbody>());
        EXPECT_EQ(ragdoll->colliders[i].get(), go.GetComponent<engine::Collider>());
        // A living unit is driven by its animation, so its bones start kinematic with their
        // colliders off. EnableRagdoll() turns both round.
        EXPECT_TRUE(ragdoll->rigidbodies[i]->isKinematic);
        EXPECT_FALSE(ragdoll->colliders[i]->enabled());
        // A bone without a joint is not an error at this point, since the hips have none; the
        // total after the loop catches one missing elsewhere.
        if (auto* j = go.GetComponent<engine::Joint>()) {
            ++joints;
            ASSERT_TRUE(j->connectedBody);
            // The joint has to lead to the direct parent, so that the physics chain has the same
            // shape as the transform hierarchy.
            EXPECT_EQ(&j->connectedBody->transform(), bone->parent());
        }
        // The bones sit where the animation expects them.
        if (kBones[i] != engine::Bone::Hips) {
            EXPECT_LT(glm::length(bone->localPosition() - engine::FigureRest::LocalPosition(kBones[i])),
                      1e-5f);
        }
    }
    // Every bone but one hangs from its parent: 11 bones make 10 joints.
    EXPECT_EQ(joints, int(engine::kBoneCount) - 1);

    engine::Transform* plane = FindByName(*body, "Glider");
    ASSERT_NE(plane, nullptr);
    auto* glider = plane->gameObject().GetComponent<Glider>();
    ASSERT_NE(glider, nullptr);
    ASSERT_TRUE(glider->trail);
    EXPECT_FALSE(glider->trail->emitting);
    EXPECT_LT(glm::length(plane->localScale() - glider->HideScale), 1e-5f);  // folded until take-off
    // The glider's trail counts here as well, and further trails are allowed, while the number of
    // particle effects below is exact.
    EXPECT_GE(unit->GetComponentsInChildren<engine::Trail>().size(), 3u);
    EXPECT_EQ(unit->GetComponentsInChildren<engine::ParticleEffect>().size(), 3u);
    for (const char* effect : {"KickParticle", "DieParticle", "PoofParticle"})
        EXPECT_NE(FindByName(unit->transform(), effect), nullptr) << effect;
}

TEST_F(StickmanTemplateTest, ReleasedAsARagdollItLiesOnTheGround) {
    engine::GameObject* unit = Load({0, 2, 0});
    ASSERT_NE(unit, nullptr);
    // The ragdoll sits on Body and not on the unit's root, so the search has to go down into the
    // children.
    auto* ragdoll = unit->GetComponentInChildren<Ragdoll>();
    ASSERT_NE(ragdoll, nullptr);
    Run(0.2f);  // animated for a moment, as a living unit

    ragdoll->EnableRagdoll(true, true, true);
    // The velocity is given after the bodies have become dynamic. At 1 unit per second for 2 s an
    // unhindered figure would travel about 2 units, which stays inside the limit of 3 below.
    ragdoll->SetVelocityToAll({0, 0, 1});  // a unit's dying velocity
    Run(2.0f);

    auto& physics = engine::PhysicsSystem::Of(world);
    // Only one figure is loaded, so the count for the whole world is the count of its own joints.
    EXPECT_EQ(physics.activeJointCount(), engine::kBoneCount - 1);
    float highest = 0.0f;
    for (auto& c : ragdoll->colliders) {
        ASSERT_TRUE(c);
        SCOPED_TRACE(c->gameObject().name());
        // The collider's center is an offset in the bone's local space, so it has to pass through
        // the bone's transform before it can be compared with world heights.
        const Vec3 centre = c->transform().TransformPoint(c->center);
        EXPECT_GT(centre.y, 0.0f);                                  // not sunk into the ground
        EXPECT_LT(glm::length(Vec3(centre.x, 0, centre.z)), 3.0f);  // not blown apart
        highest = std::max(highest, centre.y);
    }
    EXPECT_LT(highest, 0.6f);  // collapsed: no bone stands up
    // Low is not enough: the bones must also have come nearly to rest, so a heap that keeps
    // jittering or sliding fails.
    for (auto& rb : ragdoll->rigidbodies) EXPECT_LT(glm::length(rb->velocity()), 0.3f);

    // Every joint still holds its bone where the parent bone has it.
    engine::Transform* body = unit->transform().Find("Body");
    for (engine::Bone b : kBones) {
        if (b == engine::Bone::Hips) continue;
        engine::Transform* bone = FindByName(*body, engine::BoneName(b));
        // The rest offset is taken through the parent's current transform. The bone may therefore
        // have turned freely about its joint, and only a gap of 0.05 or more between the two
        // counts as a fault.
        const Vec3 held = bone->parent()->TransformPoint(engine::FigureRest::LocalPosition(b));
        EXPECT_LT(glm::length(bone->position() - held), 0.05f) << engine::BoneName(b);
    }
}

}  // namespace
}  // namespace skycrowd::test
