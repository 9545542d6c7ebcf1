/*
 * Runs a world's frame and carries each component from registration through waking, starting and
 * updating to destruction. Register and OnActivated lead to Wake, whose OnEnabledChanged queues a
 * component for RunStartPhase; that phase inserts it into the sorted lists Step walks for Update
 * and LateUpdate. Destruction requests only fill queues, which EndOfFrame drains through
 * DestroyNow and DestroyComponentNow, so objects are freed after the phases are done. Forget must
 * run before a component is freed, because the lists and queues hold plain pointers. Most hooks
 * run after the matching flag is set, so a hook that calls back into the world is not repeated.
 */
#include "engine/scene/World.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Log.h"
#include "engine/core/Trace.h"

namespace engine {
namespace {

// One pointer for the whole process, not one per thread; constructing, stepping or calling
// MakeCurrent on a world replaces it.
World* g_current = nullptr;

// isActiveAndEnabled for a component that has started, without reading its object: the OnEnable/OnDisable
// bookkeeping follows the same three conditions.
bool Live(const Component& c) {
    return c.enabledNotified() && !c.destroyRequested();
}

// Sequence numbers are unique within a world, so registered components never tie: orders 0 and 0
// with sequences 7 and 9 run 7 first, while order -1 with sequence 20 runs before both.
bool RunsBefore(const Component* a, const Component* b) {
    const int oa = a->ExecutionOrder(), ob = b->ExecutionOrder();
    return oa != ob ? oa < ob : a->sequence() < b->sequence();
}

// A few components start in a frame: sorted in place, without the buffer a merge sort takes.
void StableSortByOrder(std::vector<Component*>& list) {
    // Above 32 entries the quadratic insertion sort would cost too much. Both branches give the
    // same order.
    if (list.size() > 32) {
        std::stable_sort(list.begin(), list.end(), RunsBefore);
        return;
    }
    for (std::size_t i = 1; i < list.size(); ++i)
        for (std::size_t j = i; j > 0 && RunsBefore(list[j], list[j - 1]); --j)
            std::swap(list[j], list[j - 1]);
}

}  // namespace

World::World() : scenes_(*this) {
    g_current = this;
}

World::~World() {
    shuttingDown_ = true;
    // OnDisable, OnDestroy and Shutdown may reach time and scenes through Current(), so the dying
    // world is current for the teardown and the other world is put back at the end.
    World* previous = g_current;
    g_current = this;
    scenes_.UnloadAll();
    routines_.StopEverything();
    // Systems shut down in reverse order of addition, and none is deleted until all have shut
    // down, so a system can still use one added before it.
    for (auto it = systemOrder_.rbegin(); it != systemOrder_.rend(); ++it) (*it)->Shutdown();
    systems_.clear();
    // If this world was the current one there is nothing to restore, and Current() returns null
    // until another world is made, stepped or made current.
    g_current = previous == this ? nullptr : previous;
}

World* World::Current() {
    return g_current;
}
void World::MakeCurrent() {
    g_current = this;
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] The frame

void World::Step(float dt) {
    g_current = this;
    // A long stall cannot turn into one huge step: 0.4 s advances the game by 0.25 s, and a
    // negative time by 0. Time beyond the limit is dropped, not carried over.
    dt = std::clamp(dt, 0.0f, 0.25f);
    ++frame_;
    deltaTime_ = dt;
    time_ += dt;
    Trace::SetClock(frame_, time_);
    routines_.SetTime(time_, frame_);

    // 0. Scene operations asked for in earlier frames.
    scenes_.ProcessPending();
    // 1. Input.
    for (WorldSystem* s : phases_[int(Phase::Input)]) s->Step(dt);
    // 2. Physics (fixed steps and contact callbacks live in the system).
    for (WorldSystem* s : phases_[int(Phase::Physics)]) s->Step(dt);
    // 3. Start.
    RunStartPhase();
    // 4. Update. The list only grows in the Start phase; entries of destroyed components read null.
    for (std::size_t i = 0, n = updates_.size(); i < n; ++i) {
        // The flags are read when the entry is reached, so an earlier Update in this loop that
        // idles or disables a later component already stops it this frame.
        const Behaviour& b = updates_[i];
        if (b.update && b.component && Live(*b.component)) b.component->Update();
    }
    // 5. Routines.
    routines_.Step();
    // 6. Tweens.
    for (WorldSystem* s : phases_[int(Phase::Tweens)]) s->Step(dt);
    // 7. Navigation.
    for (WorldSystem* s : phases_[int(Phase::Navigation)]) s->Step(dt);
    // 8. LateUpdate.
    const std::vector<Behaviour>& lates = drawn_ ? lates_ : undrawnLates_;
    for (std::size_t i = 0, n = lates.size(); i < n; ++i) {
        const Behaviour& b = lates[i];
        if (b.component && Live(*b.component)) b.component->LateUpdate();
    }
    // 9. End of frame.
    EndOfFrame();
}

void World::RunStartPhase() {
    // Start() may create components that need their own Start in this same phase.
    while (!startQueue_.empty()) {
        // Borrows the room kept from the last pass (Start may queue more meanwhile).
        std::vector<Component*> queue;
        // The first swap takes the empty spare buffer, the second trades it for the pending
        // entries. startQueue_ is then empty but keeps its capacity, and a Start that enables
        // other components appends there without disturbing the list being walked.
        queue.swap(spareStartQueue_);
        queue.swap(startQueue_);
        StableSortByOrder(queue);
        for (Component* c : queue) {
            // Cleared before the checks, so a component skipped for being disabled can be queued
            // again by OnEnabledChanged.
            c->startQueued_ = false;
            if (c->destroyRequested_ || c->started_) continue;
            if (!c->isActiveAndEnabled()) continue;  // queued again when it becomes enabled
            // Set before the call, so a component that switches itself off and on inside Start is
            // not queued for a second one.
            c->started_ = true;
            c->Start();
            const bool update = c->OverridesUpdate(), late = c->OverridesLateUpdate();
            if (!c->inUpdateList_ && (update || late)) {
                c->inUpdateList_ = true;
                // The order is stored because Forget and SetUpdateIdle find the entry by binary
                // search; the key must stay what it was at insertion even if ExecutionOrder()
                // later answers differently.
                c->updateOrder_ = c->ExecutionOrder();
                const bool updates = update && !c->updateIdle_;
                const Behaviour b{c, c->sequence_, c->updateOrder_, updates};
                auto add = [&b](std::vector<Behaviour>& list) {
                    // Inserting at the upper bound keeps the list sorted: with (order, sequence)
                    // entries (0,3) and (5,1), a new (0,8) goes between them. As this phase
                    // precedes Update, the component gets its first Update in the same frame.
                    list.insert(std::upper_bound(list.begin(), list.end(), b), b);
                };
                if (update) add(updates_);
                if (late) add(lates_);
                if (late && !c->LateUpdateOnlyDrawn()) add(undrawnLates_);
                ++liveBehaviours_;
            }
        }
        queue.clear();
        spareStartQueue_.swap(queue);
    }
}

void World::EndOfFrame() {
    for (std::size_t i = 0; i < delayedDestroy_.size();) {
        // With time_ at 2.0 a delay of 0.5 falls due at 2.5; the small margin accepts a sum that
        // rounding left just short. After an erase the index stays, since the next entry has moved
        // into its place.
        if (delayedDestroy_[i].when <= time_ + 1e-9) {
            if (GameObject* go = delayedDestroy_[i].object.get()) MarkDestroyed(go);
            delayedDestroy_.erase(delayedDestroy_.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }
    // OnDestroy may destroy more; keep going until nothing is left.
    while (!destroyQueue_.empty() || !destroyComponentQueue_.empty()) {
        // The queue is moved out before any handler runs, so requests made by OnDisable or
        // OnDestroy land in a fresh queue and are handled by another round in this same frame.
        auto components = std::move(destroyComponentQueue_);
        destroyComponentQueue_.clear();
        for (auto& r : components)
            if (Component* c = r.get()) DestroyComponentNow(c);
        auto objects = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& r : objects)
            if (GameObject* go = r.get()) DestroyNow(go);
    }
    // Compaction waits until here because the Update and LateUpdate loops go by index, and erasing
    // entries during them would shift components past the cursor.
    CompactLists();
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Component lifecycle

void World::Register(Component* c) {
    c->sequence_ = nextSequence_++;
    // In a batch the component is only noted, whatever its object's state; EndBatch decides later
    // whether it wakes.
    if (batchDepth_ > 0) {
        wakeQueue_.push_back(c);
        return;
    }
    if (c->gameObject().activeInHierarchy()) Wake(c);
}

void World::EndBatch() {
    assert(batchDepth_ > 0);
    // Batches nest, and only the outermost close wakes anything. The depth is already 0 when the
    // Awakes run, so components they create on active objects wake at once.
    if (--batchDepth_ > 0) return;
    auto queue = std::move(wakeQueue_);
    wakeQueue_.clear();
    std::stable_sort(queue.begin(), queue.end(), RunsBefore);
    // The state is tested per component because an earlier Awake in this loop may have activated,
    // destroyed or deactivated things. One on an inactive object drops out here and is woken by
    // OnActivated later.
    for (Component* c : queue)
        if (!c->awoken_ && !c->destroyRequested_ && c->gameObject().activeInHierarchy()) Wake(c);
}

void World::Wake(Component* c) {
    if (!c->awoken_) {
        // Set first, so activation changes made inside Awake cannot call it again. Awake does not
        // depend on enabled_; only OnEnable does.
        c->awoken_ = true;
        c->Awake();
    }
    OnEnabledChanged(c);
}

void World::OnActivated(Component* c) {
    if (batchDepth_ > 0 && !c->awoken_) return;  // the batch wakes it
    if (!c->awoken_) {
        Wake(c);
        return;
    }
    OnEnabledChanged(c);
}

void World::OnDeactivated(Component* c) {
    // Deactivation stops the component's routines, whereas OnEnabledChanged leaves them running.
    routines_.StopAll(c);
    if (c->enabledNotified_) {
        c->enabledNotified_ = false;
        c->OnDisable();
    }
}

void World::OnEnabledChanged(Component* c) {
    if (!c->awoken_) return;
    // Compares what the component should be with what it was last told, so repeated calls with no
    // real change send no hook, and OnEnable and OnDisable strictly alternate.
    const bool live = c->enabled_ && c->gameObject().activeInHierarchy() && !c->destroyRequested_;
    if (live && !c->enabledNotified_) {
        c->enabledNotified_ = true;
        c->OnEnable();
        // Checked afresh because OnEnable itself may have disabled the component or deactivated
        // its object.
        if (!c->started_ && !c->startQueued_ && c->isActiveAndEnabled()) {
            c->startQueued_ = true;
            startQueue_.push_back(c);
        }
    } else if (!live && c->enabledNotified_) {
        c->enabledNotified_ = false;
        c->OnDisable();
    }
}

// ---------------------------------------------------------------------------------------------------------
// [SECTION] Objects

GameObject* World::CreateObject(std::string name, Scene* scene) {
    if (!scene) scene = scenes_.GetActiveScene();
    if (!scene) scene = scenes_.CreateScene("Untitled");
    auto go = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* raw = go.get();
    // The scene takes ownership; the returned pointer is only a view and is valid until the object
    // is destroyed.
    scene->Adopt(std::move(go));
    return raw;
}

GameObject* World::CreateChild(std::string name, Transform& parent) {
    GameObject* go = CreateObject(std::move(name), parent.gameObject().scene());
    // The local pose is kept, so the new object sits exactly at the parent's origin, with its
    // rotation and scale.
    go->transform().SetParent(&parent, false);
    return go;
}

void World::Destroy(GameObject* object, float delay) {
    if (!object) return;
    if (delay > 0) {
        // The object is not marked while it waits: it goes on running, and FindWithTag can still
        // return it, until the delay is over.
        delayedDestroy_.push_back({time_ + delay, object});
        return;
    }
    MarkDestroyed(object);
}

void World::MarkDestroyed(GameObject* object) {
    // Keeps a second request from queueing the object twice.
    if (object->destroyRequested_) return;
    object->destroyRequested_ = true;
    destroyQueue_.push_back(object);
}

void World::Destroy(Component* component) {
    if (!component || component->destroyRequested_) return;
    // The component's own flag stays unset until DestroyComponentNow, so it still gets its calls
    // for the rest of the frame.
    destroyComponentQueue_.push_back(component);
}

void World::DestroyComponentNow(Component* c) {
    c->destroyRequested_ = true;
    routines_.StopAll(c);
    if (c->enabledNotified_) {
        c->enabledNotified_ = false;
        c->OnDisable();
    }
    // A component that never woke gets no OnDestroy, so that hook can rely on Awake having run.
    if (c->awoken_) c->OnDestroy();
    Forget(c);
    GameObject& go = c->gameObject();
    auto& v = go.components_;
    auto it = std::find_if(v.begin(), v.end(), [&](auto& p) { return p.get() == c; });
    // Erasing the owning pointer frees the component, so this has to come last.
    if (it != v.end()) v.erase(it);
}

void World::DestroyNow(GameObject* object) {
    // Collect the subtree first: OnDestroy handlers may reparent things.
    std::vector<GameObject*> subtree;
    std::vector<GameObject*> stack{object};
    // Parents enter the list before their children: A with children B and C, and D under B, gives
    // A, C, B, D. Freeing in reverse then goes D, B, C, A.
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        subtree.push_back(go);
        go->destroyRequested_ = true;
        for (Transform* c : go->transform().children()) stack.push_back(&c->gameObject());
    }
    // Indexed loops: a handler may add a component to an object that is going away.
    for (GameObject* go : subtree) {
        // Every component of the subtree is disabled before the first OnDestroy below, and none is
        // freed until all handlers are done, so handlers can still reach one another's objects.
        for (std::size_t i = 0; i < go->components_.size(); ++i) {
            Component* c = go->components_[i].get();
            c->destroyRequested_ = true;
            routines_.StopAll(c);
            if (c->enabledNotified_) {
                c->enabledNotified_ = false;
                c->OnDisable();
            }
        }
    }
    for (GameObject* go : subtree)
        for (std::size_t i = 0; i < go->components_.size(); ++i)
            if (Component* c = go->components_[i].get(); c->awoken_) c->OnDestroy();
    for (GameObject* go : subtree)
        for (auto& cp : go->components_) Forget(cp.get());
    // Detach the root, then free children before parents.
    if (Transform* p = object->transform().parent()) {
        auto& siblings = p->children_;
        siblings.erase(std::find(siblings.begin(), siblings.end(), &object->transform()));
        // Watchers inside the leaving subtree were counted in each ancestor too; without the
        // subtraction those counts would stay too high.
        if (const std::uint32_t w = object->transform().watchedBelow_) p->AddWatched(-std::int64_t(w));
        object->transform().parent_ = nullptr;
    }
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        GameObject* go = *it;
        go->transform().children_.clear();
        if (Scene* s = go->scene()) {
            std::unique_ptr<GameObject> owned = s->Release(go);
            owned.reset();
        }
    }
}

// Drops every pointer the world keeps to a component that is about to be freed.
void World::Forget(Component* c) {
    if (c->inUpdateList_) {
        c->inUpdateList_ = false;
        // Only order and sequence take part in the comparison, so a key without a component finds
        // the entry.
        const Behaviour key{nullptr, c->sequence_, c->updateOrder_, false};
        for (std::vector<Behaviour>* list : {&updates_, &lates_, &undrawnLates_}) {
            auto it = std::lower_bound(list->begin(), list->end(), key);
            // The search yields the nearest position even in a list the component was never added
            // to, hence the pointer check. Nulling instead of erasing keeps indices valid.
            if (it != list->end() && it->component == c) it->component = nullptr;
        }
        --liveBehaviours_;
        ++deadBehaviours_;
    }
    if (c->startQueued_) std::erase(startQueue_, c);
    if (!wakeQueue_.empty()) std::erase(wakeQueue_, c);
}

void World::SetUpdateIdle(Component& c, bool idle) {
    const Behaviour key{nullptr, c.sequence_, c.updateOrder_, false};
    auto it = std::lower_bound(updates_.begin(), updates_.end(), key);
    // A component that has not started has no entry and nothing happens here; RunStartPhase reads
    // its updateIdle_ when it adds one.
    if (it != updates_.end() && it->component == &c) it->update = !idle;
}

void World::CompactLists() {
    if (deadBehaviours_ == 0) return;
    deadBehaviours_ = 0;
    for (std::vector<Behaviour>* list : {&updates_, &lates_, &undrawnLates_})
        std::erase_if(*list, [](const Behaviour& b) { return b.component == nullptr; });
}

void World::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    // Works on the root, so passing a child keeps its whole hierarchy alive, not just the child's
    // branch.
    Transform* root = object->transform().root();
    root->gameObject().MoveToScene(&scenes_.keepAliveScene());
    scenes_.keepAliveScene().AddRoot(&root->gameObject());
}

