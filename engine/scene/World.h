#pragma once
// World: the scenes, the frame loop and the systems (physics, navigation, tweens, input) of one game.
//
// One frame, World::Step(dt):
//   0. Scene loads and unloads asked for in earlier frames complete (new objects wake).
//   1. Input: the frame's pointer events are delivered.
//   2. Physics: fixed steps; then begin-of-contact callbacks.
//   3. Start: components that have not had their first frame get Start().
//   4. Update: enabled components of active objects, by execution order, then creation order.
//   5. Routines whose wait is over run their next step.
//   6. Tweens advance.
//   7. Navigation: the crowds step and write agents back to their objects.
//   8. LateUpdate.
//   9. End of frame: destroyed objects and components go away (OnDestroy).
// Drawing is the window app's business, after Step.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

namespace engine {

/// A piece of the frame owned by a library (physics, navigation, tweens, input).
class WorldSystem {
  public:
    virtual ~WorldSystem() = default;
    /// Called in the phase the system was added for, with the frame time in seconds.
    virtual void Step(float dt) {}
    /// Called when the world shuts down, after every object is gone.
    virtual void Shutdown() {}
};

enum class Phase { Input, Physics, Tweens, Navigation, Count };

class World {
  public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// The world being stepped, or the last one created; game code reaches time and scenes through it.
    static World* Current();
    void MakeCurrent();

    /// Advances one frame of `dt` seconds (clamped to [0, 0.25]).
    void Step(float dt);

    // Time.
    float deltaTime() const { return deltaTime_; }
    double time() const { return time_; }
    std::uint64_t frameCount() const { return frame_; }
    int targetFrameRate() const { return targetFrameRate_; }
    /// Whether something draws this world (the window app, screenshots); on unless a headless runner says
    /// otherwise. Work that only feeds the picture (posing the figures' bones, recording trail points) is
    /// skipped when nothing does.
    bool drawn() const { return drawn_; }
    void SetDrawn(bool on) { drawn_ = on; }
    /// Frames per second the app should aim for; -1 means as fast as possible.
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

    // Objects.
    /// A new root object in `scene` (the active scene when null).
    GameObject* CreateObject(std::string name, Scene* scene = nullptr);
    /// A new object under `parent` (in the parent's scene).
    GameObject* CreateChild(std::string name, Transform& parent);
    /// Destroys at the end of the frame (after `delay` seconds when positive).
    void Destroy(GameObject* object, float delay = 0.0f);
    void Destroy(Component* component);
    /// Keeps a root object (and its subtree) alive across scene unloads.
    void DontDestroyOnLoad(GameObject* object);
    /// Moves a root object (and its subtree) into another loaded scene; a child is detached first.
    void MoveToScene(GameObject* object, Scene* scene);
    /// First active object with the tag, in scene and hierarchy order.
    GameObject* FindWithTag(std::string_view tag) const;
    template <class T>
    T* FindObjectOfType() const {
        T* found = nullptr;
        ForEachObject([&](GameObject& go) {
            if (!found && go.activeInHierarchy()) found = go.GetComponent<T>();
        });
        return found;
    }
    void ForEachObject(const std::function<void(GameObject&)>& fn) const;

    /// While a batch is open, components do not wake; closing it wakes them all, by execution order.
    /// Scene loads and copies build inside a batch so that every reference is set before Awake.
    void BeginBatch() { ++batchDepth_; }
    void EndBatch();

    SceneManager& scenes() { return scenes_; }
    RoutineScheduler& routines() { return routines_; }

    // Systems.
    template <class T, class... A>
    T& AddSystem(A&&... args) {
        auto sys = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *sys;
        systems_[std::type_index(typeid(T))] = std::move(sys);
        systemOrder_.push_back(&ref);
        return ref;
    }
    template <class T>
    T* GetSystem() const {
        auto it = systems_.find(std::type_index(typeid(T)));
        return it == systems_.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    void AddPhase(Phase phase, WorldSystem* system) { phases_[int(phase)].push_back(system); }

    // Message delivery for the physics system.
    void SendTriggerEnter(GameObject& to, Collider& other);
    void SendCollisionEnter(GameObject& to, Collision& collision);

    /// Counts for tests and benchmarks.
    std::size_t behaviourCount() const { return liveBehaviours_; }

  private:
    friend class GameObject;
    friend class Component;
    friend class SceneManager;
    friend class Transform;

    void Register(Component* c);
    void Wake(Component* c);
    void OnActivated(Component* c);
    void OnDeactivated(Component* c);
    void OnEnabledChanged(Component* c);
    void RunStartPhase();
    void EndOfFrame();
    void DestroyNow(GameObject* object);
    void DestroyComponentNow(Component* c);
    void SetUpdateIdle(Component& c, bool idle);
    void MarkDestroyed(GameObject* object);
    void Forget(Component* c);
    void CompactLists();

    SceneManager scenes_;
    RoutineScheduler routines_;
    std::unordered_map<std::type_index, std::unique_ptr<WorldSystem>> systems_;
    std::vector<WorldSystem*> systemOrder_;
    std::vector<WorldSystem*> phases_[int(Phase::Count)];

    // Started components, sorted by (order, sequence): those that override Update, those that override
    // LateUpdate, and of these the ones that run in a world not drawn. Each phase walks only its own list
    // (a few dozen updates among hundreds of figures' parts that only pose when drawn). A destroyed one
    // leaves null entries behind until the next compaction, so that destroying many at once does not shift
    // the lists once for each.
    struct Behaviour {
        Component* component;
        std::uint64_t sequence;
        int order;
        bool update;  // in updates_: not idle (SetUpdateIdle)
        bool operator<(const Behaviour& o) const {
            return order != o.order ? order < o.order : sequence < o.sequence;
        }
    };
    std::vector<Behaviour> updates_;
    std::vector<Behaviour> lates_;
    std::vector<Behaviour> undrawnLates_;
    std::size_t liveBehaviours_ = 0;
    std::size_t deadBehaviours_ = 0;
    std::vector<Component*> startQueue_;
    std::vector<Component*> spareStartQueue_;
    std::vector<Component*> wakeQueue_;  // built inside a batch
    std::vector<Ref<GameObject>> destroyQueue_;
    std::vector<Ref<Component>> destroyComponentQueue_;
    struct Delayed {
        double when;
        Ref<GameObject> object;
    };
    std::vector<Delayed> delayedDestroy_;
    int batchDepth_ = 0;
    std::uint64_t nextSequence_ = 1;
    // Change stamps of this world's transforms: one world is stepped on one thread at a time, so a plain
    // counter (an atomic one shared by every world cost a locked add a move).
    std::uint64_t stamps_ = 0;

    float deltaTime_ = 0;
    double time_ = 0;
    std::uint64_t frame_ = 0;
    int targetFrameRate_ = -1;
    bool drawn_ = true;
    bool shuttingDown_ = false;
};

/// Game time of the current world.
namespace Time {
inline float deltaTime() {
    return World::Current()->deltaTime();
}
inline double time() {
    return World::Current()->time();
}
inline std::uint64_t frameCount() {
    return World::Current()->frameCount();
}
}  // namespace Time

}  // namespace engine
