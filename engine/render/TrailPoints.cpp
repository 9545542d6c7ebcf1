#include "engine/render/TrailPoints.h"

namespace engine::render {

void TrailPointsToDraw(const std::vector<Trail::Point>& points, float minPixels,
                       const std::function<float(Vec3, float)>& pixels, std::vector<std::size_t>& kept) {
    kept.clear();
    if (points.empty()) return;
    kept.push_back(0);
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        const Vec3 p = points[i].position;
        if (pixels(p, glm::length(p - points[kept.back()].position)) >= minPixels) kept.push_back(i);
    }
    if (points.size() > 1) kept.push_back(points.size() - 1);
}

}  // namespace engine::render
