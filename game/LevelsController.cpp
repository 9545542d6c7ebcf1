#include "game/LevelsController.h"

#include "engine/core/Log.h"
#include "engine/core/Trace.h"
#include "engine/scene/GameObject.h"
#include "game/GameC.h"
#include "game/ILevelProvider.h"

namespace skycrowd {
namespace {

engine::Ref<LevelsController> g_instance;

}  // namespace

LevelsController* LevelsController::Instance() { return g_instance.get(); }

int LevelsController::LevelsCount() const { return levelProvider && providerComponent_ ? levelProvider->LevelsCount() : 0; }

int LevelsController::WrapLevel(int levelNumber, int count) { return count == 0 ? levelNumber : levelNumber % count; }

void LevelsController::Awake() {
    if (!g_instance) g_instance = this;
    levelProvider = gameObject().GetComponent<ILevelProvider>();
    if (!levelProvider) {
        engine::Log::Warning("Провайдер не выбран! Так это не работает");
        return;
    }
    providerComponent_ = dynamic_cast<engine::Component*>(levelProvider);
    levelProvider->OnLevelLoaded().Add(this, &LevelsController::TriggerEvent);
}

void LevelsController::Start() {
    if (GameC* game = GameC::Instance()) {
        game->OnLevelStart.Add(this, &LevelsController::LoadLevel);
        subscribedToGame_ = true;
    }
}

void LevelsController::OnDestroy() {
    if (subscribedToGame_)
        if (GameC* game = GameC::Instance()) game->OnLevelStart.Remove(this, &LevelsController::LoadLevel);
    if (levelProvider && providerComponent_) levelProvider->OnLevelLoaded().Remove(this, &LevelsController::TriggerEvent);
    if (g_instance.get() == this) g_instance.reset();
}

void LevelsController::LoadLevel(int levelNumber) {
    engine::Trace::Emit("OnLevelLoadingStart");
    if (!OnLevelLoadingStart.Empty()) OnLevelLoadingStart.Raise();
    if (!levelProvider || !providerComponent_) return;
    levelProvider->LoadLevel(WrapLevel(levelNumber, levelProvider->LevelsCount()));
}

void LevelsController::Reload() {
    engine::Trace::Emit("OnLevelLoadingStart");
    if (!OnLevelLoadingStart.Empty()) OnLevelLoadingStart.Raise();
    if (levelProvider && providerComponent_) levelProvider->Reload();
}

void LevelsController::TriggerEvent() {
    engine::Trace::Emit("OnLevelLoaded");
    if (!OnLevelLoaded.Empty()) OnLevelLoaded.Raise();
}

}  // namespace skycrowd
