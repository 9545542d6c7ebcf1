/*
 * Keeps the loaded scenes and carries out loads and unloads, either at once or through a queue.
 * The asynchronous calls only append to pending_; World::Step runs ProcessPending first in a
 * frame, which does the work through LoadNow and UnloadNow and reports through the state shared
 * with the caller's AsyncOperation. active_ is null or points into loaded_, so code that removes a
 * scene must also repoint it.
 */
#include "engine/scene/SceneManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

std::string NameOfPath(const std::string& path) {
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is
    // kept. "maps/Harbor.v2.scene" becomes "Harbor.v2": only the last extension is cut.
    std::string n = path.substr(path.find_last_of('/') + 1);
    const auto dot = n.find_last_of('.');
    return dot == std::string::npos ? n : n.substr(0, dot);
}

}  // namespace

// The keep-alive scene is held outside loaded_, so the lookups by position and build index do not
// see it and UnloadNow is not used on it.
SceneManager::SceneManager(World& world)
    : world_(world), keepAlive_(std::make_unique<Scene>(world, "DontDestroyOnLoad", "", -1)) {}

// Defined here, where Scene is a complete type, because destroying a unique_ptr<Scene> needs its
// destructor.
SceneManager::~SceneManager() = default;

std::string SceneManager::GetScenePathByBuildIndex(int buildIndex) const {
    if (buildIndex < 0 || buildIndex >= int(build_.size())) return {};
    return build_[std::size_t(buildIndex)];
}

int SceneManager::GetBuildIndexByPath(const std::string& path) const {
    auto it = std::find(build_.begin(), build_.end(), path);
    return it == build_.end() ? -1 : int(it - build_.begin());
}

Scene* SceneManager::GetSceneAt(int position) const {
    if (position < 0 || position >= int(loaded_.size())) return nullptr;
    return loaded_[std::size_t(position)].get();
}

Scene* SceneManager::GetSceneByBuildIndex(int buildIndex) const {
    // The same path may be loaded more than once; the earliest loaded copy wins.
    for (auto& s : loaded_)
        if (s->buildIndex() == buildIndex) return s.get();
    return nullptr;
}

bool SceneManager::SetActiveScene(Scene* scene) {
    // Only a scene in loaded_ is accepted. Null or the keep-alive scene gives false and leaves the
    // active scene as it was.
    for (auto& s : loaded_) {
        if (s.get() == scene) {
            active_ = scene;
            return true;
        }
    }
    return false;
}

AsyncOperation SceneManager::LoadSceneAsync(int buildIndex) {
    AsyncOperation op;
    const std::string path = GetScenePathByBuildIndex(buildIndex);
    if (path.empty()) {
        // A bad index yields an operation that is already finished and failed, so a routine
        // awaiting it resumes instead of waiting on work that was not queued.
        op.state()->isDone = true;
        op.state()->failed = true;
        op.state()->error = "no scene with build index " + std::to_string(buildIndex) + " in the build (" +
                            std::to_string(build_.size()) + " scenes)";
        Log::Error(op.error());
        return op;
    }
    pending_.push_back({Pending::Kind::Load, path, buildIndex, nullptr, op.state()});
    return op;
}

AsyncOperation SceneManager::LoadSceneAsync(const std::string& path) {
    AsyncOperation op;
    // The path is not checked here: one outside the build list is queued with index -1, and a
    // failure to load it shows up in the operation's state once LoadNow has run.
    pending_.push_back({Pending::Kind::Load, path, GetBuildIndexByPath(path), nullptr, op.state()});
    return op;
}

AsyncOperation SceneManager::UnloadSceneAsync(Scene* scene) {
    AsyncOperation op;
    // Compares addresses only; scene is not dereferenced until it has been found among the loaded
    // ones.
    const bool known = std::any_of(loaded_.begin(), loaded_.end(), [&](auto& s) { return s.get() == scene; });
    if (!scene || !known) {
        op.state()->isDone = true;
        op.state()->failed = true;
        op.state()->error = "cannot unload a scene that is not loaded";
        Log::Error(op.error());
        return op;
    }
    pending_.push_back({Pending::Kind::Unload, scene->path(), scene->buildIndex(), scene, op.state()});
    return op;
}

AsyncOperation SceneManager::UnloadSceneAsync(int buildIndex) { return UnloadSceneAsync(GetSceneByBuildIndex(buildIndex)); }

