#pragma once
// PointerMapping: a host's mouse and touch events turned into the game's pointer events (engine/input/
// PointerSystem.h), the one place where window coordinates become screen pixels and fingers get ids.
//
// The game's screen is the drawable in pixels with the origin at the bottom-left, y up. A host's events
// are in the surface's own points with the origin at the top-left, y down (window points, CSS pixels),
// or for touches, if the platform says so, normalised to 0..1 of the surface. A surface of w × h points
// drawn as W × H pixels (a high-density display: W = w × pixel scale) maps (x, y) to
// (x · W / w, H − y · H / h).
//
// Pointer ids: 0 is the mouse; each finger takes the lowest id from 1 up that no finger down now holds,
// from its down to its up (the first finger down is the primary pointer; PointerSystem ignores the others
// until it lifts). The platform's own finger numbers (SDL's finger ids, a touch's identifier in a browser)
// are only keys of the table.
#include <cstdint>
#include <map>
#include <optional>

#include "engine/core/Math.h"

namespace skycrowd::app {

/// The surface the events are measured on: `width` × `height` points, drawn as `pixelsWidth` ×
/// `pixelsHeight` pixels. Sides below 1 are taken as 1.
struct PointerSurface {
    float width = 1, height = 1;
    int pixelsWidth = 1, pixelsHeight = 1;
};

enum class PointerKind { Down, Move, Up };

/// A mouse event. Only the primary button presses and releases; moves are reported with or without it.
struct MouseInput {
    PointerKind kind = PointerKind::Move;
    float x = 0, y = 0;      // points from the surface's top-left corner
    bool primary = true;     // Down, Up: the primary (left) button
    bool fromTouch = false;  // made up by the platform from a touch, which comes as a touch too: ignored
};

/// A touch event of one finger. A touch the platform cancels comes as an Up.
struct TouchInput {
    PointerKind kind = PointerKind::Down;
    std::int64_t finger = 0;  // the platform's number for the finger, stable from its down to its up
    float x = 0, y = 0;       // points from the top-left corner, or 0..1 of the surface when `normalised`
    bool normalised = false;
};

/// The fingers down now: the platform's finger -> the game's pointer id.
using FingerTable = std::map<std::int64_t, int>;

/// One event for the game: where, in screen pixels (origin bottom-left), and whose.
struct GamePointerEvent {
    PointerKind kind = PointerKind::Down;
    engine::Vec2 at{0.0f};
    int pointerId = 0;
};

/// The game's event for a mouse event, or nothing for one the game does not take (another button, a
/// touch's mouse echo).
std::optional<GamePointerEvent> MapPointer(const MouseInput& input, const PointerSurface& surface);

/// The game's event for a touch event, or nothing for a move or up of a finger that is not down. A down
/// enters the finger in `fingers`, an up takes it out. Positions are passed on as given, also beyond the
/// surface's edges: a finger slid off the glass is lifted where it went, so that its press ends (the game
/// would otherwise hold it forever) and its last drag is the whole of what the finger did.
std::optional<GamePointerEvent> MapPointer(const TouchInput& input, const PointerSurface& surface,
                                           FingerTable& fingers);

}  // namespace skycrowd::app
