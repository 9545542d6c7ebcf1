/*
 * Carries one enemy from hidden figure to shrinking ragdoll. Awake leaves the object inactive
 * until Init activates it; StartFly then enables the agent, which the group's loop steers from
 * outside through Agent(). A contact with a living unit leads to Die, which clears isAlive, hands
 * the body to the ragdoll and leaves a tween to destroy the object.
 */
#include "level/Enemy.h"

#include "crowd/Aligner.h"
#include "crowd/Glider.h"
#include "crowd/Ragdoll.h"
#include "crowd/Stickman.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Renderer.h"
#include "engine/anim/Trail.h"
#include "engine/content/Fields.h"
#include "engine/core/Random.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/Collision.h"
#include "engine/scene/World.h"
#include "engine/tween/Tween.h"
#include "level/CoinDrop.h"

namespace skycrowd {

namespace {

// A fight waits for its enemies to scale in.
constexpr engine::Fields::Range kEnemyTime{0.0, 30.0, " s"};

}  // namespace

void Enemy::Reflect(engine::Fields& f) {
    f.Field("plane", plane);
    f.Field("animator", animator);
    f.Field("dyingVelocity", dyingVelocity);
    f.Field("dyingXVelocity", dyingXVelocity);
    f.Field("ragdoll", ragdoll);
    f.Field("agent", agent);
    f.Field("trail", trail);
    f.Field("aligner", aligner);
    f.Field("mesh", mesh);
    f.Field("scaleLengh", scaleLengh);
    f.Limit("scaleLengh", scaleLengh, kEnemyTime);
    f.Field("scaleDelay", scaleDelay);
    f.Limit("scaleDelay", scaleDelay, kEnemyTime);
}

engine::NavAgent* Enemy::Agent() const {
    return agent.get();
}

engine::GameObject* Enemy::Plane() const {
    Glider* glider = plane.get();
    return glider ? &glider->gameObject() : nullptr;
}

void Enemy::Awake() {
    if (!animator) animator = gameObject().GetComponent<engine::Animator>();
    if (animator) animator->SetTrigger("Fly");
    gameObject().SetActive(false);
}

void Enemy::Init() {
    gameObject().SetActive(true);
    if (!aligner) aligner = gameObject().GetComponentInChildren<Aligner>();
    if (aligner) aligner->SetEnabled(true);
}

void Enemy::StartFly() {
    if (agent) agent->SetEnabled(true);
    if (plane) plane->StartFly();
}

void Enemy::EndFly() {
    if (plane) plane->EndFly();
    if (trail) trail->emitting = false;
}

void Enemy::OnCollisionEnter(engine::Collision& collision) {
    if (!collision.gameObject) return;
    Stickman* unit = collision.gameObject->GetComponent<Stickman>();
    // Both must still be alive: an enemy that is already shrinking costs the crowd no further
    // unit.
    if (!unit || !isAlive || !unit->IsAlive) return;
    unit->Die();
    Die();
}

void Enemy::Die() {
    if (!isAlive) return;  // a second death would shrink and destroy twice
    // Cleared before the steps below, so a call that leads back here returns at once. The group's
    // loop skips this enemy from its next look at it.
    isAlive = false;
    if (ragdoll) {
        ragdoll->EnableRagdoll(false, true, true);
        ragdoll->DisableColliders();
    }
    // Overwrites x in the field itself, by default with a value between -3 and 3; y and z stay as
    // the scene set them.
    dyingVelocity.x = engine::Random::Range(-dyingXVelocity, dyingXVelocity);
    if (ragdoll) ragdoll->SetVelocityToAll(dyingVelocity);
    if (agent) agent->SetEnabled(false);
    EndFly();
    if (plane) plane->ScaleToZero();
    SetEnabled(false);
    if (mesh) mesh->SetMaterialColor({0.5f, 0.5f, 0.5f, 1.0f});
    // What this death earns is seen flying to the coin counter.
    if (CoinDrop* drop = gameObject().GetComponent<CoinDrop>()) drop->Drop();
    // The callback holds a reference and tests it, so an object that is gone before the tween ends
    // is not touched. With the default times the object goes about 0.3 + 0.3 = 0.6 s after the
    // death.
    engine::Ref<engine::GameObject> self(&gameObject());
    engine::Tweens::Scale(transform(), engine::Vec3(0.0f), scaleLengh)
        .SetDelay(scaleDelay)
        .OnComplete([self] {
            if (engine::GameObject* go = self.get()) go->world().Destroy(go);
        });
}

}  // namespace skycrowd
