// The enemy, boss and gate templates load, and their parts are wired so that the level code works on them.
#include <gtest/gtest.h>

#include <memory>

#include <glm/gtc/matrix_transform.hpp>

#include "crowd/Aligner.h"
#include "crowd/CrowdHart.h"
#include "crowd/Glider.h"
#include "crowd/Ragdoll.h"
#include "engine/anim/Animator.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/anim/Renderer.h"
#include "engine/anim/Trail.h"
#include "engine/content/Content.h"
#include "engine/content/Instantiate.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavObstacle.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Text.h"
#include "game/EventManager.h"
#include "level/Boss.h"
#include "level/BossHP.h"
#include "level/CoinMove.h"
#include "level/Enemy.h"
#include "level/GateMover.h"
#include "level/MultiplierGate.h"
#include "tests/level/LevelFixture.h"

namespace skycrowd {
namespace {

using engine::Vec3;

// Places copies of the real templates in a running level and drives them as the game would. SetUp
// opens the content, starts the level and attaches the content to its world. Place then copies a
// template into the level scene, and the tests call the component's own methods, step the game and
// read the parts through the component's fields. A wiring mistake in a template therefore shows as
// a null field or a part that does not react.
class TemplatesTest : public test::LevelFixture {
  protected:
    std::unique_ptr<engine::Content> content;

