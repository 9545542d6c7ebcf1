#pragma once
// Which points of a trail the ribbon is drawn through. A trail records a point a frame once its object has
// moved a little, so at a high frame rate its points lie a few pixels apart on screen; drawn through every
// one, a crowd's trails were tens of thousands of vertices a frame, as many as the figures themselves.
// Through points some pixels apart the ribbon looks the same (it is as it looks at 60 frames a second).
#include <array>
#include <cstddef>
#include <vector>

#include "engine/anim/Trail.h"

namespace engine::render {

/// Screen pixels between drawn points of a trail, at least (but the newest). A software driver sets up
/// each drawn segment's two triangles on the calling thread, most of a crowd's trail pass: 12 pixels apart
/// are a quarter fewer triangles than 8, and the thin fading ribbons' bends and steps of fade look the same.
inline constexpr float kTrailPointPixels = 12.0f;

/// Sets `kept` to the indices (ascending) of `points` (oldest first) to draw through: the oldest, the
/// newest, and between them each point at least `minPixels` on screen from the last one taken.
/// `pixels(p, d)` is how many pixels a length `d` at `p` spans on screen (called for every point, so it
/// is a template parameter: inlined, not called through a pointer). `kept` keeps its room, so that
/// drawing a frame's trails allocates nothing.
template <class Pixels>
void TrailPointsToDraw(const std::vector<Trail::Point>& points, float minPixels, const Pixels& pixels,
                       std::vector<std::size_t>& kept) {
    kept.clear();
    if (points.empty()) return;
    kept.push_back(0);
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        const Vec3 p = points[i].position;
        if (pixels(p, glm::length(p - points[kept.back()].position)) >= minPixels) kept.push_back(i);
    }
    if (points.size() > 1) kept.push_back(points.size() - 1);
}

/// Whether a ribbon's segment from `a` to `b`, its edges at most `halfWidth` either side of that line, can
/// show in the view bounded by `planes` (normals inwards, unit length): false only when all of it lies
/// outside one plane. A crowd's trails reach past the screen's edges; the driver would transform and clip
/// those segments for nothing.
bool RibbonSegmentInView(const std::array<Vec4, 6>& planes, Vec3 a, Vec3 b, float halfWidth);

}  // namespace engine::render
