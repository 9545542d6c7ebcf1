#pragma once
// GameServices: the game controller's analytics and haptics (AnalyticsHelper, TapticController), handed to
// it through the interface the game library declares.
#include "game/IGameServices.h"

namespace skycrowd {

class GameServices : public IGameServices {
  public:
    /// Hands the one instance to GameC; call once at start-up (again is harmless).
    static void Install();

    /// Analytics' Init on OnInitComplite, then haptics' per-frame step.
    void GameStarted(GameC& game) override;
    void GameEnded(GameC& game) override;
    void LevelStarting() override;
    void LevelEnding(bool playerWin) override;
};

}  // namespace skycrowd
