#include "crowd/Stickman.h"

#include <algorithm>
#include <cmath>

#include "crowd/Aligner.h"
#include "crowd/CrowdHart.h"
#include "crowd/Glider.h"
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
#include "level/Boss.h"
#include "level/Enemy.h"
#include "level/EnemyGroup.h"
#include "level/ITrigger.h"
#include "level/MultiplierGate.h"
#include "services/TapticController.h"

namespace skycrowd {

namespace {
constexpr float kLowestFlightSpeed = 10.0f;

void EaseBy(engine::Tween tween, const engine::AnimationCurve& curve) {
    // An empty curve is a template without one: the default ease.
    if (!curve.empty()) tween.SetEase(curve);
}
}  // namespace

engine::GameObject* Stickman::Plane() const {
    Glider* glider = planeComponent.get();
    return glider ? &glider->gameObject() : nullptr;
}

engine::NavAgent* Stickman::Agent() const {
    return agent.get();
}

void Stickman::GameStarted() {
    if (agent) agent->SetEnabled(true);
    isGameStarted = true;
    SetTrigger("Run");
}

void Stickman::StartGame() {
    isGameStarted = true;
}

void Stickman::InitSpawned() {
    landed = false;
    SetTrigger("Fly");
}

void Stickman::StartRunning() {
    SetTrigger("Run");
}

void Stickman::StartFight(EnemyGroup* enemyGroup) {
    if (!enemyGroup) return;
    Enemies = enemyGroup->Enemies();
    enemyGroup->OnFightEnded.Add(this, &Stickman::FightEnded);
    fights_.emplace_back(enemyGroup);
    inFight = true;
    StopDestanationRoutine();
    SetDestanationRoutine = StartRoutine(SetDestanationToEnemy());
}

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
    if (renderer) renderer->SetMaterialColor({0.5f, 0.5f, 0.5f, 1.0f});
    if (engine::GameObject* bone = hips.get()) {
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
    SetEnabled(false);
    if (agent) agent->SetEnabled(false);
}

void Stickman::TrailWidthChanging(float factor) {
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

void Stickman::StartFly() {
    if (planeComponent) planeComponent->StartFly();
    SetTrigger("Fly");
    StartRoutine(SpeedChanging());
    EventManager::FlyStarted();
    landed = false;
    for (const auto& t : trails)
        if (engine::Trail* trail = t.get()) trail->emitting = true;
}

void Stickman::EndFly() {
    if (planeComponent) planeComponent->EndFly();
    for (const auto& t : trails)
        if (engine::Trail* trail = t.get()) trail->emitting = false;
}

void Stickman::Jump() {
    SetTrigger("Jump");
}

void Stickman::StartFight() {
    StartRoutine(RotateToBoss());
    SetTrigger("Fight");
}

void Stickman::BossfightStarted() {
    MinSlowDistance = 0.0f;
    if (agent) {
        agent->speed = MaxAgentSpeed;
        agent->acceleration = 50.0f;
    }
    inBossfight = true;
}

void Stickman::BossDie() {
    bossDied = true;
    if (landed && enabled()) {
        SetTrigger("Dance");
        if (agent) agent->Stop();
    }
}

void Stickman::TakeOff() {
    const engine::Vec3 p = transform().position();
    const engine::Vec3 v = agent ? agent->velocity() : engine::Vec3(0.0f);
    const float h = engine::Random::Range(minJumpingHeight, maxJumpingHeight);
    // The unit carries its running speed forward; the z tween's end is the jump's end.
    engine::Tweens::MoveZ(transform(), p.z + v.z * jumpingLenght, jumpingLenght).OnComplete([this] {
        JumpEnded();
    });
    engine::Tweens::MoveX(transform(), 0.0f, jumpingLenght);
    engine::Tweens::MoveY(transform(), p.y + h, jumpingLenght);
    if (agent) agent->SetEnabled(false);
    Jump();
}

void Stickman::JumpEnded() {
    // A body that died in the air stays a ragdoll: no agent, glider or take-off event for it.
    if (!IsAlive) return;
    if (engine::NavAgent* a = agent.get()) {
        a->SetEnabled(true);
        a->radius = 0.7f;
        a->autoBraking = true;
    }
    StartFly();
    if (agent) agent->Move(engine::Vec3(0.0f));
    if (Aligner* a = aligner.get()) {
        a->forceAlign(Aligner::AlighType::ZY);
        a->alighType = Aligner::AlighType::ZY;
    }
}

void Stickman::Landing() {
    StopDestanationRoutine();
    if (aligner) aligner->alighType = Aligner::AlighType::ZX;
    const engine::Vec3 p = transform().position();
    engine::Tween z = engine::Tweens::MoveZ(transform(), p.z + landingLenght, landingDuration);
    EaseBy(z, landingZCurve);
    z.OnComplete([this] { LandingEnded(); });
    if (Boss* boss = Boss::Instance())
        EaseBy(engine::Tweens::MoveY(transform(), boss->transform().position().y, landingDuration),
               landingYCurve);
    const float x = engine::Random::Range(-bossfightLandingXBorder, bossfightLandingXBorder);
    EaseBy(engine::Tweens::MoveX(transform(), x, landingDuration), landingXCurve);
    if (agent) agent->SetEnabled(false);
    EventManager::FirstPlanerEndedFly();
    EndFly();
    // Cancels the glider tweens that EndFly started.
    if (planeComponent) planeComponent->ScaleToZero();
}

void Stickman::LandingEnded() {
    if (!IsAlive) return;
    if (engine::NavAgent* a = agent.get()) {
        a->SetEnabled(true);
        a->ResetPath();
        a->Warp(transform().position());
    }
    landed = true;
    if (engine::NavAgent* a = agent.get()) {
        a->radius = 0.3f;
        a->acceleration = 50.0f;
        a->speed = 20.0f;
    }
    if (aligner) aligner->forceAlign(Aligner::AlighType::LocalAll);
    if (bossDied) {
        if (agent) agent->Stop();
        SetTrigger("Dance");
    } else {
        if (Boss* boss = Boss::Instance(); boss && agent) agent->SetDestination(boss->GetFightPoint());
        StartRoutine(RunToBoss());
    }
    if (poofParticle) poofParticle->Play();
}

void Stickman::Reflect(engine::Fields& fields) {
    fields.Field("scaleLengh", scaleLengh);
    fields.Field("scaleDelay", scaleDelay);
    fields.Field("speedSensetivity", speedSensetivity);
    fields.Field("rotationSensetivity", rotationSensetivity);
    fields.Field("setDestanationPerSecond", setDestanationPerSecond);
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
    fields.Field("MaxSlowDistance", MaxSlowDistance);
    fields.Field("MinSlowDistance", MinSlowDistance);
    fields.Field("landingLenght", landingLenght);
    fields.Field("landingDuration", landingDuration);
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
    for (const auto& g : fights_)
        if (EnemyGroup* group = g.get()) group->OnFightEnded.Remove(this, &Stickman::FightEnded);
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
            if (auto* gate = dynamic_cast<MultiplierGate*>(trigger); gate && !gate->Collected()) {
                if (CrowdHart* crowd = Parent.get()) crowd->CloneAll(gate->Multiplier());
                gate->Collect();
            }
            break;
        case skycrowd::TriggerType::Enemy:
            if (auto* group = dynamic_cast<EnemyGroup*>(trigger); group && !inFight)
                if (CrowdHart* crowd = Parent.get()) crowd->StartFight(group);
            break;
        case skycrowd::TriggerType::LoseControl:
            break;
    }
}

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
        if (Enemy* enemy = e.get()) targets.emplace_back(&enemy->gameObject());
    while (enabled()) {
        if (isGameStarted) {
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

engine::Routine Stickman::SpeedChanging() {
    while (enabled()) {
        engine::NavAgent* a = agent.get();
        if (a && a->enabled()) {
            const float d = a->remainingDistance();
            const engine::Vec3 target =
                (Parent ? Parent->transform().position() : engine::Vec3(0.0f)) + DeltaPos;
            // The squared length of the target's position vector, compared with the squared distance: the
            // tuning of the flight rests on this rule as it is.
            const float s = glm::dot(target, target);
            const float minD = MinSlowDistance;
            const float maxD = MaxSlowDistance;
            float t = s > d * d ? d - (minD / maxD) - minD : s - (minD * minD / (maxD * maxD)) - minD * minD;
            if (std::isnan(t)) t = 0.0f;  // a zero outer distance must not poison the agent's speed
            const float wanted =
                kLowestFlightSpeed + (MaxAgentSpeed - kLowestFlightSpeed) * engine::Clamp01(t);
            const float k = engine::Clamp01(engine::Time::deltaTime() * speedSensetivity);
            float speed = a->speed + (wanted - a->speed) * k;
            if (speed < kLowestFlightSpeed)
                speed = kLowestFlightSpeed;
            else if (speed > MaxAgentSpeed)
                speed = MaxAgentSpeed;
            a->speed = speed;
        }
        co_await engine::NextFrame();
    }
}

engine::Routine Stickman::RunToBoss() {
    StartRunning();
    co_await engine::WaitSeconds(1.5);
    // Not ended by the unit's death: a dead unit still turns its aligner off and starts fighting.
    if (aligner) aligner->SetEnabled(false);
    if (enabled() && agent) agent->Stop();
    StartFight();
    EventManager::FirstUnitStartedFight();
}

engine::Routine Stickman::RotateToBoss() {
    while (enabled()) {
        if (Boss* boss = Boss::Instance()) {
            const engine::Vec3 to = boss->transform().position() - transform().position();
            const float k = engine::Clamp01(engine::Time::deltaTime() * rotationSensetivity);
            transform().SetRotation(engine::Nlerp(transform().rotation(), engine::LookRotation(to), k));
        }
        co_await engine::NextFrame();
    }
}

void Stickman::SetTrigger(const char* name) {
    if (engine::Animator* a = Animator.get()) a->SetTrigger(name);
}

void Stickman::StopDestanationRoutine() {
    if (SetDestanationRoutine) StopRoutine(SetDestanationRoutine);
    SetDestanationRoutine = {};
}

}  // namespace skycrowd