void World::MoveToScene(GameObject* object, Scene* scene) {
    if (!object || !scene) return;
    if (object->transform().parent()) object->transform().SetParent(nullptr, true);
    object->MoveToScene(scene);
    scene->AddRoot(object);
}

void World::ForEachObject(const std::function<void(GameObject&)>& fn) const {
    // Visits inactive objects too, parents before children. Root lists are copied so that `fn` may
    // move or add roots, but child lists are walked in place and must not change during the visit.
    std::function<void(GameObject&)> walk = [&](GameObject& go) {
        fn(go);
        for (Transform* c : go.transform().children()) walk(c->gameObject());
    };
    auto& sm = const_cast<SceneManager&>(scenes_);
    for (int i = 0; i < sm.sceneCount(); ++i)
        for (GameObject* root : std::vector<GameObject*>(sm.GetSceneAt(i)->rootObjects())) walk(*root);
    for (GameObject* root : std::vector<GameObject*>(sm.keepAliveScene().rootObjects())) walk(*root);
}

namespace {
// The first match in ForEachObject's order; it stops there (a coin asks for its target as it is made).
GameObject* FindTagged(GameObject& go, std::string_view tag) {
    if (!go.destroyRequested() && go.activeInHierarchy() && go.CompareTag(tag)) return &go;
    for (Transform* c : go.transform().children())
        if (GameObject* found = FindTagged(c->gameObject(), tag)) return found;
    return nullptr;
}
}  // namespace

GameObject* World::FindWithTag(std::string_view tag) const {
    auto& sm = const_cast<SceneManager&>(scenes_);
    for (int i = 0; i < sm.sceneCount(); ++i)
        for (GameObject* root : sm.GetSceneAt(i)->rootObjects())
            if (GameObject* found = FindTagged(*root, tag)) return found;
    for (GameObject* root : sm.keepAliveScene().rootObjects())
        if (GameObject* found = FindTagged(*root, tag)) return found;
    return nullptr;
}

void World::SendTriggerEnter(GameObject& to, Collider& other) {
    for (std::size_t i = 0; i < to.components_.size(); ++i) {
        Component* c = to.components_[i].get();
        // An active component can still be waiting for its batch to close; the awoken_ test keeps
        // events from arriving before Awake.
        if (c->awoken_ && c->isActiveAndEnabled()) c->OnTriggerEnter(other);
    }
}

void World::SendCollisionEnter(GameObject& to, Collision& collision) {
    for (std::size_t i = 0; i < to.components_.size(); ++i) {
        Component* c = to.components_[i].get();
        if (c->awoken_ && c->isActiveAndEnabled()) c->OnCollisionEnter(collision);
    }
}

}  // namespace engine
