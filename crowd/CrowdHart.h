#pragma once
// CrowdHart: the controller of the player's crowd, on the crowd root (with the Mover and a trigger
// collider). Owns the ordered list of living units; a unit's index gives its top speed, slowing distances,
// acceleration and turning speed (further back is slower). Clones at gates, removes the dead, ends the
// level as lost with the last death, starts fights, and reacts to the landing and lose-control volumes
// that the root enters.
//
// Waiting (list as the scene gives it) → Running (StartGame on EventManager::OnGameStarted; front-unit
// search every 0.1 s) → Boss fight (EventManager::OnBossfightStarted until GameC::OnLevelEnd: deaths no
// longer recompute per-index values; touches tick the haptics).
#include <vector>

#include "crowd/IUnitSource.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Callback.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/curve/AnimationCurve.h"
#include "engine/scene/Component.h"

namespace skycrowd {

class GameC;
class IEnemyGroup;
class MergeManager;
class Mover;
class Stickman;

class CrowdHart : public engine::Component {
  public:
    ENGINE_COMPONENT(CrowdHart)

    /// The crowd of the loaded level: the last one created; null once it is gone.
    static CrowdHart* Instance();

    // Scene tuning, per list index i (0 for the first unit).
    float SpeedLosePerIndex = 1.0f;              // units/s
    float MaximumSpeed = 1.0f;                   // units/s, at index 0
    float MinimumSpeed = 1.0f;                   // units/s, lower bound
    float AccelerationLosingPerIndex = 1.0f;     // units/s²
    float MaximumAcceleration = 5.0f;            // units/s², at index 0
    float MinimumAcceleration = 1.0f;            // units/s², lower bound
    float SlowingRadiusIncreasePerIndex = 0.0f;  // units
    float MaximumSlowingRadius = 30.0f;          // units, upper bound
    float StartSlowDistance = 5.0f;              // units, at index 0
    float DeltaBetweenMaxAndMin = 4.0f;          // units, outer minus inner slowing distance
    float AngularSpeedLosePerIndex = 1.0f;       // degrees/s
    float MaximumAngularSpeed = 300.0f;          // degrees/s, at index 0
    float MinimumAngularSpeed = 200.0f;          // degrees/s, lower bound
    /// Scene: height the root glides to at the lose-control volume, units.
    float finalBossYValue = 6.6f;
    /// Scene: seconds of that glide, and its ease.
    float goToBossfightDuration = 2.0f;
    engine::AnimationCurve goToBossfightCurve;
    /// Scene: the board whose units start the run.
    engine::Ref<MergeManager> mergeManager;
    /// Scene: cap of cloning, and the denominator of the crowd filling.
    int maxStickmansCount = 40;

    /// Raised with the new unit count whenever the list changes.
    engine::Callback<int> OnStickmanCountChanged;

    /// The unit at index 0, or null when the crowd is empty.
    Stickman* FirstStickman() const;
    /// The unit furthest along z found by the last search, or null when the crowd is empty.
    Stickman* FirstZStickman() const;
    /// Number of living units in the list.
    int Count() const;
    /// Raises OnStickmanCountChanged with the current count (and writes it to the trace).
    void RaiseCountChanged();
    /// The list, in index order.
    const std::vector<engine::Ref<Stickman>>& Stickmen() const { return stickmen; }
    bool BossfightStartedFlag() const { return bossfightStarted; }

    /// On EventManager::OnGameStarted: the board's units become the crowd.
    void StartGame();
    void AddNewStickman(Stickman* newStickman);
    void AddNewStickmans(const std::vector<Stickman*>& newStickmans);
    /// Starts Clonning: Multiplier − 1 passes, one a frame, each copying the crowd of that moment at the
    /// front unit, until the crowd would exceed maxStickmansCount; the copies join at the end.
    void CloneAll(int Multiplier);
    /// Removes a dying unit; the last one ends the level as lost while the game is active. A unit that is
    /// not in the list is ignored.
    void DeleteStickman(Stickman* stickman);
    /// The group fights, the mover slows (fast again at the group's OnFightEnded), every unit joins.
    void StartFight(IEnemyGroup* enemyGroup);
    /// Per-index values, then EventManager::UnitFillingChanged(count / maxStickmansCount).
    void InitStickmans();
    /// Every offset to zero.
    void SetPositions();
    /// A sideways offset becomes a vertical one (the larger magnitude wins, with its sign).
    void LockX();
    /// A vertical offset becomes a sideways one (the larger magnitude wins, with its sign).
    void LockY();
    /// The first unit of greatest z (ties keep the lower index); nothing on an empty list.
    void FindFirstZStickman();
    void BossfightStarted();
    void BossfightEnded(bool _);

    /// A crowd without a board has no unit to start with: the run never starts.
    void Validate(engine::ValidationReport& report) const override;
    void Reflect(engine::Fields& fields) override;
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    /// EndFly: EventManager::FlyEnded. LoseControl: EventManager::ControlLosed and the glide to
    /// finalBossYValue. Found on the entered object or its ancestors; anything else is ignored.
    void OnTriggerEnter(engine::Collider& other) override;

  private:
    engine::Routine FindFirstZStickmanRoutine();
    engine::Routine Clonning(int Multiplier);
    engine::Routine TapticWhileBossfight();
    /// At the start: every board unit brings its worth (2^merge level) in copies of itself, capped by
    /// maxStickmansCount.
    void JoinWorth();
    /// The board behind mergeManager (named by its interface: the merge library is above this one).
    const IUnitSource* UnitSource() const;
    void ListChanged();
    void Prune();

    std::vector<engine::Ref<Stickman>> stickmen;
    engine::Ref<Stickman> firstZStickman;
    bool bossfightStarted = false;
    engine::Ref<Mover> mover;
    engine::Ref<GameC> game_;                       // whose OnLevelEnd was subscribed
    std::vector<engine::Ref<IEnemyGroup>> fights_;  // whose OnFightEnded has the mover's MakeFast
    bool subscribed_ = false;
    bool searchStarted_ = false;
};

}  // namespace skycrowd
