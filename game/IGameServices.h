#pragma once
// IGameServices: what the game controller asks of the services above it (analytics, haptics). The
// services library installs its implementation at start-up; without one the controller runs alone.
namespace skycrowd {

class GameC;

class IGameServices {
  public:
    virtual ~IGameServices() = default;

    /// On the controller's first frame, before it listens to the level controller.
    virtual void GameStarted(GameC& game) = 0;
    /// From the controller's OnDestroy.
    virtual void GameEnded(GameC& game) = 0;
    /// Before OnLevelStart is raised.
    virtual void LevelStarting() = 0;
    /// Before OnLevelEnd is raised.
    virtual void LevelEnding(bool playerWin) = 0;
};

}  // namespace skycrowd
