#pragma once
// EventManager: the static hub of gameplay events. Components subscribe on creation or on their first
// frame (`EventManager::OnGameStarted.Add(this, &Mover::GameStarted)`) and remove every subscription on
// destruction; the component where a thing happens raises it through the method named after the event.
// Every raise is also written to the trace.
#include "engine/core/Callback.h"

namespace engine {
class GameObject;
}

namespace skycrowd {

class EventManager {
public:
    EventManager() = delete;

    static engine::Callback<> OnGameStarted;
    static engine::Callback<> OnFlyStarted;
    static engine::Callback<engine::GameObject*> OnFirstPlanerChanged;
    static engine::Callback<> OnBuyUnit;
    static engine::Callback<> OnMergedUnit;
    static engine::Callback<> OnStartedMergeUnit;
    static engine::Callback<float> OnUnitFillingChanged;
    static engine::Callback<float> OnUnitVelovityChanged;
    static engine::Callback<float> OnUnitHeightChanged;
    static engine::Callback<> OnControlLosed;
    static engine::Callback<> OnFirstPlanerEndedFly;
    static engine::Callback<> OnFirstUnitStartedFight;
    static engine::Callback<> OnBossfightStarted;
    static engine::Callback<float> OnBossTakedDamage;
    static engine::Callback<> OnBossDie;
    /// Raised by each kick of the boss that hits a unit, before the unit dies.
    static engine::Callback<> OnBossKicked;
    static engine::Callback<> OnFlyEnded;
    static engine::Callback<> OnFightStarted;
    static engine::Callback<> OnFightEnded;
    static engine::Callback<> OnMultiplie;

    static void GameStarted();
    static void FlyStarted();
    static void FirstPlanerChanged(engine::GameObject* newPlaner);
    static void BuyUnit();
    static void MergedUnit();
    static void StartedMergeUnit();
    static void UnitFillingChanged(float newFillingValue);
    /// Raised every frame while the crowd moves; not written to the trace (it would drown it).
    static void UnitVelovityChanged(float newHeightFactor);
    /// Raised every frame while the crowd moves; not written to the trace.
    static void UnitHeightChanged(float newHeightFactor);
    static void ControlLosed();
    static void FirstPlanerEndedFly();
    static void FirstUnitStartedFight();
    static void BossfightStarted();
    static void BossTakedDamage(float newHPValue);
    static void BossDie();
    static void BossKicked();
    static void FlyEnded();
    static void FightStarted();
    static void FightEnded();
    static void Multiplie();

    /// Handlers on every event, by name (leak checks after a level is unloaded).
    static std::size_t HandlerCount();
};

}  // namespace skycrowd
