#pragma once
// LevelsController: turns a level number into a provider index and asks the provider on the same scene
// object to load it; announces the start and the end of every load.
#include "engine/content/ComponentRegistry.h"
#include "engine/core/Callback.h"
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

    ILevelProvider* levelProvider = nullptr;
    engine::Ref<engine::Component> providerComponent_;
    bool subscribedToGame_ = false;
};

/// Does nothing; may stand in scenes.
class GameProcessController : public engine::Component {
public:
    ENGINE_COMPONENT(GameProcessController)

private:
    bool gameStarted = false;
};

}  // namespace skycrowd
