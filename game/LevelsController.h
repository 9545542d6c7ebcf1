#pragma once
// LevelsController: turns a level number into a provider index and asks the provider on the same scene
// object to load it; announces the start and the end of every load.
#include <string>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Callback.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"

namespace skycrowd {

class ILevelProvider;

class LevelsController : public engine::Component {
  public:
    ENGINE_COMPONENT(LevelsController)

    static LevelsController* Instance();

    /// Raised before every load.
    engine::Callback<> OnLevelLoadingStart;
    /// Raised when the provider reports the load finished.
    engine::Callback<> OnLevelLoaded;
    /// Raised instead of OnLevelLoaded when the provider could not load the level, with why (naming the
    /// file). The game then goes on to the next level after kFailedLevelPause seconds, unless every level
    /// of the provider has failed in a row (noLevelLoads()).
    engine::Callback<std::string> OnLevelLoadFailed;

    /// Seconds the loading screen says that the level could not be loaded before the next one starts.
    static constexpr float kFailedLevelPause = 2.0f;

    struct SkippedLevel {
        int level;        // the level number asked for
        std::string why;  // naming the file
    };
    /// Every level that could not be loaded since start-up, in order.
    const std::vector<SkippedLevel>& skipped() const { return skipped_; }
    /// True once every level of the provider has failed to load in a row: nothing is tried any more.
    bool noLevelLoads() const { return noLevelLoads_; }

    /// The provider's level count, or 0 without a provider.
    int LevelsCount() const;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    /// The index asked of a provider with `count` levels (count 0 passes the number through).
    static int WrapLevel(int levelNumber, int count);

  private:
    void LoadLevel(int levelNumber);
    void Reload();
    void TriggerEvent();
    void LoadFailed(std::string why);
    engine::Routine GoOnAfterFailure();

    ILevelProvider* levelProvider = nullptr;
    int lastLevel_ = 0;
    int failuresInARow_ = 0;
    bool noLevelLoads_ = false;
    std::vector<SkippedLevel> skipped_;
    engine::Ref<engine::Component> providerComponent_;
    bool subscribedToGame_ = false;
};

/// Does nothing; may stand in scenes.
class GameProcessController : public engine::Component {
  public:
    ENGINE_COMPONENT(GameProcessController)

  private:
    // The component has no behaviour, so nothing reads its flag.
    [[maybe_unused]] bool gameStarted = false;
};

}  // namespace skycrowd
