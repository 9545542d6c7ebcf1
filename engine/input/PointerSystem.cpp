/*
 * Raw down, move and up events collect in queue_ until Step replays them in order through Deliver,
 * which drops those that don't concern the primary pointer. The answer of the UI router to a down
 * is kept in pressTakenByUi_, and Raise uses it to send the rest of that press to the router or to
 * the listeners. State is updated before handlers run, so a handler reading down(), up() or
 * position() already sees the event it is handling.
 */
#include "engine/input/PointerSystem.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace engine {

// The phase entry is added together with the system, so repeated calls do not make it step twice
// per frame.
PointerSystem& PointerSystem::Of(World& world) {
    if (PointerSystem* existing = world.GetSystem<PointerSystem>()) return *existing;
    PointerSystem& created = world.AddSystem<PointerSystem>();
    world.AddPhase(Phase::Input, &created);
    return created;
}

void PointerSystem::QueueDown(Vec2 position, int pointerId) {
    queue_.push_back({Kind::Down, position, pointerId});
}
void PointerSystem::QueueMove(Vec2 position, int pointerId) {
    queue_.push_back({Kind::Move, position, pointerId});
}
void PointerSystem::QueueUp(Vec2 position, int pointerId) {
    queue_.push_back({Kind::Up, position, pointerId});
}

void PointerSystem::AddScreenListener(Component* listener) {
    if (!listener) return;
    const bool handles = dynamic_cast<IPointerDownHandler*>(listener) ||
                         dynamic_cast<IPointerUpHandler*>(listener) || dynamic_cast<IDragHandler*>(listener);
    if (!handles) {
        Log::Error(std::string("AddScreenListener: ") + listener->TypeName() +
                   " implements none of IPointerDownHandler, IPointerUpHandler, IDragHandler; not added");
        return;
    }
    if (std::find(listeners_.begin(), listeners_.end(), Ref<Component>(listener)) != listeners_.end()) return;
    listeners_.push_back(listener);
}

void PointerSystem::RemoveScreenListener(Component* listener) {
    std::erase(listeners_, Ref<Component>(listener));
}

// Both flags are cleared before delivery, so they last exactly one step, and a press and release
// queued together leave both set.
void PointerSystem::Step(float) {
    down_ = false;
    up_ = false;
    // Swap out first: handlers may queue events, and those belong to the next frame.
    delivering_.clear();
    delivering_.swap(queue_);
    for (const Raw& raw : delivering_) Deliver(raw);
    delivering_.clear();
    // Dead entries go after delivery; until then RaiseToListeners skips them.
    std::erase_if(listeners_, [](const Ref<Component>& r) { return !r; });
}

void PointerSystem::Deliver(const Raw& raw) {
    switch (raw.kind) {
        case Kind::Down: {
            if (primary_ != kNone) return;  // a second finger, or a repeated down
            primary_ = raw.pointerId;
            down_ = true;
            position_ = raw.position;
            // The first drag of the press measures its delta from here.
            lastDragPosition_ = raw.position;
            const PointerEvent event{raw.position, Vec2(0.0f), raw.pointerId};
            pressTakenByUi_ = uiRouter_ && uiRouter_(event, PointerPhase::Down);
            // Raise is bypassed because for a taken press it would send the down to the router a
            // second time.
            if (!pressTakenByUi_) RaiseToListeners(event, PointerPhase::Down);
            return;
        }
        case Kind::Move:
            if (primary_ == kNone) {
                if (raw.pointerId == 0) position_ = raw.position;
                return;
            }
            if (raw.pointerId != primary_) return;
            Drag(raw.position);
            return;
        case Kind::Up: {
            if (primary_ == kNone || raw.pointerId != primary_) return;
            // Must run before primary_ is cleared, since Drag stamps its event with it. With the
            // last drag at (10, 10), an up at (13, 10) raises a drag with delta (3, 0), then the
            // up.
            Drag(raw.position);
            primary_ = kNone;
            up_ = true;
            Raise({raw.position, Vec2(0.0f), raw.pointerId}, PointerPhase::Up);
            // Reset after Raise, which still needs it to route the up.
            pressTakenByUi_ = false;
            return;
        }
    }
}

void PointerSystem::Drag(Vec2 to) {
    position_ = to;
    const Vec2 delta = to - lastDragPosition_;
    if (delta == Vec2(0.0f)) return;
    lastDragPosition_ = to;
    Raise({to, delta, primary_}, PointerPhase::Drag);
}

void PointerSystem::Raise(const PointerEvent& event, PointerPhase phase) {
    if (pressTakenByUi_) {
        // The router may have been removed since the press; the UI's press then ends unseen.
        if (uiRouter_) uiRouter_(event, phase);
        return;
    }
    RaiseToListeners(event, phase);
}

void PointerSystem::RaiseToListeners(const PointerEvent& event, PointerPhase phase) {
    // A snapshot: handlers may add or remove listeners; the change applies from the next event. It borrows
    // the room kept from the last event (a nested event gets a list of its own).
    std::vector<Ref<Component>> snapshot;
    snapshot.swap(spareSnapshot_);
    snapshot.assign(listeners_.begin(), listeners_.end());
    for (const Ref<Component>& ref : snapshot) {
        Component* c = ref.get();
        // Tested at each listener's turn, so one that an earlier handler destroyed or disabled
        // during this event is skipped.
        if (!c || !c->isActiveAndEnabled()) continue;
        switch (phase) {
            case PointerPhase::Down:
                if (auto* h = dynamic_cast<IPointerDownHandler*>(c)) h->OnPointerDown(event);
                break;
            case PointerPhase::Drag:
                if (auto* h = dynamic_cast<IDragHandler*>(c)) h->OnDrag(event);
                break;
            case PointerPhase::Up:
                if (auto* h = dynamic_cast<IPointerUpHandler*>(c)) h->OnPointerUp(event);
                break;
        }
    }
    // Clearing drops the references but keeps the capacity that is handed back.
    snapshot.clear();
    spareSnapshot_.swap(snapshot);
}

}  // namespace engine
