/*
 * Sits between GameC and the level provider on its own object. GameC's OnLevelStart leads to
 * LoadLevel, which wraps the number and asks the provider; the answer comes back through
 * TriggerEvent or LoadFailed and is passed on to this class's own listeners. A failure is
 * recorded, and after a pause GameC is asked for the next level, until as many loads in a row have
 * failed as there are levels.
 */
#include "game/LevelsController.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Trace.h"
#include "engine/scene/GameObject.h"
#include "game/GameC.h"
#include "game/ILevelProvider.h"

namespace skycrowd {
namespace {

engine::Ref<LevelsController> g_instance;

}  // namespace

LevelsController* LevelsController::Instance() {
    return g_instance.get();
}

int LevelsController::LevelsCount() const {
    return levelProvider && providerComponent_ ? levelProvider->LevelsCount() : 0;
}

int LevelsController::WrapLevel(int levelNumber, int count) {
    // Levels repeat after the last one: number 7 with 3 levels gives 1. A count of 0 must be kept
    // away from the remainder, which would divide by zero.
    return count == 0 ? levelNumber : levelNumber % count;
}

void LevelsController::Awake() {
    // The first controller to wake keeps the slot; OnDestroy clears it only for that one.
    if (!g_instance) g_instance = this;
    levelProvider = gameObject().GetComponent<ILevelProvider>();
    if (!levelProvider) {
        engine::Log::Warning("Провайдер не выбран! Так это не работает");
        return;
    }
    // The interface pointer cannot tell whether its component still exists, so the component is
    // also held as a Ref, which later code tests before using levelProvider.
    providerComponent_ = dynamic_cast<engine::Component*>(levelProvider);
    levelProvider->OnLevelLoaded().Add(this, &LevelsController::TriggerEvent);
    levelProvider->OnLevelLoadFailed().Add(this, &LevelsController::LoadFailed);
}

void LevelsController::Start() {
    if (GameC* game = GameC::Instance()) {
        // Start is early enough, since GameC starts the saved level one frame after its own first
        // frame.
        game->OnLevelStart.Add(this, &LevelsController::LoadLevel);
        subscribedToGame_ = true;
    }
}

void LevelsController::OnDestroy() {
    if (subscribedToGame_)
        if (GameC* game = GameC::Instance()) game->OnLevelStart.Remove(this, &LevelsController::LoadLevel);
    if (levelProvider && providerComponent_) {
        levelProvider->OnLevelLoaded().Remove(this, &LevelsController::TriggerEvent);
        levelProvider->OnLevelLoadFailed().Remove(this, &LevelsController::LoadFailed);
    }
    if (g_instance.get() == this) g_instance.reset();
}

void LevelsController::LoadLevel(int levelNumber) {
    engine::Trace::Emit("OnLevelLoadingStart");
    if (!OnLevelLoadingStart.Empty()) OnLevelLoadingStart.Raise();
    if (!levelProvider || !providerComponent_) return;
    // Keeps the unwrapped number, and is set before the request because the template provider can
    // report a failure from inside this call.
    lastLevel_ = levelNumber;
    levelProvider->LoadLevel(WrapLevel(levelNumber, levelProvider->LevelsCount()));
}

void LevelsController::Reload() {
    engine::Trace::Emit("OnLevelLoadingStart");
    if (!OnLevelLoadingStart.Empty()) OnLevelLoadingStart.Raise();
    if (levelProvider && providerComponent_) levelProvider->Reload();
}

void LevelsController::TriggerEvent() {
    failuresInARow_ = 0;
    engine::Trace::Emit("OnLevelLoaded");
    if (!OnLevelLoaded.Empty()) OnLevelLoaded.Raise();
}

void LevelsController::LoadFailed(std::string why) {
    // A level that did not load is not in play: the game stays inactive and the next level is tried.
    skipped_.push_back({lastLevel_, why});
    engine::Trace::Emit("OnLevelLoadFailed", {{"level", lastLevel_}, {"why", why}});
    ++failuresInARow_;
    const int count = levelProvider && providerComponent_ ? levelProvider->LevelsCount() : 0;
    // With 3 levels, the first and second failures in a row go on and the third stops. A success
    // in between resets the count.
    if (failuresInARow_ >= std::max(1, count)) {
        noLevelLoads_ = true;
        engine::Log::Error("no level of the build could be loaded; nothing more is tried");
    } else {
        engine::Log::Error("level " + std::to_string(lastLevel_ + 1) +
                           " could not be loaded; going on to the next level");
    }
    // Raised after the record and the flag are updated, so listeners can already read skipped()
    // and noLevelLoads().
    if (!OnLevelLoadFailed.Empty()) OnLevelLoadFailed.Raise(why);
    if (!noLevelLoads_) StartRoutine(GoOnAfterFailure());
}

engine::Routine LevelsController::GoOnAfterFailure() {
    co_await engine::WaitSeconds(kFailedLevelPause);
    // Looked up after the wait, as the game controller may have gone in the meantime.
    if (GameC* game = GameC::Instance()) game->NextLevel();
}

}  // namespace skycrowd