void SceneManager::ProcessPending() {
    // Operations asked for while these run wait for the next frame.
    auto work = std::move(pending_);
    pending_.clear();
    for (Pending& p : work) {
        if (p.kind == Pending::Kind::Load) {
            std::string error;
            Scene* s = LoadNow(p.path, p.buildIndex, error);
            p.state->scene = s;
            p.state->failed = s == nullptr;
            p.state->error = error;
        } else {
            // Checked again because the scene may have gone since the request. If it was queued
            // for unload twice, the first entry frees it and the second ends as failed; p.scene
            // may dangle by then and is only compared.
            const bool known =
                std::any_of(loaded_.begin(), loaded_.end(), [&](auto& s) { return s.get() == p.scene; });
            if (known) {
                UnloadNow(p.scene);
            } else {
                p.state->failed = true;
                p.state->error = "scene was already unloaded";
            }
        }
        // Set last, after the result fields, because isDone is what an awaiting routine tests.
        p.state->isDone = true;
    }
}

Scene* SceneManager::LoadNow(const std::string& path, int buildIndex, std::string& error) {
    auto scene = std::make_unique<Scene>(world_, NameOfPath(path), path, buildIndex);
    Scene* raw = scene.get();
    loaded_.push_back(std::move(scene));
    // The first scene becomes active before the loader runs, so CreateObject calls without a scene
    // during loading land in it.
    if (!active_) active_ = raw;
    bool ok = true;
    if (loader_) {
        // Inside the batch, new components are queued rather than woken, so no Awake runs until
        // the loader has built the whole scene.
        world_.BeginBatch();
        ok = loader_(*raw, path, error);
        if (!ok) {
            // Discard whatever the loader built; nothing of a broken scene wakes.
            world_.wakeQueue_.clear();
            world_.batchDepth_ -= 1;
        } else {
            world_.EndBatch();
        }
    } else {
        ok = false;
        error = path + ": no scene loader is set";
    }
    if (!ok) {
        Log::Error(error);
        // Iterates over a copy, since each DestroyNow takes its root out of the scene's own list.
        // The components were not woken, so they get no OnDestroy.
        for (GameObject* root : std::vector<GameObject*>(raw->rootObjects())) world_.DestroyNow(root);
        loaded_.pop_back();
        if (active_ == raw) active_ = loaded_.empty() ? nullptr : loaded_.front().get();
        return nullptr;
    }
    return raw;
}

void SceneManager::UnloadNow(Scene* scene) {
    for (GameObject* root : std::vector<GameObject*>(scene->rootObjects())) world_.DestroyNow(root);
    scene->loaded_ = false;
    // Looked up only after the objects are gone: an OnDestroy handler may create a scene, which
    // can reallocate loaded_ and invalidate an earlier iterator.
    auto it = std::find_if(loaded_.begin(), loaded_.end(), [&](auto& s) { return s.get() == scene; });
    // Keeps the scene alive until the function returns, so it is freed after loaded_ and active_
    // have stopped pointing to it.
    std::unique_ptr<Scene> owned = std::move(*it);
    loaded_.erase(it);
    if (active_ == scene) active_ = loaded_.empty() ? nullptr : loaded_.front().get();
}

Scene* SceneManager::LoadSceneNow(int buildIndex, std::string* error) {
    std::string err;
    const std::string path = GetScenePathByBuildIndex(buildIndex);
    Scene* s = nullptr;
    if (path.empty()) err = "no scene with build index " + std::to_string(buildIndex) + " in the build";
    else s = LoadNow(path, buildIndex, err);
    // Written on success too, where it clears any text the caller's string held.
    if (error) *error = err;
    return s;
}

Scene* SceneManager::LoadSceneNowFromPath(const std::string& path, std::string* error) {
    std::string err;
    Scene* s = LoadNow(path, GetBuildIndexByPath(path), err);
    if (error) *error = err;
    return s;
}

Scene* SceneManager::CreateScene(const std::string& name) {
    loaded_.push_back(std::make_unique<Scene>(world_, name, "", -1));
    Scene* s = loaded_.back().get();
    if (!active_) active_ = s;
    return s;
}

void SceneManager::UnloadAll() {
    pending_.clear();
    while (!loaded_.empty()) UnloadNow(loaded_.back().get());
    for (GameObject* root : std::vector<GameObject*>(keepAlive_->rootObjects())) world_.DestroyNow(root);
}

}  // namespace engine
