/*
 * Rebuilds the point list from the scene settings at Start, replacing points loaded with the
 * level. Markers only reads the result and adds the object's position, so its rotation and scale
 * have no effect.
 */
#include "crowd/TriangleGridCreator.h"

#include <algorithm>

#include "engine/content/Fields.h"
#include "engine/scene/Transform.h"

namespace skycrowd {

void TriangleGridCreator::Reflect(engine::Fields& f) {
    f.Field("offsetPosition", offsetPosition);
    f.Field("ZDistance", ZDistance);
    f.Field("XDistance", XDistance);
    f.Field("MaxZSize", MaxZSize);
    f.Field("MaxYSize", MaxYSize);
    f.Field("MaxPoints", MaxPoints);
    f.Field("points", points);
}

void TriangleGridCreator::Start() {
    CreateGrid();
}

void TriangleGridCreator::CreateGrid() {
    points.clear();
    // Clamped before the cast, since a negative count would turn into a huge unsigned limit.
    const std::size_t maxPoints = std::size_t(std::max(MaxPoints, 0));
    for (int i = 1; points.size() < maxPoints && i < MaxZSize; ++i) {
        const int n = std::min(i, MaxYSize);
        if (n <= 0) break;  // rows without points: nothing more can come
        const float w = XDistance * float(n);
        const float step = w / float(n);
        for (int j = 0; j < n && points.size() < maxPoints; ++j) {
            // Even j steps down from +w/2, odd j steps up from -w/2. With XDistance 1, a row of 4
            // gives 2, -1, 0, 1, and a row of 3 gives 1.5, -0.5, -0.5.
            const float x = j % 2 == 0 ? w / 2.0f - step * float(j) : step * float(j) - w / 2.0f;
            points.emplace_back(x + offsetPosition.x, offsetPosition.y,
                                offsetPosition.z - ZDistance * float(i - 1));
        }
    }
}

std::vector<FormationMarker> TriangleGridCreator::Markers() const {
    const engine::Vec3 origin = transform().position();
    std::vector<FormationMarker> out;
    out.reserve(points.size());
    for (const engine::Vec3& p : points) out.push_back({origin + p, 2.0f, {1, 1, 1, 1}});
    return out;
}

}  // namespace skycrowd
