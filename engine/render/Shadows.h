#pragma once
// Where a figure's round shadow lies: on the highest level floor under it (a track or arena slab, the
// board's pad, a plate), darkest while it stands there, fainter and wider the higher it is, none beyond
// kShadowFade above the floor or off every floor. No GL: the renderer turns the spot into a quad.
#include <optional>
#include <vector>

#include "engine/core/Math.h"

namespace engine::render {

/// A floor: the object's model matrix, the height of its top face and half its side, in local units.
struct ShadowFloor {
    Mat4 model{1.0f}, toLocal{1.0f};
    float top = 0.0f;
    float half = 0.5f;
};

struct ShadowSpot {
    Vec3 centre;  // on the floor's top
    float radius;
    float alpha;
};

inline constexpr float kShadowRadius = 0.62f;  // at scale 1, standing
inline constexpr float kShadowAlpha = 0.5f;
inline constexpr float kShadowFade = 12.0f;  // metres above the floor where it is gone

/// A floor from a model matrix; nothing when its top is not level (the shadow would have to tilt) or the
/// matrix is degenerate.
std::optional<ShadowFloor> MakeShadowFloor(const Mat4& model, float top, float half);

/// The shadow of a figure whose lowest foot is at `feet` (x and z between its hips), at `scale`.
std::optional<ShadowSpot> PlaceShadow(const std::vector<ShadowFloor>& floors, Vec3 feet, float scale);

}  // namespace engine::render
