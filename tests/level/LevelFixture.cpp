/*
 * Assembles crowds, units and gates in code, with no template files, and places them in the level
 * scene of a booted game. SetUp registers the component types and StartLevel then loads the level;
 * the builders need both, since root objects are created in that scene. Units and gates are put
 * together inside a batch, with their references set before it ends.
 */
#include "tests/level/LevelFixture.h"

#include "crowd/CrowdHart.h"
#include "crowd/RegisterCrowdComponents.h"
#include "crowd/Stickman.h"
#include "engine/anim/AnimComponents.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/anim/Renderer.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavObstacle.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponents.h"
#include "game/GameC.h"
#include "level/GateMover.h"
#include "level/MultiplierGate.h"
#include "level/RegisterLevelComponents.h"

namespace skycrowd::test {

void LevelFixture::SetUp() {
    GameFixture::SetUp();
    engine::RegisterAnimComponents();
    engine::RegisterPhysicsComponents();
    engine::RegisterNavComponents();
    engine::RegisterUiComponents();
    RegisterCrowdComponents();
    RegisterLevelComponents();
}

void LevelFixture::StartLevel() {
    Boot();
    // A failed ASSERT leaves only this method, not the calling test, which would carry on without
    // a playable level.
    ASSERT_TRUE(StepUntil([] { return GameC::isGameActive; }));
    ASSERT_GE(world->scenes().sceneCount(), 2);
}

engine::Scene& LevelFixture::LevelScene() const {
    // The level is the second loaded scene, hence the check for at least two in StartLevel.
    return *world->scenes().GetSceneAt(1);
}

engine::GameObject* LevelFixture::Make(const std::string& name, engine::Vec3 position,
                                       engine::Transform* parent) {
    engine::GameObject* go =
        parent ? world->CreateChild(name, *parent) : world->CreateObject(name, &LevelScene());
    // The position is in world space even for a child, so callers add the parent's position
    // themselves, as MakeGate does for its label.
    go->transform().SetPosition(position);
    return go;
}

Stickman* LevelFixture::MakeUnit(const std::string& name, engine::Vec3 position) {
    world->BeginBatch();
    engine::GameObject* go = Make(name, position);
    auto* agent = go->AddComponent<engine::NavAgent>();
    // With the agent off, navigation does not move the unit from the place the test gave it.
    agent->SetEnabled(false);
    auto* body = go->AddComponent<engine::CapsuleCollider>();
    body->radius = 0.3f;
    body->height = 1.8f;
    // Half of the height, so the capsule stands on the object's origin and reaches from 0 to 1.8.
    body->center = {0.0f, 0.9f, 0.0f};
    auto* unit = go->AddComponent<Stickman>();
    unit->agent = agent;
    world->EndBatch();
    return unit;
}

CrowdHart* LevelFixture::MakeCrowd(const std::vector<float>& unitZ) {
    engine::GameObject* root = Make("Crowd");
    auto* crowd = root->AddComponent<CrowdHart>();
    std::vector<Stickman*> units;
    // x runs 0, 0.8, 1.6, 2.4, 3.2 and begins again with the sixth unit, so units five apart in
    // the list with equal z share a spot.
    for (std::size_t i = 0; i < unitZ.size(); ++i)
        units.push_back(MakeUnit("Unit " + std::to_string(i), {float(i % 5) * 0.8f, 0.0f, unitZ[i]}));
    if (!units.empty()) crowd->AddNewStickmans(units);
    crowd->FindFirstZStickman();
    return crowd;
}

LevelFixture::Gate LevelFixture::MakeGate(engine::Vec3 position, int multiplier, bool withCollectParticle) {
    Gate g;
    world->BeginBatch();
    engine::GameObject* root = Make("Gate", position);
    auto* volume = root->AddComponent<engine::BoxCollider>();
    volume->isTrigger = true;
    // The volume reaches 2 units to each side; the posts at 2.1 stand just outside it.
    volume->size = {4.0f, 4.0f, 0.5f};
    g.volume = volume;
    g.gate = root->AddComponent<MultiplierGate>();
    g.gate->multiplier = multiplier;
    g.mover = root->AddComponent<GateMover>();
    g.renderer = root->AddComponent<engine::Renderer>();
    g.label =
        Make("Label", position + engine::Vec3(0, 4.5f, 0), &root->transform())->AddComponent<engine::Text>();
    g.idle = Make("Idle", position, &root->transform())->AddComponent<engine::ParticleEffect>();
    // Otherwise g.collect stays null and is handed to the gate as null.
    if (withCollectParticle)
        g.collect = Make("Collect", position, &root->transform())->AddComponent<engine::ParticleEffect>();
    // The object is switched off before it gets its component, so the obstacle begins inactive
    // until the gate switches it on.
    auto obstacle = [&](const char* name, engine::Vec3 offset) {
        engine::GameObject* go = Make(name, position + offset, &root->transform());
        go->SetActive(false);
        return go->AddComponent<engine::NavObstacle>();
    };
    g.block = obstacle("Block", {0, 0, 0});
    g.obstacles = {obstacle("PostLeft", {-2.1f, 0, 0}), obstacle("PostRight", {2.1f, 0, 0})};
    g.gate->Text = g.label;
    g.gate->iddleParticle = g.idle;
    g.gate->CollectParticle = g.collect;
    g.gate->blockObstacle = g.block;
    for (auto* o : g.obstacles) g.gate->obstacles.emplace_back(o);
    g.gate->gateMover = g.mover;
    g.gate->renderer = g.renderer;
    // All references are set by now; closing the batch earlier would expose a half-wired gate.
    world->EndBatch();
    return g;
}

}  // namespace skycrowd::test
