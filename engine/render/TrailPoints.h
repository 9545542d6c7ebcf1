#pragma once
// Which points of a trail the ribbon is drawn through. A trail records a point a frame once its object has
// moved a little, so at a high frame rate its points lie a few pixels apart on screen; drawn through every
// one, a crowd's trails were tens of thousands of vertices a frame, as many as the figures themselves.
// Through points some pixels apart the ribbon looks the same (it is as it looks at 60 frames a second).
#include <cstddef>
#include <functional>
#include <vector>

#include "engine/anim/Trail.h"

namespace engine::render {

/// Screen pixels between drawn points of a trail, at least (but the newest).
inline constexpr float kTrailPointPixels = 8.0f;

/// Sets `kept` to the indices (ascending) of `points` (oldest first) to draw through: the oldest, the
/// newest, and between them each point at least `minPixels` on screen from the last one taken.
/// `pixels(p, d)` is how many pixels a length `d` at `p` spans on screen. `kept` keeps its room, so that
/// drawing a frame's trails allocates nothing.
void TrailPointsToDraw(const std::vector<Trail::Point>& points, float minPixels,
                       const std::function<float(Vec3, float)>& pixels, std::vector<std::size_t>& kept);

}  // namespace engine::render
