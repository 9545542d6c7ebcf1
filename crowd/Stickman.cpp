/*
 * Runs one unit of the crowd up to its death. One routine at a time steers the nav agent:
 * SetDestanation towards the unit's place by the crowd root or, between StartFight and FightEnded,
 * SetDestanationToEnemy towards the enemies. OnTriggerEnter turns the volumes a unit touches into
 * take-off, landing, gate or fight, and leaves what concerns the whole crowd to CrowdHart. Die
 * takes the unit out of the crowd and disables it at once, while the body is destroyed later.
 */
#include "crowd/Stickman.h"

#include <algorithm>
#include <cmath>

#include "crowd/Aligner.h"
#include "crowd/CrowdHart.h"
#include "crowd/Glider.h"
#include "crowd/IEnemyGroup.h"
#include "crowd/IGate.h"
#include "crowd/ITrigger.h"
#include "crowd/Ragdoll.h"
#include "engine/anim/Animator.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/anim/Renderer.h"
#include "engine/anim/Trail.h"
#include "engine/content/Fields.h"
#include "engine/core/Random.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/Collider.h"
#include "engine/scene/World.h"
#include "engine/tween/Tween.h"
#include "game/EventManager.h"
#include "game/Extensions.h"
#include "services/TapticController.h"

namespace skycrowd {

namespace {
constexpr engine::Color kDeadColor{0.5f, 0.5f, 0.5f, 1.0f};  // a dying body greys out
}  // namespace

engine::GameObject* Stickman::Plane() const {
    Glider* glider = planeComponent.get();
    return glider ? &glider->gameObject() : nullptr;
}

engine::NavAgent* Stickman::Agent() const {
    return agent.get();
}

// Needs both the agent and the flag: SetDestanation sends no destination while either is off.
void Stickman::GameStarted() {
    if (agent) agent->SetEnabled(true);
    isGameStarted = true;
    SetTrigger("Run");
}

// Sets only the flag that both destination routines wait for; the agent and the animation stay as
// they are.
void Stickman::StartGame() {
    isGameStarted = true;
}

void Stickman::InitSpawned() {
    // Die reads this: a body that has not landed is thrown with dyingVelocity.
    landed = false;
    SetTrigger("Fly");
}

void Stickman::StartRunning() {
    SetTrigger("Run");
}

void Stickman::StartFight(IEnemyGroup* enemyGroup) {
    if (!enemyGroup) return;
    // Filled before the routine starts, since SetDestanationToEnemy builds its targets from
    // Enemies once and does not look again.
    Enemies = enemyGroup->EnemyComponents();
    enemyGroup->OnFightEndedEvent().Add(this, &Stickman::FightEnded);
    fights_.emplace_back(enemyGroup);
    inFight = true;
    // Two routines at once would keep overwriting each other's destination, so the old one stops
    // first.
    StopDestanationRoutine();
    SetDestanationRoutine = StartRoutine(SetDestanationToEnemy());
}

// Sends the unit back to its place by the root and, by clearing inFight, lets it react to the next
// enemy group.
void Stickman::FightEnded() {
    StopDestanationRoutine();
    SetDestanationRoutine = StartRoutine(SetDestanation());
    inFight = false;
}

void Stickman::Die() {
    // Enemies and the boss check IsAlive first; this keeps a second call from leaving the crowd twice.
    if (!IsAlive) return;
    IsAlive = false;
    if (dieParticle) dieParticle->Play();
    if (agent) agent->SetEnabled(false);
    TapticController::AddTaptic(TapticPower::Light);
    if (CrowdHart* crowd = Parent.get()) crowd->DeleteStickman(this);
    if (Ragdoll* r = ragdoll.get()) {
        r->EnableRagdoll(inBossfight, true, true);
        if (!landed) r->SetVelocityToAll(dyingVelocity);
    }
    EndFly();
    if (renderer) renderer->SetMaterialColor(kDeadColor);
    if (engine::GameObject* bone = hips.get()) {
        // The callback holds a Ref, not a pointer, because the object may be gone before the tween
        // ends. With scaleDelay 1 and scaleLengh 0.5 the object goes after 1.5 s, the same time
        // that the branch without hips passes to Destroy.
        engine::Ref<engine::GameObject> self = &gameObject();
        engine::Tweens::Scale(bone->transform(), engine::Vec3(0.0f), scaleLengh)
            .SetDelay(scaleDelay)
            .OnComplete([self] {
                if (engine::GameObject* go = self.get()) go->world().Destroy(go);
            });
    } else {
        world().Destroy(&gameObject(), scaleDelay + scaleLengh);
    }
    if (planeComponent) planeComponent->ScaleToZero();
    // Also ends the destination routine, whose loop runs only while enabled() holds.
    SetEnabled(false);
    if (agent) agent->SetEnabled(false);
}

void Stickman::TrailWidthChanging(float factor) {
    // The mover may leave its height band while following the front unit, so the factor can fall
    // outside 0..1. With widths from 0.2 to 1.0, a factor of 0.5 gives 0.6 and one of 1.3 gives
    // 1.0.
    const float f = engine::Clamp01(factor);
    const float width = minTrailWidth + (maxTrailWidth - minTrailWidth) * f;
    if (width == trailWidth_) return;
    trailWidth_ = width;
    for (const auto& t : trails)
        if (engine::Trail* trail = t.get()) trail->widthMultiplier = width;
}

void Stickman::Kick() {
    if (kickParticleSystem) kickParticleSystem->Play();
}

namespace {

// What a scene may give a unit: the level waits for its scaling, its landing and its way to the crowd.
constexpr engine::Fields::Range kUnitTime{0.0, 30.0, " s"};
constexpr engine::Fields::Range kUnitRate{0.5, 1000.0, " per second", "; the unit would stop following"};
constexpr engine::Fields::Range kUnitSpeed{1.0, 1000.0, " units/s", "; the unit would never catch up"};

}  // namespace

void Stickman::Reflect(engine::Fields& fields) {
    fields.Field("scaleLengh", scaleLengh);
    fields.Limit("scaleLengh", scaleLengh, kUnitTime);
    fields.Field("scaleDelay", scaleDelay);
    fields.Limit("scaleDelay", scaleDelay, kUnitTime);
    fields.Field("speedSensetivity", speedSensetivity);
    fields.Field("rotationSensetivity", rotationSensetivity);
    fields.Field("setDestanationPerSecond", setDestanationPerSecond);
    fields.Limit("setDestanationPerSecond", setDestanationPerSecond, kUnitRate);
    fields.Field("renderer", renderer);
    fields.Field("planeComponent", planeComponent);
    fields.Field("bossfightLandingXBorder", bossfightLandingXBorder);
    fields.Field("dyingVelocity", dyingVelocity);
    fields.Field("hips", hips);
    fields.Field("Animator", Animator);
    fields.Field("kickParticleSystem", kickParticleSystem);
    fields.Field("dieParticle", dieParticle);
    fields.Field("poofParticle", poofParticle);
    fields.Field("trails", trails);
    fields.Field("minTrailWidth", minTrailWidth);
    fields.Field("maxTrailWidth", maxTrailWidth);
    fields.Field("landingXCurve", landingXCurve);
    fields.Field("landingYCurve", landingYCurve);
    fields.Field("landingZCurve", landingZCurve);
    fields.Field("agent", agent);
    fields.Field("MaxAgentSpeed", MaxAgentSpeed);
    fields.Limit("MaxAgentSpeed", MaxAgentSpeed, kUnitSpeed);
    fields.Field("MaxSlowDistance", MaxSlowDistance);
    fields.Field("MinSlowDistance", MinSlowDistance);
    fields.Field("landingLenght", landingLenght);
    fields.Field("landingDuration", landingDuration);
    fields.Limit("landingDuration", landingDuration, kUnitTime);
    fields.Field("jumpingLenght", jumpingLenght);
    fields.Field("maxJumpingHeight", maxJumpingHeight);
    fields.Field("minJumpingHeight", minJumpingHeight);
    fields.Field("Parent", Parent);
    fields.Field("DeltaPos", DeltaPos);
    fields.Field("IsAlive", IsAlive);
}

void Stickman::Awake() {
    if (!agent) agent = gameObject().GetComponent<engine::NavAgent>();
    aligner = gameObject().GetComponentInChildren<Aligner>();
    ragdoll = gameObject().GetComponentInChildren<Ragdoll>();
    // Starts before the game does and idles until isGameStarted is set.
    SetDestanationRoutine = StartRoutine(SetDestanation());
    EventManager::OnGameStarted.Add(this, &Stickman::GameStarted);
    EventManager::OnFirstUnitStartedFight.Add(this, &Stickman::BossfightStarted);
    EventManager::OnBossDie.Add(this, &Stickman::BossDie);
    EventManager::OnUnitHeightChanged.Add(this, &Stickman::TrailWidthChanging);
    subscribed_ = true;
    // Out of step, so that a crowd does not run as one.
    if (Animator) Animator->SetFloat("Offset", engine::Random::Value());
}

void Stickman::OnDestroy() {
    if (subscribed_) {
        EventManager::OnGameStarted.Remove(this, &Stickman::GameStarted);
        EventManager::OnFirstUnitStartedFight.Remove(this, &Stickman::BossfightStarted);
        EventManager::OnBossDie.Remove(this, &Stickman::BossDie);
        EventManager::OnUnitHeightChanged.Remove(this, &Stickman::TrailWidthChanging);
        subscribed_ = false;
    }
    // Groups already gone read as null and are passed over; one that outlives this unit would
    // otherwise call a destroyed object when its fight ends.
    for (const auto& g : fights_)
        if (IEnemyGroup* group = g.get()) group->OnFightEndedEvent().Remove(this, &Stickman::FightEnded);
    fights_.clear();
}

void Stickman::OnTriggerEnter(engine::Collider& other) {
    ITrigger* trigger = other.gameObject().GetComponent<ITrigger>();
    if (!trigger) return;
    switch (trigger->TriggerType()) {
        case skycrowd::TriggerType::StartFly:
            TakeOff();
            break;
        case skycrowd::TriggerType::EndFly:
            Landing();
            break;
        case skycrowd::TriggerType::Gate:
            // Many units cross the same gate. The Open check lets the first one multiply the
            // crowd, and Collect closes the gate to those behind it.
            if (auto* gate = dynamic_cast<IGate*>(trigger); gate && gate->Open()) {
                if (CrowdHart* crowd = Parent.get()) crowd->CloneAll(gate->Multiplier());
                gate->Collect();
            }
            break;
        case skycrowd::TriggerType::Enemy:
            // A unit already fighting ignores further groups. Otherwise the crowd starts the
            // fight, not this unit alone.
            if (auto* group = dynamic_cast<IEnemyGroup*>(trigger); group && !inFight)
                if (CrowdHart* crowd = Parent.get()) crowd->StartFight(group);
            break;
        case skycrowd::TriggerType::LoseControl:
            break;
    }
}

// The root keeps moving, so each round works the destination out afresh: with the root at (0, 0,
// 40) and DeltaPos (1, 0, -2) the unit heads for (1, 0, 38). A rate of 4 waits 0.25 s between
// rounds; 0 or less counts as 1 and waits 1 s.
engine::Routine Stickman::SetDestanation() {
    while (enabled()) {
        if (isGameStarted && agent && agent->enabled())
            if (CrowdHart* crowd = Parent.get())
                agent->SetDestination(crowd->transform().position() + DeltaPos);
        co_await engine::WaitSeconds(1.0 / std::max(1, setDestanationPerSecond));
    }
}

engine::Routine Stickman::SetDestanationToEnemy() {
    std::vector<engine::Ref<engine::GameObject>> targets;
    for (const auto& e : Enemies)
        if (engine::Component* enemy = e.get()) targets.emplace_back(&enemy->gameObject());
    while (enabled()) {
        if (isGameStarted) {
            // Enemies that are gone must not count towards the centre. With none left, the unit
            // keeps its last destination until FightEnded swaps the routine.
            std::erase_if(targets, [](const engine::Ref<engine::GameObject>& t) { return !t; });
            if (!targets.empty() && agent) {
                try {
                    agent->SetDestination(Extentions::FindCenterOfTransforms(targets));
                } catch (const EmptyCenterError&) {
                    // Nothing left to chase this time; the destination stays.
                }
                agent->speed = MaxAgentSpeed;
            }
        }
        co_await engine::WaitSeconds(1.0 / std::max(1, setDestanationPerSecond));
    }
}

void Stickman::SetTrigger(const char* name) {
    if (engine::Animator* a = Animator.get()) a->SetTrigger(name);
}

void Stickman::StopDestanationRoutine() {
    if (SetDestanationRoutine) StopRoutine(SetDestanationRoutine);
    // Emptied so that a second call finds nothing to stop.
    SetDestanationRoutine = {};
}

}  // namespace skycrowd
