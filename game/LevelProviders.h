#pragma once
// The three level providers: scenes beside the persistent scene, level templates, or a level placed by hand.
#include <future>
#include <string>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/routine/Routine.h"
#include "engine/scene/GameObject.h"
#include "game/ILevelProvider.h"

namespace engine {
class GameObject;
}

namespace skycrowd {

/// Level n is the scene with build index n + 1; build index 0 is the persistent scene.
class SceneLevelsProvider : public engine::Component, public ILevelProvider {
  public:
    ENGINE_COMPONENT(SceneLevelsProvider)

    /// Make the newly loaded level scene the active scene.
    bool activateNewScene = false;

    engine::Callback<>& OnLevelLoaded() override { return onLevelLoaded_; }
    engine::Callback<std::string>& OnLevelLoadFailed() override { return onLevelLoadFailed_; }
    /// Number of scenes in the build - 1.
    int LevelsCount() const override;
    void LoadLevel(int number) override;
    void Reload() override;
    /// Reloads the scene at position 1 in place; nothing starts it.
    engine::Routine LoadTestScene();

    int currentBuildIndex() const { return currentScene; }
    void Reflect(engine::Fields& f) override;
    /// Starts building the navigation meshes of the saved level, the first one the game loads.
    void Start() override;
    void OnDestroy() override;

  private:
    /// Reads level `number`'s scene on a worker thread and builds its surfaces' navigation meshes ahead
    /// (NavSurface::PrepareMesh): a level's load then takes them instead of building them in its frame.
    void PrepareLevel(int number);
    engine::Routine LoadLevelCor(int number);
    engine::Routine ReloadLevelCor();
    engine::Routine UnloadScenes(int startFrom);
    engine::Routine Load();
    /// Refuses the persistent scene and indices outside the build; false with why.
    bool CheckLevelScene(int buildIndex, std::string& why) const;
    void Fail(const std::string& why);

    std::future<void> preparing_;
    int currentScene = -1;
    std::string loadError_;  // set by Load when the scene did not load
    engine::Callback<> onLevelLoaded_;
    engine::Callback<std::string> onLevelLoadFailed_;
};

/// Each level is an instance of a level template.
class TemplateLevelsProvider : public engine::Component, public ILevelProvider {
  public:
    ENGINE_COMPONENT(TemplateLevelsProvider)

    std::vector<engine::Ref<engine::GameObject>> levels;

    engine::Callback<>& OnLevelLoaded() override { return onLevelLoaded_; }
    engine::Callback<std::string>& OnLevelLoadFailed() override { return onLevelLoadFailed_; }
    int LevelsCount() const override { return int(levels.size()); }
    void LoadLevel(int number) override;
    void Reload() override;
    engine::GameObject* current() const { return currentLevel.get(); }

    void Reflect(engine::Fields& f) override;

  private:
    /// False (logged) for an index outside the list: the old instance is gone and no new one exists.
    bool Load(int index);

    engine::Ref<engine::GameObject> currentLevel;
    int currentLevelIndex = 0;
    engine::Callback<> onLevelLoaded_;
    engine::Callback<std::string> onLevelLoadFailed_;
};

/// Serves a level already placed in the scene.
class CustomLevelsProvider : public engine::Component, public ILevelProvider {
  public:
    ENGINE_COMPONENT(CustomLevelsProvider)
    engine::Callback<>& OnLevelLoaded() override { return onLevelLoaded_; }
    engine::Callback<std::string>& OnLevelLoadFailed() override { return onLevelLoadFailed_; }
    int LevelsCount() const override { return 0; }
    void LoadLevel(int number) override;
    void Reload() override;

  private:
    engine::Callback<> onLevelLoaded_;
    engine::Callback<std::string> onLevelLoadFailed_;  // never raised: the level is already there
};

}  // namespace skycrowd
