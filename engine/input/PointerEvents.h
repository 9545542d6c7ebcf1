#pragma once
// Pointer events of the primary pointer and the interfaces of the components that receive them.
//
// Screen positions are pixels with the origin at the bottom-left corner of the screen and y up
// (x in [0, Screen::width()], y in [0, Screen::height()]).
#include "engine/core/Math.h"

namespace engine {

enum class PointerPhase { Down, Drag, Up };

struct PointerEvent {
    /// Screen pixels, origin bottom-left, y up.
    Vec2 position{0.0f};
    /// Pixels moved since the previous drag event of this press (since the press for the first one);
    /// zero for down and up events.
    Vec2 delta{0.0f};
    /// The finger (or mouse, 0) the app named when it queued the event.
    int pointerId = 0;
};

// A component implements the interfaces it wants and registers with PointerSystem::AddScreenListener.
// All are called in the input phase (phase 1 of the frame), before physics and Update.

class IPointerDownHandler {
  public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEvent& event) = 0;
};

class IPointerUpHandler {
  public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEvent& event) = 0;
};

class IDragHandler {
  public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(const PointerEvent& event) = 0;
};

}  // namespace engine
