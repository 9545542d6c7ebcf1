#include "game/GameC.h"

#include "engine/content/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Trace.h"
#include "engine/scene/World.h"
#include "game/IGameServices.h"
#include "game/LevelsController.h"
#include "game/RoutineTemplate.h"
#include "save/Saturating.h"
#include "save/SaveLoadSystem.h"

namespace skycrowd {
namespace {

engine::Ref<GameC> g_instance;
IGameServices* g_services = nullptr;

}  // namespace

engine::Callback<> GameC::OnUpdate;
bool GameC::isGameActive = false;

GameC* GameC::Instance() { return g_instance.get(); }

void GameC::SetServices(IGameServices* services) { g_services = services; }

int LevelReward(int coinRewardPerLevel, int level, bool playerWin) {
    // Saturating: a level or reward at the end of int pays the most coins there are, never a negative sum.
    const int product = SaturatingMul(coinRewardPerLevel, SaturatingAdd(level, 1));
    // With 50 coins per level, level 2 pays 50 * 3 = 150 for a win; a loss scales to 37.5 and pays
    // 37.
    const float scaled = float(product) * (playerWin ? 1.0f : 0.25f);
    return TruncateToInt(scaled);
}

void GameC::Reflect(engine::Fields& f) {
    f.Field("InMergeTutorial", InMergeTutorial);
    f.Field("coinRewardPerLevel", coinRewardPerLevel);
    f.Field("MergeData", MergeData);
}

void GameC::Awake() {
    // The first controller to wake stays the instance; a later one does not replace it.
    if (!g_instance) g_instance = this;
}

void GameC::Start() {
    world().SetTargetFrameRate(60);
    if (g_services) g_services->GameStarted(*this);
    if (LevelsController* lc = LevelsController::Instance()) {
        lc->OnLevelLoadingStart.Add(this, &GameC::StartLoading);
        lc->OnLevelLoaded.Add(this, &GameC::EndLoading);
        subscribedToLevels_ = true;
    }
    RoutineTemplate::DoAfterNextFrameRoutine(this, [self = engine::Ref<GameC>(this)] {
        if (GameC* g = self.get()) g->RaiseInitComplite();
    });
}

void GameC::RaiseInitComplite() {
    engine::Trace::Emit("OnInitComplite");
    if (!OnInitComplite.Empty()) OnInitComplite.Raise();
    LoadLevel();
}

void GameC::Update() {
    if (!OnUpdate.Empty()) OnUpdate.Raise();
}

void GameC::OnDestroy() {
    if (g_services) g_services->GameEnded(*this);
    if (subscribedToLevels_) {
        if (LevelsController* lc = LevelsController::Instance()) {
            lc->OnLevelLoadingStart.Remove(this, &GameC::StartLoading);
            lc->OnLevelLoaded.Remove(this, &GameC::EndLoading);
        }
    }
    if (g_instance.get() == this) {
        // The per-frame hub ends with the controller that raises it; its static subscribers (haptics, added
        // on the first frame) would otherwise outlive the game.
        OnUpdate.Clear();
        g_instance.reset();
    }
}

void GameC::LoadLevel() {
    const SaveScope start;  // a repaired level number and what OnLevelStart's listeners store, in one write
    SaveLoadData* data = SLS::Data();
    int level = data ? data->Game.Level.Value() : 0;
    if (level < 0 && data) {
        // The provider refuses a negative index, so nothing would ever load and the stored number would
        // stall every later start too. Play (and store) the level its positive remainder names.
        LevelsController* lc = LevelsController::Instance();
        const int count = lc ? lc->LevelsCount() : 0;
        if (count > 0) {
            const int index = (level % count + count) % count;
            engine::Log::Warning("save document: Game.Level.Value: " + std::to_string(level) +
                                 " is negative; playing level " + std::to_string(index + 1) + " instead");
            data->Game.Level.Value(index);
            level = index;
        }
    }
    if (g_services) g_services->LevelStarting();
    engine::Trace::Emit("OnLevelStart", level);
    if (!OnLevelStart.Empty()) OnLevelStart.Raise(level);
}

void GameC::LevelEnd(bool playerWin) {
    const SaveScope end;  // the reward and what the listeners store (the tutorials passed) in one write
    isGameActive = false;
    SaveLoadData* data = SLS::Data();
    if (data) {
        const int reward = LevelReward(coinRewardPerLevel, data->Game.Level.Value(), playerWin);
        data->Game.Coins.Value(SaturatingAdd(data->Game.Coins.Value(), reward));
    }
    if (g_services) g_services->LevelEnding(playerWin);
    engine::Trace::Emit("OnLevelEnd", playerWin);
    if (!OnLevelEnd.Empty()) OnLevelEnd.Raise(playerWin);
}

void GameC::NextLevel() {
    const SaveScope next;  // the new level number with what its start stores
    UnloadLevel(true);
    LoadLevel();
}

// Leaves the stored number as it is, so the same level starts again.
void GameC::RestartLevel() { LoadLevel(); }

void GameC::UnloadLevel(bool nextLvl) {
    if (!nextLvl) return;
    if (SaveLoadData* data = SLS::Data()) data->Game.Level.Value(SaturatingAdd(data->Game.Level.Value(), 1));
}

void GameC::StartLoading() { isGameActive = false; }
void GameC::EndLoading() { isGameActive = true; }

}  // namespace skycrowd
