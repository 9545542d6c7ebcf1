/*
 * Builds the first level the crowd tests play in, entirely in code, and runs the game up to it.
 * SetUp registers the component types and installs BuildLevel as the builder of level 1; Play
 * boots the game and steps until it is active, by which time the builder has filled the references
 * to the root, board, units and input. Tests therefore change unitCount, withBoss or extraLevel
 * before Play and use the references after it. BuildUnit assembles a unit for both the level and
 * MakeUnit, and TearDown checks that the event hub is left without handlers.
 */
#include "tests/crowd/run/CrowdRunFixture.h"

#include "crowd/Aligner.h"
#include "crowd/Glider.h"
#include "crowd/Ragdoll.h"
#include "crowd/RegisterCrowdComponents.h"
#include "engine/anim/AnimComponents.h"
#include "engine/anim/Animator.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/anim/Renderer.h"
#include "engine/anim/Trail.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/World.h"
#include "game/EventManager.h"
#include "game/GameC.h"
#include "level/Boss.h"
#include "level/RegisterLevelComponents.h"
#include "level/Trigger.h"

namespace skycrowd::test {

void CrowdRunFixture::SetUp() {
    GameFixture::SetUp();
    engine::RegisterPhysicsComponents();
    engine::RegisterNavComponents();
    engine::RegisterAnimComponents();
    RegisterCrowdComponents();
    RegisterLevelComponents();
    // The lambda reads unitCount, withBoss and extraLevel when the level is built, so a test may
    // still change them after SetUp.
    levelBuilders[1] = [this](engine::World& w, engine::Scene& s) { BuildLevel(w, s); };
}

void CrowdRunFixture::TearDown() {
    // The base teardown has to come first, since the count can reach zero only after the level's
    // components are gone. Handlers a test adds to the hub itself must be removed by then too.
    GameFixture::TearDown();
    // Every component of the level removed its hub subscriptions on destruction.
    EXPECT_EQ(EventManager::HandlerCount(), 0u);
}

void CrowdRunFixture::Play(bool start) {
    Boot();
    // Allows at most 200 steps for the level to become active. A failed ASSERT returns from Play
    // only, so the calling test goes on after it.
    ASSERT_TRUE(StepUntil([] { return GameC::isGameActive; }, 200));
    ASSERT_TRUE(crowd);
    if (start) EventManager::GameStarted();
}

void CrowdRunFixture::BuildLevel(engine::World& w, engine::Scene& s) {
    levelScene = &s;
    engine::GameObject* root = w.CreateObject("Crowd", &s);
    crowd = root->AddComponent<CrowdHart>();
    mover = root->AddComponent<Mover>();
    slide = root->AddComponent<SlideController>();
    mover->controller = slide.get();
    // A band this wide keeps the height clamp out of the way of tests that move the root; the
    // clamp test narrows it itself.
    mover->MinY = -100.0f;
    mover->MaxY = 100.0f;
    auto* sphere = root->AddComponent<engine::SphereCollider>();
    sphere->isTrigger = true;

    engine::GameObject* boardObject = w.CreateObject("Board", &s);
    board = boardObject->AddComponent<StandInBoard>();
    crowd->mergeManager = board.get();
    units.clear();
    for (int i = 0; i < unitCount; ++i) {
        // Unit 0 is the front one: three units stand at z = -1, -2 and -3. The board receives them
        // in the same order.
        Stickman* unit = BuildUnit(w, s, {0.0f, 0.0f, -1.0f - float(i)});
        units.emplace_back(unit);
        board->startUnits.emplace_back(unit);
    }
    input = w.CreateObject("Input", &s)->AddComponent<InputSystem>();
    if (withBoss) {
        engine::GameObject* b = w.CreateObject("Boss", &s);
        b->transform().SetPosition({0.0f, 1.0f, 200.0f});
        boss = b->AddComponent<Boss>();
    }
    if (extraLevel) extraLevel(w, s);
}

Stickman* CrowdRunFixture::BuildUnit(engine::World& w, engine::Scene& s, engine::Vec3 position) {
    engine::GameObject* go = w.CreateObject("Stickman", &s);
    go->transform().SetPosition(position);
    auto* agent = go->AddComponent<engine::NavAgent>();
    agent->SetEnabled(false);
    auto* animator = go->AddComponent<engine::Animator>();
    animator->controller = "Stickman";
    auto* trail = go->AddComponent<engine::Trail>();
    trail->emitting = false;
    auto* die = go->AddComponent<engine::ParticleEffect>();
    auto* poof = go->AddComponent<engine::ParticleEffect>();
    auto* unit = go->AddComponent<Stickman>();

    // The names matter: StickmanTest finds the bone's collider by the path "Body/Hips".
    engine::GameObject* body = w.CreateChild("Body", go->transform());
    body->AddComponent<Aligner>()->agent = agent;
    auto* renderer = body->AddComponent<engine::Renderer>();
    engine::GameObject* hips = w.CreateChild("Hips", body->transform());
    // The bone stays inert while the unit lives; its death is what makes it non-kinematic.
    hips->AddComponent<engine::Rigidbody>()->isKinematic = true;
    hips->AddComponent<engine::CapsuleCollider>()->SetEnabled(false);
    auto* ragdoll = body->AddComponent<Ragdoll>();
    ragdoll->animator = animator;
    engine::GameObject* plane = w.CreateChild("Glider", go->transform());
    auto* glider = plane->AddComponent<Glider>();

    unit->agent = agent;
    unit->Animator = animator;
    unit->trails = {trail};
    unit->dieParticle = die;
    unit->poofParticle = poof;
    unit->renderer = renderer;
    unit->hips = hips;
    unit->planeComponent = glider;
    return unit;
}

Stickman* CrowdRunFixture::MakeUnit(engine::Vec3 position, engine::Scene* scene) {
    // Without a scene argument the unit goes into levelScene, which is null until Play has built
    // the level.
    world->BeginBatch();
    Stickman* unit = BuildUnit(*world, scene ? *scene : *levelScene, position);
    world->EndBatch();
    return unit;
}

engine::Collider* CrowdRunFixture::MakeTrigger(int triggerType) {
    engine::GameObject* go = world->CreateObject("Trigger", levelScene);
    world->BeginBatch();
    // Tests pass the returned collider straight to OnTriggerEnter, which reads the kind from this
    // Trigger beside it, so no physical overlap is needed.
    go->AddComponent<Trigger>()->triggerType = TriggerType(triggerType);
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->isTrigger = true;
    world->EndBatch();
    return box;
}

int CrowdRunFixture::LivingUnitsInWorld() const {
    int n = 0;
    world->ForEachObject([&n](engine::GameObject& go) {
        if (Stickman* s = go.GetComponent<Stickman>(); s && s->IsAlive) ++n;
    });
    return n;
}

}  // namespace skycrowd::test
