#pragma once
// GameC: the game controller. Starts the game, starts every level with the saved level number, ends a
// level with a win or a loss, pays the coin reward and moves on or repeats.
//
// Runs before every other component in each phase (execution order -10). On its first frame it asks for
// 60 frames per second, starts the installed services (IGameServices: analytics on OnInitComplite,
// haptics) and listens to the level controller; one frame later it raises OnInitComplite and starts the
// saved level.
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Callback.h"
#include "engine/scene/Component.h"
#include "game/IMergeData.h"

namespace skycrowd {

class IGameServices;

class GameC : public engine::Component {
public:
    ENGINE_COMPONENT(GameC)
    int ExecutionOrder() const override { return -10; }

    static GameC* Instance();
    /// The analytics and haptics the controller drives; null (the default) runs without them.
    static void SetServices(IGameServices* services);

    /// True while the merge tutorial runs; the merge board ignores the pointer meanwhile.
    bool InMergeTutorial = false;
    /// Base of the level reward, and the unit price step of the start panel.
    int coinRewardPerLevel = 5;
    /// The unit templates per merge level.
    engine::Ref<::skycrowd::MergeData> MergeData;

    /// Raised once, one frame after the controller's first frame.
    engine::Callback<> OnInitComplite;
    /// Raised whenever a level is started, with the saved (zero-based) level number.
    engine::Callback<int> OnLevelStart;
    /// Raised when a level ends.
    engine::Callback<bool> OnLevelEnd;
    /// Raised every frame (from the controller's Update); emptied when the registered controller is
    /// destroyed.
    static engine::Callback<> OnUpdate;
    /// True while a loaded level is being played.
    static bool isGameActive;

    void LoadLevel();
    /// Ends the current level; has no guard against a second call (its callers check).
    void LevelEnd(bool playerWin);
    void NextLevel();
    void RestartLevel();

    void Reflect(engine::Fields& f) override;
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void UnloadLevel(bool nextLvl);
    void StartLoading();
    void EndLoading();
    void RaiseInitComplite();

    bool subscribedToLevels_ = false;
};

/// The reward of a level end: the product in 32-bit integers, scaled in single precision, truncated.
int LevelReward(int coinRewardPerLevel, int level, bool playerWin);

}  // namespace skycrowd
