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
/// are a quarter fewer triangles than 8, and the thin fading ribbons' bends look the same.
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

/// Screen pixels by which a straight segment may miss the points it is drawn in place of. Seen from behind,
/// a crowd's trails are long gentle curves: in half a pixel of their chords, most of their points can go.
inline constexpr float kTrailBendPixels = 0.5f;

/// Drops from `kept` (indices into `points`, ascending, as TrailPointsToDraw leaves them) each point that the
/// straight segment between its drawn neighbours passes within `bendPixels` of on screen, and keeps the
/// first and the last. Walking from the oldest, each drawn segment reaches as far as every point it skips
/// stays that close. `pixels(p, d)` is as for TrailPointsToDraw; a point's miss is measured in the world
/// and scaled there, which counts its depth too and so never understates it.
template <class Pixels>
void DropStraightRuns(const std::vector<Trail::Point>& points, float bendPixels, const Pixels& pixels,
                      std::vector<std::size_t>& kept) {
    if (kept.size() < 3) return;
    // Whether the chord from kept[from] to kept[to] passes close enough to every point kept between them.
    const auto straight = [&](std::size_t from, std::size_t to) {
        const Vec3 a = points[kept[from]].position, ab = points[kept[to]].position - a;
        const float length2 = glm::dot(ab, ab);
        for (std::size_t q = from + 1; q < to; ++q) {
            const Vec3 p = points[kept[q]].position;
            const float t = length2 > 0.0f ? glm::clamp(glm::dot(p - a, ab) / length2, 0.0f, 1.0f) : 0.0f;
            if (pixels(p, glm::length(p - (a + t * ab))) > bendPixels) return false;
        }
        return true;
    };
    // Compacted in place: a slot is written only once every read of it is done (writes stay at or
    // behind `anchor`, and reads at or ahead of it).
    std::size_t written = 1, anchor = 0;
    for (std::size_t end = 2; end < kept.size(); ++end)
        if (!straight(anchor, end)) {
            anchor = end - 1;
            kept[written++] = kept[anchor];
        }
    kept[written++] = kept.back();
    kept.resize(written);
}

/// Whether a ribbon's segment from `a` to `b`, its edges at most `halfWidth` either side of that line, can
/// show in the view bounded by `planes` (normals inwards, unit length): false only when all of it lies
/// outside one plane. A crowd's trails reach past the screen's edges; the driver would transform and clip
/// those segments for nothing.
bool RibbonSegmentInView(const std::array<Vec4, 6>& planes, Vec3 a, Vec3 b, float halfWidth);

}  // namespace engine::render
