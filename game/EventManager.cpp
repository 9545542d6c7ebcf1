/*
 * Defines the shared gameplay callbacks and the methods that raise them. Most methods go through
 * one helper that writes a trace line and then calls the handlers; the planer change builds its
 * own trace line, and the two per-frame values skip the trace. The callbacks are static, so a
 * subscription lasts across levels until it is removed, and HandlerCount makes leftovers visible.
 */
#include "game/EventManager.h"

#include "engine/core/Trace.h"
#include "engine/scene/GameObject.h"

namespace skycrowd {

engine::Callback<> EventManager::OnGameStarted;
engine::Callback<> EventManager::OnFlyStarted;
engine::Callback<engine::GameObject*> EventManager::OnFirstPlanerChanged;
engine::Callback<> EventManager::OnBuyUnit;
engine::Callback<> EventManager::OnMergedUnit;
engine::Callback<> EventManager::OnStartedMergeUnit;
engine::Callback<float> EventManager::OnUnitFillingChanged;
engine::Callback<float> EventManager::OnUnitVelovityChanged;
engine::Callback<float> EventManager::OnUnitHeightChanged;
engine::Callback<> EventManager::OnControlLosed;
engine::Callback<> EventManager::OnFirstPlanerEndedFly;
engine::Callback<> EventManager::OnFirstUnitStartedFight;
engine::Callback<> EventManager::OnBossfightStarted;
engine::Callback<float> EventManager::OnBossTakedDamage;
engine::Callback<> EventManager::OnBossDie;
engine::Callback<> EventManager::OnBossKicked;
engine::Callback<> EventManager::OnFlyEnded;
engine::Callback<> EventManager::OnFightStarted;
engine::Callback<> EventManager::OnFightEnded;
engine::Callback<> EventManager::OnMultiplie;

namespace {

// The trace line comes before the handlers run, so events raised from inside a handler appear
// after the one that caused them. `A` is deduced from both the callback and the arguments, so
// their types must match exactly: a double passed for a Callback<float> does not compile.
template <class... A>
void Raise(const char* name, engine::Callback<A...>& event, A... args) {
    if constexpr (sizeof...(A) == 0) engine::Trace::Emit(name);
    else engine::Trace::Emit(name, args...);
    // Tested only after the trace, so an event nobody subscribes to still leaves its line.
    if (event.Empty()) return;
    event.Raise(args...);
}

}  // namespace

// The trace name is a separate string literal here and in the methods below, so renaming a
// callback does not rename its trace line; change both together.
void EventManager::GameStarted() { Raise("OnGameStarted", OnGameStarted); }
void EventManager::FlyStarted() { Raise("OnFlyStarted", OnFlyStarted); }
// `newPlaner` may be null: the trace then gets an empty name and the handlers receive the null, so
// they must check it. Raise is not used because it would hand the trace the pointer instead of the
// object's name.
void EventManager::FirstPlanerChanged(engine::GameObject* newPlaner) {
    if (engine::Trace::Enabled())  // the name is copied into the line: only when a trace listens
        engine::Trace::Emit("OnFirstPlanerChanged", newPlaner ? newPlaner->name() : std::string());
    // Kept outside the trace condition, so handlers hear of the change whether or not a trace is
    // listening.
    if (!OnFirstPlanerChanged.Empty()) OnFirstPlanerChanged.Raise(newPlaner);
}
void EventManager::BuyUnit() { Raise("OnBuyUnit", OnBuyUnit); }
void EventManager::MergedUnit() { Raise("OnMergedUnit", OnMergedUnit); }
void EventManager::StartedMergeUnit() { Raise("OnStartedMergeUnit", OnStartedMergeUnit); }
void EventManager::UnitFillingChanged(float v) { Raise("OnUnitFillingChanged", OnUnitFillingChanged, v); }
// Calls the callback directly, since Raise would emit a line on each call.
void EventManager::UnitVelovityChanged(float v) {
    if (!OnUnitVelovityChanged.Empty()) OnUnitVelovityChanged.Raise(v);
}
// Bypasses Raise for the same reason as UnitVelovityChanged.
void EventManager::UnitHeightChanged(float v) {
    if (!OnUnitHeightChanged.Empty()) OnUnitHeightChanged.Raise(v);
}
void EventManager::ControlLosed() { Raise("OnControlLosed", OnControlLosed); }
void EventManager::FirstPlanerEndedFly() { Raise("OnFirstPlanerEndedFly", OnFirstPlanerEndedFly); }
void EventManager::FirstUnitStartedFight() { Raise("OnFirstUnitStartedFight", OnFirstUnitStartedFight); }
void EventManager::BossfightStarted() { Raise("OnBossfightStarted", OnBossfightStarted); }
// The value goes unchanged to both the trace and the handlers; nothing here clamps it or compares
// it with the previous one.
void EventManager::BossTakedDamage(float v) { Raise("OnBossTakedDamage", OnBossTakedDamage, v); }
void EventManager::BossDie() { Raise("OnBossDie", OnBossDie); }
void EventManager::BossKicked() { Raise("OnBossKicked", OnBossKicked); }
void EventManager::FlyEnded() { Raise("OnFlyEnded", OnFlyEnded); }
void EventManager::FightStarted() { Raise("OnFightStarted", OnFightStarted); }
void EventManager::FightEnded() { Raise("OnFightEnded", OnFightEnded); }
void EventManager::Multiplie() { Raise("OnMultiplie", OnMultiplie); }

// The sum is written out by hand, so a new event must be added here too or its leftover handlers
// go unnoticed. Two handlers on OnFlyEnded and one on OnBossDie give 3; the total does not tell
// which event holds them.
std::size_t EventManager::HandlerCount() {
    return OnGameStarted.Count() + OnFlyStarted.Count() + OnFirstPlanerChanged.Count() + OnBuyUnit.Count() +
           OnMergedUnit.Count() + OnStartedMergeUnit.Count() + OnUnitFillingChanged.Count() +
           OnUnitVelovityChanged.Count() + OnUnitHeightChanged.Count() + OnControlLosed.Count() +
           OnFirstPlanerEndedFly.Count() + OnFirstUnitStartedFight.Count() + OnBossfightStarted.Count() +
           OnBossTakedDamage.Count() + OnBossDie.Count() + OnBossKicked.Count() + OnFlyEnded.Count() + OnFightStarted.Count() +
           OnFightEnded.Count() + OnMultiplie.Count();
}

}  // namespace skycrowd
