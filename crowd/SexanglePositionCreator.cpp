/*
 * Builds a hexagonal point pattern in unit spacing and derives world positions and grey preview
 * spheres from it. GeneratePoints fills the stored list, Points places it relative to the object,
 * and Markers colours that result, so a changed radius shows only after GeneratePoints has run
 * again.
 */
#include "crowd/SexanglePositionCreator.h"

#include <algorithm>

#include "engine/content/Fields.h"
#include "engine/scene/Transform.h"

namespace skycrowd {

namespace {

// The packing's column spacing, as authored (not sqrt(3) / 2 computed).
constexpr float kColumnSpacing = 0.866f;

}  // namespace

void SexanglePositionCreator::Reflect(engine::Fields& f) {
    f.Field("radius", radius);
    f.Field("distance", distance);
    f.Field("offset", offset);
    f.Field("points", points);
}

void SexanglePositionCreator::Start() {
    GeneratePoints();
}

void SexanglePositionCreator::GeneratePoints() {
    const int r = radius;
    std::vector<engine::Vec3> out;
    // Radius 2 gives 12 + 6 + 1 = 19 points; a radius of 0 or below leaves the centre alone.
    out.reserve(r > 0 ? std::size_t(3 * r * r + 3 * r + 1) : 1);
    out.emplace_back(0.0f);
    for (int i = 1; i <= r; ++i) {
        out.emplace_back(0.0f, 0.0f, float(i));
        out.emplace_back(0.0f, 0.0f, -float(i));
    }
    for (float side : {1.0f, -1.0f}) {
        for (int c = 1; c <= r; ++c) {
            // Each column outwards has one point fewer and starts half a step lower. With r = 2, c
            // = 1 gives z = 1.5, 0.5, -0.5, -1.5 and c = 2 gives 1, 0, -1.
            for (int j = 0; j <= 2 * r - c; ++j)
                out.emplace_back(side * kColumnSpacing * float(c), 0.0f,
                                 float(r) - 0.5f * float(c) - float(j));
        }
    }
    points = std::move(out);
}

std::vector<engine::Vec3> SexanglePositionCreator::Points() const {
    const engine::Vec3 origin = transform().position() + offset;
    std::vector<engine::Vec3> out;
    out.reserve(points.size());
    for (const engine::Vec3& p : points) out.push_back(origin + engine::Vec3(p.z, p.y, -p.x) * distance);
    std::stable_sort(out.begin(), out.end(),
                     [](const engine::Vec3& a, const engine::Vec3& b) { return a.z < b.z; });
    return out;
}

std::vector<FormationMarker> SexanglePositionCreator::Markers() const {
    const std::vector<engine::Vec3> world = Points();
    std::vector<FormationMarker> out;
    out.reserve(world.size());
    const float n = float(world.size());
    for (std::size_t i = 0; i < world.size(); ++i) {
        // Dividing by the count keeps the last grey below white: 6/7 for seven points.
        const float g = float(i) / n;
        out.push_back({world[i], 0.1f, {g, g, g, 1.0f}});
    }
    return out;
}

}  // namespace skycrowd
