/*
 * Brings levels into play in three ways: as scenes loaded beside the persistent one, as instances
 * of templates, or as a level already standing in the scene. The scene provider works in routines
 * that check the number, unload, load, wait a frame and then raise either the loaded or the failed
 * callback; its steps share currentScene and loadError_. After each successful load it sends a
 * worker to build navigation meshes for that level and the next. The other two providers answer
 * inside the call itself, so a listener has to subscribe before asking for a level.
 */
#include "game/LevelProviders.h"

#include <string>
#include <vector>

#include "engine/content/Content.h"
#include "engine/content/Fields.h"
#include "engine/content/Instantiate.h"
#include "engine/content/JsonValues.h"
#include "engine/core/Cpus.h"
#include "engine/core/Log.h"
#include "engine/nav/NavSurface.h"
#include "engine/scene/World.h"
#include "save/SaveLoadSystem.h"

namespace skycrowd {

// ---------------------------------------------------------------------------------------------------------
// [SECTION] SceneLevelsProvider

void SceneLevelsProvider::Reflect(engine::Fields& f) {
    f.Field("activateNewScene", activateNewScene);
}

namespace {

// Every NavSurface in a scene document, with the fields its mesh is built from.
void PrepareSurfacesOf(const nlohmann::json& node) {
    // Walks the whole document depth first, as a surface may sit at any depth; plain values end
    // the descent.
    if (node.is_array()) {
        for (const nlohmann::json& item : node) PrepareSurfacesOf(item);
        return;
    }
    if (!node.is_object()) return;
    const auto type = node.find("type");
    if (type != node.end() && type->is_string() && *type == "NavSurface") {
        engine::Vec2 size{engine::NavSurface::kDefaultSide};
        std::string what;
        // A size that is present but unreadable skips this surface; a missing one keeps the
        // default side.
        if (const auto it = node.find("size"); it != node.end() && !engine::JsonToVec2(*it, size, what)) return;
        const auto number = [&](const char* key, float fallback) {
            const auto it = node.find(key);
            return it != node.end() && it->is_number() ? it->get<float>() : fallback;
        };
        engine::NavSurface::PrepareMesh(size, number("cellSize", engine::NavSurface::kDefaultCellSize),
                                        number("agentRadius", engine::NavSurface::kDefaultAgentRadius));
        // Nothing nested inside a surface's own node is searched.
        return;
    }
    for (const auto& [key, value] : node.items()) PrepareSurfacesOf(value);
}

}  // namespace

void SceneLevelsProvider::Start() {
    // The first level loads a couple of frames after the game starts (the first of them long): time
    // enough to build its meshes beside them.
    const SaveLoadData* data = SLS::Data();
    // Without save data the game is taken to start at level 0.
    const int level = data ? data->Game.Level.Value() : 0;
    const int count = LevelsCount();
    // The second remainder brings negative numbers into range: with 5 levels, 7 gives 2, and -1
    // gives -1, then 4, then 4.
    if (count > 0) PrepareLevel((level % count + count) % count);
}

void SceneLevelsProvider::OnDestroy() {
    // The worker must be finished before the component goes away.
    if (preparing_.valid()) preparing_.wait();
}

void SceneLevelsProvider::PrepareLevel(int number) {
    if (!engine::kHasThreads) return;  // preparing ahead pays only beside play; without threads loads build
    const int count = LevelsCount();
    std::string why;
    engine::Content* content = engine::Content::Of(world());
    if (!content || count <= 0) return;
    // The level itself (a restart) and the one after it.
    std::vector<std::string> paths;
    // The last level is followed by the first: with 5 levels, number 4 prepares 4 and 0, build
    // indices 5 and 1. An index outside the build is left out silently, since nothing is being
    // loaded yet.
    for (int n : {number, (number + 1) % count})
        if (CheckLevelScene(n + 1, why)) {
            // Paths are resolved here, before the worker starts, so that it gets its own copy of
            // plain strings and never touches the world or this component.
            const std::string path = world().scenes().GetScenePathByBuildIndex(n + 1);
            paths.push_back(content->dir().empty() ? path : content->dir() + "/" + path);
        }
    if (preparing_.valid()) preparing_.wait();  // only reads a file: long done by the next load
    preparing_ = std::async(engine::WorkerLaunch(), [paths] {
        for (const std::string& path : paths) {
            nlohmann::json document;
            std::string error;
            // A file that cannot be read is passed over; preparation is only a head start, and the
            // real load reports its own errors.
            if (engine::ReadJsonFile(path, document, error)) PrepareSurfacesOf(document);
        }
    });
}

int SceneLevelsProvider::LevelsCount() const {
    // The persistent scene is not a level. With no scenes in the build this is -1, which is why
    // callers test for a count above 0.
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
    // With 6 scenes in the build, indices 1 to 5 pass, 0 is the persistent scene and 6 is past the
    // end.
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

engine::Routine SceneLevelsProvider::UnloadScenes(int startFrom) {
    engine::SceneManager& sm = world().scenes();
    // Unloads from the end, one at a time, and reads the count again after each, so the first
    // startFrom scenes keep their positions.
    while (sm.sceneCount() > startFrom) {
        engine::Scene* last = sm.GetSceneAt(sm.sceneCount() - 1);
        engine::AsyncOperation op = sm.UnloadSceneAsync(last);
        co_await op;
    }
}

engine::Routine SceneLevelsProvider::Load() {
    engine::SceneManager& sm = world().scenes();
    // The outcome is passed to the awaiting routine through this field; clearing it first keeps an
    // earlier failure from being reported again.
    loadError_.clear();
    engine::AsyncOperation op = sm.LoadSceneAsync(currentScene);
    co_await op;
    if (op.failed()) {
        const std::string path = sm.GetScenePathByBuildIndex(currentScene);
        loadError_ = op.error().empty() ? path + ": the scene could not be loaded" : op.error();
        co_return;
    }
    // Position 1 is the level because LoadLevelCor has unloaded everything but the persistent
    // scene before loading.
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
    // Set before the load, so after a failed one Reload tries this same scene again.
    currentScene = number + 1;
    co_await Load();
    // A scene that did not load is not a level in play: nothing of it is left, and no one is told it loaded.
    if (!loadError_.empty()) {
        Fail(loadError_);
        co_return;
    }
    co_await engine::NextFrame();
    if (!onLevelLoaded_.Empty()) onLevelLoaded_.Raise();
    PrepareLevel(number);
}

engine::Routine SceneLevelsProvider::ReloadLevelCor() {
    // Before any load there is no level to reload.
    if (currentScene <= 0) co_return;
    // The scene is absent when its last load failed; then there is nothing to unload and the load
    // follows directly.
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
    // Turns the build index back into a level number: index 3 is level 2.
    PrepareLevel(currentScene - 1);
}

engine::Routine SceneLevelsProvider::LoadTestScene() {
    co_await UnloadScenes(2);
    engine::SceneManager& sm = world().scenes();
    engine::Scene* s = sm.GetSceneAt(1);
    if (!s) co_return;
    // Copied before the unload, after which the scene object can no longer be asked.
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
    // Kept even when the load fails, so Reload repeats the same request.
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
    if (engine::GameObject* old = currentLevel.get()) world().Destroy(old);
    currentLevel.reset();
    // The range is tested before the element is read; an empty entry in the list is refused just
    // like a bad index.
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
    // The number is ignored, as the one level is already in place; it counts as loaded at once.
    if (!onLevelLoaded_.Empty()) onLevelLoaded_.Raise();
}

void CustomLevelsProvider::Reload() {
    if (!onLevelLoaded_.Empty()) onLevelLoaded_.Raise();
}

}  // namespace skycrowd
