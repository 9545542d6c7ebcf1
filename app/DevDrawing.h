#pragma once
// DevDrawing: the developer overlay's pictures of what the player does not see, laid over the game in a
// window run: the navigation surfaces and their agents, the physics shapes and trigger volumes, and the
// heights at which each gate of a row is entered (what `--validate` checks of a row). Filling the geometry
// needs no window; app/Window.cpp draws it through engine/render's DebugGeometryPass.
#include <string>
#include <vector>

#include "engine/core/DebugGeometry.h"

namespace engine {
class World;
}

namespace skycrowd::app {

struct DevDrawing {
    bool navigation = false;  // walkable meshes, agents
    bool physics = false;     // collider wireframes, triggers in their own colour
    bool reach = false;       // gate rows' reach bands
    bool any() const { return navigation || physics || reach; }
};

/// One picture of DevDrawing: its name on the command line (--dev-draw) and its label in the overlay.
struct DevDrawingToggle {
    const char* name;
    const char* label;
    bool DevDrawing::*on;
};
/// Every picture, in the overlay's order.
const std::vector<DevDrawingToggle>& DevDrawingToggles();

/// Switches on the pictures named in `list` (names of DevDrawingToggles, comma separated). False with a
/// message naming the unknown entry.
bool ParseDevDrawing(const std::string& list, DevDrawing& out, std::string& error);

/// Appends the pictures switched on in `what` for the world as it is now.
void CollectDevDrawing(engine::World& world, const DevDrawing& what, engine::DebugGeometry& out);

/// Colours of the reach picture.
inline constexpr engine::Color kReachColors[2] = {{0.25f, 0.6f, 1.0f, 0.35f}, {1.0f, 0.85f, 0.2f, 0.35f}};
inline constexpr engine::Color kReachGapColor{1.0f, 0.1f, 0.1f, 0.55f};
inline constexpr engine::Color kCrowdBandColor{1.0f, 1.0f, 1.0f, 0.9f};

/// The reach picture alone: for each row of MultiplierGates (drawn once), a translucent band per gate over
/// its x range at its z, in alternating colours, with its outline; lines at the bottom and top of each
/// crowd Mover's height band across the row; and the heights of that band that no gate of the row covers,
/// in kReachGapColor. Bands are those of the gates' poses now.
void DrawGateReach(engine::World& world, engine::DebugGeometry& out);

}  // namespace skycrowd::app
