// The host's mouse and touch events as the game's pointer sees them: screen pixels from the bottom-left,
// the surface's pixel scale, and finger ids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/PointerMapping.h"

namespace {

using skycrowd::app::FingerTable;
using skycrowd::app::GamePointerEvent;
using skycrowd::app::MapPointer;
using skycrowd::app::MouseInput;
using skycrowd::app::PointerKind;
using skycrowd::app::PointerSurface;
using skycrowd::app::TouchInput;

constexpr PointerKind kDown = PointerKind::Down, kMove = PointerKind::Move, kUp = PointerKind::Up;

// A phone-shaped window of 540 × 960 points on a display of two pixels a point.
constexpr PointerSurface kHighDensity{540, 960, 1080, 1920};
constexpr PointerSurface kPlain{540, 960, 540, 960};

TEST(PointerMapping, MouseIsPointerZeroWithTheYFlippedAndScaledToPixels) {
    struct Case {
        const char* what;
        PointerSurface surface;
        MouseInput in;
        bool taken;
        engine::Vec2 at;
    } cases[] = {
        {"top-left corner", kPlain, {kDown, 0, 0}, true, {0, 960}},
        {"bottom-right corner", kPlain, {kUp, 540, 960}, true, {540, 0}},
        {"a point, plain display", kPlain, {kMove, 100, 200}, true, {100, 760}},
        {"a point, two pixels a point", kHighDensity, {kMove, 100, 200}, true, {200, 1520}},
        {"a press, two pixels a point", kHighDensity, {kDown, 270, 480}, true, {540, 960}},
        // A browser's CSS pixels at a device pixel ratio of 2.625 (a common phone).
        {"fractional ratio", {412, 732, 1082, 1922}, {kDown, 206, 366}, true, {541, 961}},
        {"released beyond the left edge", kPlain, {kUp, -30, 100}, true, {-30, 860}},
        {"right button", kPlain, {kDown, 10, 10, false}, false, {}},
        {"right button released", kPlain, {kUp, 10, 10, false}, false, {}},
        {"a move with no button held", kPlain, {kMove, 10, 10, false}, true, {10, 950}},
        {"a touch's mouse echo, down", kPlain, {kDown, 10, 10, true, true}, false, {}},
        {"a touch's mouse echo, move", kPlain, {kMove, 10, 10, true, true}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto out = MapPointer(c.in, c.surface);
        ASSERT_EQ(out.has_value(), c.taken);
        if (!out) continue;
        EXPECT_EQ(out->kind, c.in.kind);
        EXPECT_EQ(out->pointerId, 0);
        EXPECT_NEAR(out->at.x, c.at.x, 1e-3f);
        EXPECT_NEAR(out->at.y, c.at.y, 1e-3f);
    }
}

// A sequence of touches on one table, and the game's event after each: nothing, or the id and the point.
TEST(PointerMapping, FingersTakeTheLowestFreeIdFromDownToUp) {
    struct Step {
        const char* what;
        TouchInput in;
        int id;  // -1: no event for the game
        engine::Vec2 at;
    } steps[] = {
        // Normalised coordinates (SDL): 0..1 of the surface from the top-left.
        {"first finger down", {kDown, 501, 0.5f, 0.25f, true}, 1, {540, 1440}},
        {"second finger down while the first is held", {kDown, 502, 0.0f, 1.0f, true}, 2, {0, 0}},
        {"third finger", {kDown, 77, 1.0f, 0.0f, true}, 3, {1080, 1920}},
        {"the first moves", {kMove, 501, 0.5f, 0.5f, true}, 1, {540, 960}},
        {"the second lifts", {kUp, 502, 0.1f, 0.9f, true}, 2, {108, 192}},
        {"a move of the lifted finger is no one's", {kMove, 502, 0.2f, 0.2f, true}, -1, {}},
        {"its up again is no one's", {kUp, 502, 0.2f, 0.2f, true}, -1, {}},
        {"a new finger takes the freed id 2, not 4", {kDown, 900, 0.5f, 0.5f, true}, 2, {540, 960}},
        {"the first slides off the top of the glass", {kMove, 501, 0.5f, -0.25f, true}, 1, {540, 2400}},
        // Lifted outside the window: the up still comes, where the finger went.
        {"and lifts there", {kUp, 501, 0.5f, -0.25f, true}, 1, {540, 2400}},
        {"the next finger takes id 1 again", {kDown, 12, 0.25f, 0.75f, true}, 1, {270, 480}},
        {"an up of a finger never seen down", {kUp, 4242, 0.5f, 0.5f, true}, -1, {}},
        {"a repeated down keeps the finger's id", {kDown, 12, 0.3f, 0.7f, true}, 1, {324, 576}},
        // Points (a browser's CSS pixels), on the same two-pixels-a-point surface.
        {"a finger in points", {kDown, 5, 135, 240, false}, 4, {270, 1440}},
        {"its up beyond the right edge, in points", {kUp, 5, 600, 240, false}, 4, {1200, 1440}},
    };
    FingerTable fingers;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const auto out = MapPointer(s.in, kHighDensity, fingers);
        ASSERT_EQ(out.has_value(), s.id >= 0);
        if (!out) continue;
        EXPECT_EQ(out->kind, s.in.kind);
        EXPECT_EQ(out->pointerId, s.id);
        EXPECT_NEAR(out->at.x, s.at.x, 1e-3f);
        EXPECT_NEAR(out->at.y, s.at.y, 1e-3f);
    }
    // Held at the end: the third finger (3), the one that took 2, and the one that took 1.
    EXPECT_EQ(fingers, (FingerTable{{77, 3}, {900, 2}, {12, 1}}));
}

}  // namespace
