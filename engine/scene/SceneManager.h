#pragma once
// The scene loader: the build list, the loaded scenes in load order, asynchronous additive loads and
// unloads, and the active scene. A load or unload asked for in frame N completes at the start of frame
// N + 1 at the earliest, never inside the call that asked for it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/routine/Routine.h"

namespace engine {

class Scene;
class World;

/// Progress of an asynchronous scene load or unload; co_await it in a routine.
class AsyncOperation {
public:
    struct State {
        bool isDone = false;
        bool failed = false;
        std::string error;
        Scene* scene = nullptr;  // the loaded scene (loads only); valid while it stays loaded
    };
    AsyncOperation() : state_(std::make_shared<State>()) {}
    explicit AsyncOperation(std::shared_ptr<State> s) : state_(std::move(s)) {}

    bool isDone() const { return state_->isDone; }
    bool failed() const { return state_->failed; }
    const std::string& error() const { return state_->error; }
    Scene* scene() const { return state_->scene; }
    const std::shared_ptr<State>& state() const { return state_; }

    // Awaitable: resumes in the first routine phase after the operation is done.
    WaitUntil operator co_await() const {
        return WaitUntil([s = state_] { return s->isDone; });
    }

private:
    std::shared_ptr<State> state_;
};

class SceneManager {
public:
    /// Fills a new scene from its file; false with a message naming file, object and field on failure.
    using Loader = std::function<bool(Scene& scene, const std::string& path, std::string& error)>;

    explicit SceneManager(World& world);
    ~SceneManager();

    void SetBuildList(std::vector<std::string> paths) { build_ = std::move(paths); }
    const std::vector<std::string>& buildList() const { return build_; }
    void SetLoader(Loader loader) { loader_ = std::move(loader); }

    int sceneCountInBuildSettings() const { return int(build_.size()); }
    /// Path of a build index; empty when out of range.
    std::string GetScenePathByBuildIndex(int buildIndex) const;
    int GetBuildIndexByPath(const std::string& path) const;

    /// Loaded scenes in load order (position 0 is the first scene loaded).
    int sceneCount() const { return int(loaded_.size()); }
    Scene* GetSceneAt(int position) const;
    Scene* GetSceneByBuildIndex(int buildIndex) const;
    Scene* GetActiveScene() const { return active_; }
    bool SetActiveScene(Scene* scene);

    AsyncOperation LoadSceneAsync(int buildIndex);
    AsyncOperation LoadSceneAsync(const std::string& path);
    AsyncOperation UnloadSceneAsync(Scene* scene);
    AsyncOperation UnloadSceneAsync(int buildIndex);

    /// Loads at once (start-up and tests); null with `error` set on failure.
    Scene* LoadSceneNow(int buildIndex, std::string* error = nullptr);
    Scene* LoadSceneNowFromPath(const std::string& path, std::string* error = nullptr);
    /// An empty scene made in code, appended to the loaded scenes.
    Scene* CreateScene(const std::string& name);
    /// The scene of objects kept alive across scene changes; not among the loaded scenes.
    Scene& keepAliveScene() { return *keepAlive_; }

    /// Completes the operations asked for in earlier frames (the world calls it once a frame).
    void ProcessPending();
    std::size_t pendingCount() const { return pending_.size(); }
    /// Unloads every scene at once (world shutdown).
    void UnloadAll();

private:
    struct Pending {
        enum class Kind { Load, Unload } kind;
        std::string path;
        int buildIndex = -1;
        Scene* scene = nullptr;
        std::shared_ptr<AsyncOperation::State> state;
    };
    Scene* LoadNow(const std::string& path, int buildIndex, std::string& error);
    void UnloadNow(Scene* scene);

    World& world_;
    std::vector<std::string> build_;
    Loader loader_;
    std::vector<std::unique_ptr<Scene>> loaded_;
    std::unique_ptr<Scene> keepAlive_;
    Scene* active_ = nullptr;
    std::vector<Pending> pending_;
};

}  // namespace engine