    void SetUp() override {
        LevelFixture::SetUp();
        content = std::make_unique<engine::Content>();
        std::string error;
        // A fatal failure in SetUp makes gtest skip the test body, so without content no test goes
        // on to use it.
        ASSERT_TRUE(content->Open("content", error)) << error;
        StartLevel();
        content->Attach(*world);
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the content was opened after the base fixture was set up, so it
        // is released before the base is torn down.
        content.reset();
        LevelFixture::TearDown();
    }
    engine::GameObject* Place(const std::string& path, Vec3 at) {
        std::string error;
        engine::GameObject* proto = content->Prefab(*world, path, &error);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
        // cannot be used here. Place returns null after the recorded failure, so callers must
        // check the result.
        EXPECT_NE(proto, nullptr) << error;
        if (!proto) return nullptr;
        engine::GameObject* go = engine::Instantiate(*proto, at, engine::kIdentity);
        world->MoveToScene(go, &LevelScene());
        return go;
    }
};

TEST_F(TemplatesTest, TemplatesValidate) {
    for (const char* path : {"templates/enemy.json", "templates/boss.json", "templates/gate.json"}) {
        std::vector<std::string> faults;
        EXPECT_TRUE(engine::ValidateFile(*content, path, faults)) << path;
        // Each fault becomes its own failure and the loop goes on, so one run reports the faults
        // of all three templates.
        for (const auto& f : faults) ADD_FAILURE() << f;
    }
}

// A coin turns in place in a drawn world (its phase by position), and stands still in an undrawn one.
TEST_F(TemplatesTest, CoinSpinsItsOwnMeshOnlyWhereItIsDrawn) {
    for (const bool drawn : {true, false}) {
        world->SetDrawn(drawn);
        engine::GameObject* coin = Place("templates/coin.json", Vec3(0, 1, 4));
        ASSERT_NE(coin, nullptr);
        auto* r = coin->GetComponent<engine::Renderer>();
        Step(10);
        // The angle is in radians and follows from world time, not from the coin's age: 3 per
        // second plus 0.35 per unit of z. At z = 4 the offset is 1.4.
        const float expected = float(world->time()) * 3.0f + 4.0f * 0.35f;
        const engine::Mat4 spin = glm::rotate(engine::Mat4(1.0f), expected, Vec3(0, 1, 0));
        if (drawn) {
            // Only the rotation part is compared. Its entries are sines and cosines, so whole
            // turns already made do not matter.
            for (int c = 0; c < 3; ++c)
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(r->local()[c][k], spin[c][k], 1e-4f) << c << k;
        } else {
            EXPECT_TRUE(r->local() == engine::Mat4(1.0f));
        }
        world->Destroy(coin);
        Step(1);
    }
}

TEST_F(TemplatesTest, EnemyHidesFliesAndDiesAsAShrinkingRagdoll) {
    engine::GameObject* go = Place("templates/enemy.json", {0, 0, 30});
    ASSERT_NE(go, nullptr);
    auto* enemy = go->GetComponent<Enemy>();
    ASSERT_NE(enemy, nullptr);
    EXPECT_FALSE(go->activeSelf()) << "hidden until chosen";
    // Everything below dereferences these fields, so a missing reference has to stop the test
    // here.
    ASSERT_TRUE(enemy->plane && enemy->ragdoll && enemy->agent && enemy->trail && enemy->mesh &&
                enemy->aligner);
    EXPECT_EQ(enemy->Plane(), &enemy->plane->gameObject());

    enemy->Init();
    EXPECT_TRUE(go->activeSelf());
    EXPECT_TRUE(enemy->aligner->enabled());
    Step(2);
    EXPECT_EQ(enemy->animator->currentState(), "Fly");
    enemy->StartFly();
    EXPECT_TRUE(enemy->agent->enabled());
    Step(40);
    EXPECT_NEAR(enemy->plane->transform().localScale().x, 1.0f, 1e-3f) << "the glider unfolds";

    enemy->Die();
    EXPECT_FALSE(enemy->IsAlive());
    // Death hands the body from the scripts to physics: navigation, the Enemy component and the
    // animator go off, and the limbs become non-kinematic with their colliders disabled. The
    // shrink and the removal checked below must still happen with the Enemy component off.
    EXPECT_FALSE(enemy->agent->enabled());
    EXPECT_FALSE(enemy->enabled());
    EXPECT_FALSE(enemy->trail->emitting);
    EXPECT_FALSE(enemy->animator->enabled());
    for (const auto& rb : enemy->ragdoll->rigidbodies) EXPECT_FALSE(rb->isKinematic);
    for (const auto& c : enemy->ragdoll->colliders) EXPECT_FALSE(c->enabled());
    // The sideways speed may lie anywhere from -dyingXVelocity to +dyingXVelocity, so only its
    // size is checked; the z speed is fixed.
    EXPECT_LE(std::abs(enemy->dyingVelocity.x), enemy->dyingXVelocity);
    EXPECT_EQ(enemy->dyingVelocity.z, -1.0f);
    EXPECT_EQ(enemy->mesh->materialColor(), engine::Color(0.5f, 0.5f, 0.5f, 1.0f));
    // Stops just short of the delay: the cast drops the fraction and two more steps are taken off,
    // so a quotient of 30.9 gives 28 steps.
    Step(int(enemy->scaleDelay / kDt) - 2);
    EXPECT_EQ(go->transform().localScale(), Vec3(1.0f)) << "the shrink waits for its delay";
    EXPECT_LT(enemy->plane->transform().localScale().x, 0.5f) << "the glider shrinks away meanwhile";
    // Taken while the object is alive. The Ref turns false once the object is destroyed, whereas
    // the raw pointer could no longer be used.
    engine::Ref<engine::GameObject> ref(go);
    // With the wait above this makes both quotients cut to whole steps, plus 2. Each cut loses
    // less than one step, so the total passes the delay and the shrink together.
    Step(int(enemy->scaleLengh / kDt) + 4);
    EXPECT_FALSE(ref);
}

TEST_F(TemplatesTest, BossTemplateFightsWithItsOwnAnimationAndBar) {
    CrowdHart* crowd = MakeCrowd({95, 95, 95, 95, 95});
    engine::GameObject* go = Place("templates/boss.json", {0, 0, 100});
    ASSERT_NE(go, nullptr);
    Boss* boss = go->GetComponent<Boss>();
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(Boss::Instance(), boss);
    EXPECT_GT(go->transform().localScale().x, 1.0f) << "the boss is bigger than the units";
    BossHP* bar = go->GetComponentInChildren<BossHP>();
    ASSERT_NE(bar, nullptr);
    Step(1);
    // Raised by hand, so the fight does not depend on a unit first covering the 5 units of z
    // between the crowd and the boss.
    EventManager::FirstUnitStartedFight();
    Step(125);  // between two health steps, so the label has caught up
    EXPECT_EQ(boss->animator->currentState(), "Fight");
    EXPECT_LT(crowd->Count(), 5) << "the fight clip kicks";
    EXPECT_EQ(bar->text->text(), std::to_string(BossHPValue(boss->HP())));
}

TEST_F(TemplatesTest, GateTemplateIsWiredToItsOwnParts) {
    engine::GameObject* go = Place("templates/gate.json", {0, 0, 20});
    ASSERT_NE(go, nullptr);
    auto* gate = go->GetComponent<MultiplierGate>();
    ASSERT_NE(gate, nullptr);
    auto* volume = go->GetComponent<engine::Collider>();
    ASSERT_NE(volume, nullptr) << "the trigger volume sits on the gate's own object";
    EXPECT_TRUE(volume->isTrigger);
    ASSERT_TRUE(gate->Text && gate->iddleParticle && gate->CollectParticle && gate->blockObstacle &&
                gate->gateMover && gate->renderer);
    // The obstacles must start inactive, or the check after Collect would pass without Collect
    // having done anything.
    EXPECT_FALSE(gate->blockObstacle->gameObject().activeSelf());
    for (const auto& o : gate->obstacles) EXPECT_FALSE(o->gameObject().activeSelf());
    // The label is written by the gate's Start, which runs at the next step, so its text can't be
    // read before this.
    Step(1);
    EXPECT_EQ(gate->Text->text(), "2X");
    gate->Collect();
    EXPECT_FALSE(volume->enabled());
    for (const auto& o : gate->obstacles) EXPECT_TRUE(o->gameObject().activeSelf());
    EXPECT_FALSE(gate->Text->gameObject().activeSelf());
}

}  // namespace
}  // namespace skycrowd
