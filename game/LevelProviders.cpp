/*
 * Brings levels into play in three interchangeable ways, each answering a request through the
 * loaded and load-failed callbacks of ILevelProvider. The scene provider works in routines that
 * span several frames: it checks the index, unloads, loads, waits a frame and then reports. The
 * template provider swaps instances inside the call, so its callback runs before LoadLevel
 * returns. The custom provider only reports, as its level already stands in the scene.
 */
#include "game/LevelProviders.h"

#include <string>

#include "engine/content/Fields.h"
#include "engine/content/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"

namespace skycrowd {

// ---------------------------------------------------------------------------------------------------------
// [SECTION] SceneLevelsProvider

void SceneLevelsProvider::Reflect(engine::Fields& f) {
    f.Field("activateNewScene", activateNewScene);
}

int SceneLevelsProvider::LevelsCount() const {
    // The persistent scene is not a level: with 4 scenes in the build there are 3 levels, numbered
    // 0 to 2.
    return world().scenes().sceneCountInBuildSettings() - 1;
}

void SceneLevelsProvider::LoadLevel(int number) {
    StartRoutine(LoadLevelCor(number));
}

void SceneLevelsProvider::Reload() {
    StartRoutine(ReloadLevelCor());
}

bool SceneLevelsProvider::CheckLevelScene(int buildIndex, std::string& why) const {
    const int count = world().scenes().sceneCountInBuildSettings();
    // Callers pass the level number plus 1. With 4 scenes, numbers 0 to 2 give the accepted
    // indices 1 to 3; number 3 gives 4 and is refused, and number -1 gives 0, the persistent
    // scene.
    if (buildIndex >= 1 && buildIndex < count) return true;
    why = "level scene with build index " + std::to_string(buildIndex) +
          (buildIndex == 0 ? " is the persistent scene"
                           : " is not in the build (" + std::to_string(count) + " scenes)");
    return false;
}

void SceneLevelsProvider::Fail(const std::string& why) {
    engine::Log::Error("level not loaded: " + why);
    if (!onLevelLoadFailed_.Empty()) onLevelLoadFailed_.Raise(why);
}

// Unloads from the last position down until startFrom scenes remain. With 3 scenes loaded and
// startFrom 1, positions 2 and 1 go and position 0 stays. Each unload is awaited before the count
// is read again.
engine::Routine SceneLevelsProvider::UnloadScenes(int startFrom) {
    engine::SceneManager& sm = world().scenes();
    while (sm.sceneCount() > startFrom) {
        engine::Scene* last = sm.GetSceneAt(sm.sceneCount() - 1);
        engine::AsyncOperation op = sm.UnloadSceneAsync(last);
        co_await op;
    }
}

engine::Routine SceneLevelsProvider::Load() {
    engine::SceneManager& sm = world().scenes();
    // The callers judge success by this string alone, so an error left from an earlier load would
    // make a good load count as failed.
    loadError_.clear();
    engine::AsyncOperation op = sm.LoadSceneAsync(currentScene);
    co_await op;
    if (op.failed()) {
        const std::string path = sm.GetScenePathByBuildIndex(currentScene);
        // The text must not be empty, because an empty loadError_ means success; hence the
        // fallback built from the scene path.
        loadError_ = op.error().empty() ? path + ": the scene could not be loaded" : op.error();
        co_return;
    }
    if (activateNewScene) sm.SetActiveScene(sm.GetSceneAt(1));
}

engine::Routine SceneLevelsProvider::LoadLevelCor(int number) {
    // Checked before anything is unloaded, so a bad number leaves the level in play untouched.
    std::string why;
    if (!CheckLevelScene(number + 1, why)) {
        Fail(why);
        co_return;
    }
    co_await UnloadScenes(1);
    // Set before the load, so after a failed load a Reload tries this same scene again.
    currentScene = number + 1;
    co_await Load();
    // A scene that did not load is not a level in play: nothing of it is left, and no one is told it loaded.
    if (!loadError_.empty()) {
        Fail(loadError_);
        co_return;
    }
    co_await engine::NextFrame();
    if (!onLevelLoaded_.Empty()) onLevelLoaded_.Raise();
}

engine::Routine SceneLevelsProvider::ReloadLevelCor() {
    // Before any load there is no level to reload.
    if (currentScene <= 0) co_return;
    // After a failed load the scene is not there to unload, and the routine goes straight on to
    // loading it.
    if (engine::Scene* s = world().scenes().GetSceneByBuildIndex(currentScene)) {
        engine::AsyncOperation op = world().scenes().UnloadSceneAsync(s);
        co_await op;
    }
    co_await Load();
    if (!loadError_.empty()) {
        Fail(loadError_);
        co_return;
    }
    co_await engine::NextFrame();
    if (!onLevelLoaded_.Empty()) onLevelLoaded_.Raise();
}

// Leaves only positions 0 and 1 loaded, then unloads position 1 and loads it again by path. It
// does not touch currentScene and raises neither callback.
engine::Routine SceneLevelsProvider::LoadTestScene() {
    co_await UnloadScenes(2);
    engine::SceneManager& sm = world().scenes();
    engine::Scene* s = sm.GetSceneAt(1);
    if (!s) co_return;
    // Copied before the unload, because the scene object should not be relied on once it has been
    // unloaded.
    const std::string path = s->path();
    engine::AsyncOperation unload = sm.UnloadSceneAsync(s);
    co_await unload;
    engine::AsyncOperation load = sm.LoadSceneAsync(path);
    co_await load;
    if (activateNewScene) sm.SetActiveScene(sm.GetSceneAt(1));
    co_await engine::NextFrame();
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] TemplateLevelsProvider

void TemplateLevelsProvider::Reflect(engine::Fields& f) {
    f.Field("levels", levels);
}

void TemplateLevelsProvider::LoadLevel(int number) {
    // Recorded even when the load then fails, so Reload repeats the latest request and not the
    // last success.
    currentLevelIndex = number;
    if (!Load(number)) {
        if (!onLevelLoadFailed_.Empty())
            onLevelLoadFailed_.Raise("level template index " + std::to_string(number) + " is out of range (" +
                                     std::to_string(levels.size()) + " templates)");
        return;
    }
    if (!onLevelLoaded_.Empty()) onLevelLoaded_.Raise();
}

void TemplateLevelsProvider::Reload() {
    if (!Load(currentLevelIndex)) {
        if (!onLevelLoadFailed_.Empty())
            onLevelLoadFailed_.Raise("level template index " + std::to_string(currentLevelIndex) +
                                     " is out of range (" + std::to_string(levels.size()) + " templates)");
        return;
    }
    if (!onLevelLoaded_.Empty()) onLevelLoaded_.Raise();
}

bool TemplateLevelsProvider::Load(int index) {
    // The old instance goes before the index is checked, and the reference is cleared with it, so
    // current() gives null after a failure.
    if (engine::GameObject* old = currentLevel.get()) world().Destroy(old);
    currentLevel.reset();
    // An empty entry in the list fails just like an index outside it.
    if (index < 0 || index >= int(levels.size()) || !levels[std::size_t(index)]) {
        engine::Log::Error("level template index " + std::to_string(index) + " is out of range (" +
                           std::to_string(levels.size()) + " templates)");
        return false;
    }
    currentLevel = engine::Instantiate(*levels[std::size_t(index)]);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] CustomLevelsProvider

void CustomLevelsProvider::LoadLevel(int) {
    // The number is ignored. LevelsCount is 0 here, so LevelsController passes its level number on
    // unwrapped.
    if (!onLevelLoaded_.Empty()) onLevelLoaded_.Raise();
}

void CustomLevelsProvider::Reload() {
    if (!onLevelLoaded_.Empty()) onLevelLoaded_.Raise();
}

}  // namespace skycrowd
