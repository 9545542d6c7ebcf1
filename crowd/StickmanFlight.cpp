// Stickman's second half of the track: the jump onto the glider at a take-off volume, the flight behind the
// crowd root with its own speed control, the landing in front of the boss arena, the run to the boss, the
// fight and the reaction to the boss's death. Each unit goes through these steps on its own, at the moment
// it touches a volume, so the crowd takes off and lands as a stream.
//
// take-off (TakeOff) -> jump ends (JumpEnded, StartFly, SpeedChanging) -> landing (Landing, EndFly)
//   -> landed (LandingEnded) -> RunToBoss -> StartFight (RotateToBoss) | dancing (BossDie)
#include <cmath>

#include "crowd/Aligner.h"
#include "crowd/CrowdHart.h"
#include "crowd/Glider.h"
#include "crowd/IBoss.h"
#include "crowd/Stickman.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/anim/Trail.h"
#include "engine/core/Random.h"
#include "engine/nav/NavAgent.h"
#include "engine/scene/World.h"
#include "engine/tween/Tween.h"
#include "game/EventManager.h"

namespace skycrowd {

namespace {
// The flight's tuning, the same for every unit (the per-unit values are scene fields).
constexpr float kLowestFlightSpeed = 10.0f;      // units/s, the flight speed never drops below it
constexpr float kFlyingAgentRadius = 0.7f;       // units, wider in the air: the gliders keep apart
constexpr float kLandedAgentRadius = 0.3f;       // units, the figure's own radius on the ground
constexpr float kLandedAcceleration = 50.0f;     // units/s², after the landing
constexpr float kLandedSpeed = 20.0f;            // units/s, the run to the fight point
constexpr float kBossfightAcceleration = 50.0f;  // units/s², once the boss fight has started
constexpr double kRunToBossSeconds = 1.5;        // a unit fights from wherever it got to by then

void EaseBy(engine::Tween tween, const engine::AnimationCurve& curve) {
    // An empty curve is a template without one: the default ease.
    if (!curve.empty()) tween.SetEase(curve);
}
}  // namespace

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
        agent->acceleration = kBossfightAcceleration;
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
        a->radius = kFlyingAgentRadius;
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
    if (IBoss* boss = IBoss::Current())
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
        a->radius = kLandedAgentRadius;
        a->acceleration = kLandedAcceleration;
        a->speed = kLandedSpeed;
    }
    if (aligner) aligner->forceAlign(Aligner::AlighType::LocalAll);
    if (bossDied) {
        if (agent) agent->Stop();
        SetTrigger("Dance");
    } else {
        if (IBoss* boss = IBoss::Current(); boss && agent) agent->SetDestination(boss->GetFightPoint());
        StartRoutine(RunToBoss());
    }
    if (poofParticle) poofParticle->Play();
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
    co_await engine::WaitSeconds(kRunToBossSeconds);
    // Not ended by the unit's death: a dead unit still turns its aligner off and starts fighting.
    if (aligner) aligner->SetEnabled(false);
    if (enabled() && agent) agent->Stop();
    StartFight();
    EventManager::FirstUnitStartedFight();
}

engine::Routine Stickman::RotateToBoss() {
    while (enabled()) {
        if (IBoss* boss = IBoss::Current()) {
            const engine::Vec3 to = boss->transform().position() - transform().position();
            const float k = engine::Clamp01(engine::Time::deltaTime() * rotationSensetivity);
            transform().SetRotation(engine::Nlerp(transform().rotation(), engine::LookRotation(to), k));
        }
        co_await engine::NextFrame();
    }
}

}  // namespace skycrowd
