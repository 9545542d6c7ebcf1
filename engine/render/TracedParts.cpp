#include "engine/render/TracedParts.h"

#include <algorithm>
#include <cmath>

namespace engine::render {

std::optional<TracedQuad> TracedPartQuad(Vec3 a, Vec3 b, float radius, float nearClip, bool orthographic) {
    const float wa = -a.z, wb = -b.z;  // depths in front of the eye
    const float nearest = std::min(wa, wb) - radius;
    if (std::max(wa, wb) + radius <= nearClip) return std::nullopt;
    const float depth = std::max(nearest, nearClip);
    Vec2 pa(a), pb(b);
    float reach = radius;  // how far from its centre's image a ball's image reaches, at most
    if (!orthographic) {
        if (!(nearest > 0.0f)) return std::nullopt;
        pa *= depth / wa;
        pb *= depth / wb;
        // A point of a ball of centre c lands within depth * r / (its own depth) * sqrt(1 + s^2) of c's
        // image, s the slope of c's ray off the view axis; a ball between the ends is no nearer and no
        // steeper than the worse end.
        const float slope = std::max(glm::length(Vec2(a)) / wa, glm::length(Vec2(b)) / wb);
        reach = depth * radius / nearest * std::sqrt(1.0f + slope * slope);
    }
    const Vec2 along = pb - pa;
    const float length = glm::length(along);
    const Vec2 e = length > 1e-6f * reach ? along / length : Vec2(1.0f, 0.0f);
    const Vec2 n(-e.y, e.x);
    return TracedQuad{Vec3((pa + pb) * 0.5f, -depth), Vec3(e * (length * 0.5f + reach), 0.0f),
                      Vec3(n * reach, 0.0f)};
}

}  // namespace engine::render
