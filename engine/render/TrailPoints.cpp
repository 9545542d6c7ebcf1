#include "engine/render/TrailPoints.h"

namespace engine::render {

bool RibbonSegmentInView(const std::array<Vec4, 6>& planes, Vec3 a, Vec3 b, float halfWidth) {
    // Each corner of the segment's quad lies within halfWidth of an end, and the quad is their hull.
    for (const Vec4& plane : planes) {
        const Vec3 n(plane);
        if (glm::dot(n, a) + plane.w < -halfWidth && glm::dot(n, b) + plane.w < -halfWidth) return false;
    }
    return true;
}

}  // namespace engine::render
