#pragma once
// Stickman: one unit of the player's crowd, a figure on a navigation agent that follows the crowd root
// (Parent's position + DeltaPos), runs through gates, fights enemy groups, jumps onto its glider at a
// take-off volume, flies, lands in front of the boss, runs to it and fights it, and dies as a ragdoll.
//
// Phases: on the board → running with the crowd (SetDestanation) → fighting a group
// (SetDestanationToEnemy, back to SetDestanation after) → take-off jump (agent off, tweens) → flying
// (landed false, SpeedChanging) → landing (agent off, no destination routine) → running to the boss →
// fighting the boss (aligner off, facing the boss) → dancing after the boss's death, or dead (component
// disabled, body shrinks, object destroyed). A copy made in flight starts at flying.
//
// A copy carries over the scene fields and MaxAgentSpeed, MaxSlowDistance, MinSlowDistance, Parent,
// DeltaPos and IsAlive; every other run-time field starts fresh, and the copy has no tweens or routines
// of its source.
#include <vector>

#include "crowd/IDieble.h"
#include "crowd/IFlyable.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/curve/AnimationCurve.h"
#include "engine/scene/Component.h"

namespace engine {
class Animator;
class NavAgent;
class ParticleEffect;
class Renderer;
class Trail;
}  // namespace engine

namespace skycrowd {

class Aligner;
class CrowdHart;
class IEnemyGroup;
class Glider;
class Ragdoll;

class Stickman : public engine::Component, public IDieble, public IFlyable {
  public:
    ENGINE_COMPONENT(Stickman)

    // Scene configuration.
    float scaleLengh = 0.3f;           // s, shrink of the dead body
    float scaleDelay = 0.3f;           // s, before the shrink
    float speedSensetivity = 5.0f;     // 1/s, smoothing of the flight speed
    float rotationSensetivity = 5.0f;  // 1/s, turning towards the boss
    int setDestanationPerSecond = 10;  // destination renewals a second, > 0
    engine::Ref<engine::Renderer> renderer;
    engine::Ref<Glider> planeComponent;
    float bossfightLandingXBorder = 3.0f;          // units, half-width of the landing strip
    engine::Vec3 dyingVelocity{0.0f, 0.0f, 1.0f};  // units/s, ragdoll of a unit dying while not landed
    engine::Ref<engine::GameObject> hips;
    engine::Ref<engine::Animator> Animator;
    engine::Ref<engine::ParticleEffect> kickParticleSystem;
    engine::Ref<engine::ParticleEffect> dieParticle;
    engine::Ref<engine::ParticleEffect> poofParticle;
    std::vector<engine::Ref<engine::Trail>> trails;
    float minTrailWidth = 1.0f;  // width multiplier at the lowest crowd height
    float maxTrailWidth = 0.0f;  // width multiplier at the highest crowd height
    engine::AnimationCurve landingXCurve;
    engine::AnimationCurve landingYCurve;
    engine::AnimationCurve landingZCurve;
    engine::Ref<engine::NavAgent> agent;
    // Written by the crowd.
    float MaxAgentSpeed = 15.0f;   // units/s
    float MaxSlowDistance = 3.0f;  // units
    float MinSlowDistance = 3.0f;  // units; 0 from the boss fight on
    // Scene configuration of the flight's end.
    float landingLenght = 3.0f;     // units forward
    float landingDuration = 1.3f;   // s
    float jumpingLenght = 1.0f;     // s, also the look-ahead of the jump
    float maxJumpingHeight = 4.0f;  // units
    float minJumpingHeight = 2.0f;  // units
    // Written by the crowd.
    engine::Ref<CrowdHart> Parent;
    engine::Vec3 DeltaPos{0.0f};
    /// False from the moment the unit starts to die.
    bool IsAlive = true;

    /// The enemies of the group being fought.
    std::vector<engine::Ref<engine::Component>> Enemies;

    // Properties.
    engine::GameObject* Plane() const override;
    engine::NavAgent* Agent() const;
    bool IsGameStarted() const { return isGameStarted; }
    bool InFight() const { return inFight; }
    bool Landed() const { return landed; }
    bool InBossfight() const { return inBossfight; }
    bool BossDied() const { return bossDied; }

    /// On EventManager::OnGameStarted: agent on, in the run, "Run".
    void GameStarted();
    /// Called by the crowd on every copy.
    void StartGame();
    /// Prepares a copy made in flight: not landed, "Fly".
    void InitSpawned();
    void StartRunning();
    /// Joins the group's fight: chases the middle of its enemies until its OnFightEnded.
    void StartFight(IEnemyGroup* enemyGroup);
    /// Ragdoll, grey, shrink, then the object is destroyed. Leaves the crowd at once. Once only.
    void Die() override;
    /// `factor`: the crowd's height in its band, 0..1.
    void TrailWidthChanging(float factor);
    void Kick();

    // Flight, landing and boss approach (crowd/StickmanFlight.cpp).
    void StartFly() override;
    void EndFly() override;
    void Jump();
    /// Faces the boss and plays "Fight".
    void StartFight();
    /// On every EventManager::OnFirstUnitStartedFight.
    void BossfightStarted();
    /// On EventManager::OnBossDie.
    void BossDie();

    void Reflect(engine::Fields& fields) override;
    void Awake() override;
    void OnDestroy() override;
    void OnTriggerEnter(engine::Collider& other) override;

  private:
    engine::Routine SetDestanation();
    engine::Routine SetDestanationToEnemy();
    void FightEnded();
    // Flight (crowd/StickmanFlight.cpp).
    engine::Routine SpeedChanging();
    engine::Routine RunToBoss();
    engine::Routine RotateToBoss();
    void TakeOff();
    void JumpEnded();
    void Landing();
    void LandingEnded();
    void SetTrigger(const char* name);
    void StopDestanationRoutine();

    engine::Ref<Aligner> aligner;
    engine::Ref<Ragdoll> ragdoll;
    bool isGameStarted = false;
    bool inFight = false;
    bool inBossfight = false;
    engine::RoutineHandle SetDestanationRoutine;
    bool landed = true;
    bool bossDied = false;
    std::vector<engine::Ref<IEnemyGroup>> fights_;  // whose OnFightEnded has FightEnded
    bool subscribed_ = false;
    float trailWidth_ = -1.0f;  // last width given to the trails; the height event comes every frame
};

}  // namespace skycrowd
