#pragma once
// PointerSystem: the primary pointer of one World, fed with raw events and delivered in the input phase.
//
// Feeding: the window app (mouse as pointer 0, touches by finger id) or an input replay calls QueueDown,
// QueueMove and QueueUp at any time; the events are delivered, in the order queued, in the input phase of
// the next World::Step. Events queued during delivery wait for the frame after.
//
// The primary pointer is the first pointer that goes down while none is held; every event of other
// pointers is ignored until it is released. A move or up of a pointer that is not held is ignored, except
// that moves of pointer 0 while nothing is held update position() (a hovering mouse).
//
// Delivery of a press (down, its drags, its up):
//   - the down goes first to the UI router, when one is set; if the router returns true a UI control took
//     the press and the router alone also gets that press's drags and up;
//   - otherwise the down, drags and up go to the screen listeners, in the order they registered.
// A drag is raised for every move of the held primary pointer that changes its position, with the delta
// since the previous drag; an up at a position other than the last one first raises the drag to it.
// The pointer state (Pointer::GetDown, Held, GetUp, position) follows every primary event, whoever took it.
#include <functional>
#include <vector>

#include "engine/core/Object.h"
#include "engine/input/PointerEvents.h"
#include "engine/scene/World.h"

namespace engine {

class Component;

class PointerSystem : public WorldSystem {
  public:
    /// Returns true when a UI control took the event. Called in the input phase.
    using UiRouter = std::function<bool(const PointerEvent&, PointerPhase)>;

    /// The world's pointer system; created and put in the input phase on first use.
    static PointerSystem& Of(World& world);

    /// Screen pixels (origin bottom-left, y up); `pointerId` is the finger, 0 for the mouse.
    void QueueDown(Vec2 position, int pointerId = 0);
    void QueueMove(Vec2 position, int pointerId = 0);
    void QueueUp(Vec2 position, int pointerId = 0);
    /// Events still waiting for the next input phase.
    std::size_t queuedCount() const { return queue_.size(); }

    /// Replaces the router; an empty function removes it (every press then goes to the screen listeners).
    void SetUiRouter(UiRouter router) { uiRouter_ = std::move(router); }

    /// `listener` must implement at least one of IPointerDownHandler, IPointerUpHandler, IDragHandler.
    /// Held by Ref: a destroyed listener drops out by itself. Listeners that are not active and enabled
    /// are skipped. Adding one twice keeps one entry.
    void AddScreenListener(Component* listener);
    void RemoveScreenListener(Component* listener);

    // State of the primary pointer after this frame's input phase.
    /// Went down in this frame.
    bool down() const { return down_; }
    /// Is held now (after the frame's events).
    bool held() const { return primary_ != kNone; }
    /// Was released in this frame (a press and release in the same frame read down, up and not held).
    bool up() const { return up_; }
    /// Last known position, screen pixels, origin bottom-left, y up.
    Vec2 position() const { return position_; }
    /// Id of the held primary pointer, or -1.
    int primaryId() const { return primary_; }

    void Step(float dt) override;

  private:
    static constexpr int kNone = -1;
    enum class Kind { Down, Move, Up };
    struct Raw {
        Kind kind;
        Vec2 position;
        int pointerId;
    };

    void Deliver(const Raw& raw);
    void Drag(Vec2 to);
    void Raise(const PointerEvent& event, PointerPhase phase);
    void RaiseToListeners(const PointerEvent& event, PointerPhase phase);

    std::vector<Raw> queue_;
    std::vector<Raw> delivering_;
    std::vector<Ref<Component>> listeners_;
    std::vector<Ref<Component>> spareSnapshot_;  // RaiseToListeners' room, kept between events
    UiRouter uiRouter_;
    int primary_ = kNone;
    bool pressTakenByUi_ = false;
    bool down_ = false;
    bool up_ = false;
    Vec2 position_{0.0f};
    Vec2 lastDragPosition_{0.0f};
};

}  // namespace engine
