/*
 * Passes the game controller's session and level events on to static helpers, keeping no state of
 * its own between calls.
 */
#include "services/GameServices.h"

#include "game/GameC.h"
#include "services/AnalyticsHelper.h"
#include "services/TapticController.h"

namespace skycrowd {

void GameServices::Install() {
    // Built on the first call and kept until the program exits, so the pointer GameC receives
    // stays valid and repeat calls pass the same one.
    static GameServices services;
    GameC::SetServices(&services);
}

void GameServices::GameStarted(GameC& game) {
    game.OnInitComplite.Add(&AnalyticsHelper::Init);
    TapticController::Init();
}

void GameServices::GameEnded(GameC& game) {
    game.OnInitComplite.Remove(&AnalyticsHelper::Init);
}

void GameServices::LevelStarting() {
    AnalyticsHelper::StartLevel();
}

void GameServices::LevelEnding(bool playerWin) {
    if (playerWin)
        AnalyticsHelper::CompleteLevel();
    else
        AnalyticsHelper::FailLevel();
}

}  // namespace skycrowd
