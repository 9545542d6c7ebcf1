/*
 * Scales positions to pixels, flips y, and drops events the game does not take. Mouse events need
 * no state; touch events share the caller's FingerTable, so the same table must be passed for a
 * finger's down, moves and up.
 */
#include "app/PointerMapping.h"

#include <algorithm>

namespace skycrowd::app {

namespace {

// On 540 × 960 points drawn as 1080 × 1920 pixels, (270, 240) becomes (540, 1920 - 480 = 1440).
engine::Vec2 ToScreen(float x, float y, const PointerSurface& s) {
    const float w = std::max(s.width, 1.0f), h = std::max(s.height, 1.0f);
    const float pw = float(std::max(s.pixelsWidth, 1)), ph = float(std::max(s.pixelsHeight, 1));
    return {x * pw / w, ph - y * ph / h};
}

// On 1080 × 1920 pixels, (0.25, 0.75) becomes (270, 480).
engine::Vec2 FromNormalised(float x, float y, const PointerSurface& s) {
    const float pw = float(std::max(s.pixelsWidth, 1)), ph = float(std::max(s.pixelsHeight, 1));
    return {x * pw, (1.0f - y) * ph};
}

// With ids 1 and 3 held the answer is 2. The table is finite, so some id is free and the loop
// ends.
int LowestFreeId(const FingerTable& fingers) {
    for (int id = 1;; ++id)
        if (std::none_of(fingers.begin(), fingers.end(), [id](const auto& f) { return f.second == id; }))
            return id;
}

}  // namespace

std::optional<GamePointerEvent> MapPointer(const MouseInput& in, const PointerSurface& surface) {
    if (in.fromTouch) return std::nullopt;
    if (in.kind != PointerKind::Move && !in.primary) return std::nullopt;
    return GamePointerEvent{in.kind, ToScreen(in.x, in.y, surface), 0};
}

std::optional<GamePointerEvent> MapPointer(const TouchInput& in, const PointerSurface& surface,
                                           FingerTable& fingers) {
    const engine::Vec2 at =
        in.normalised ? FromNormalised(in.x, in.y, surface) : ToScreen(in.x, in.y, surface);
    auto it = fingers.find(in.finger);
    switch (in.kind) {
        case PointerKind::Down:
            // A second down of a finger the platform never lifted keeps its id: a new one would leave the
            // old press held for good.
            if (it == fingers.end()) it = fingers.emplace(in.finger, LowestFreeId(fingers)).first;
            return GamePointerEvent{PointerKind::Down, at, it->second};
        case PointerKind::Move:
            if (it == fingers.end()) return std::nullopt;
            return GamePointerEvent{PointerKind::Move, at, it->second};
        case PointerKind::Up: {
            if (it == fingers.end()) return std::nullopt;
            // The id is copied first because erase() makes `it` invalid.
            const int id = it->second;
            fingers.erase(it);
            return GamePointerEvent{PointerKind::Up, at, id};
        }
    }
    return std::nullopt;
}

}  // namespace skycrowd::app
