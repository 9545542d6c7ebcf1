#include "engine/render/Shadows.h"

#include <algorithm>
#include <cmath>

namespace engine::render {

std::optional<ShadowFloor> MakeShadowFloor(const Mat4& model, float top, float half) {
    const Vec3 up = Vec3(model[1]);
    const float len = glm::length(up);
    if (len < 1e-6f || up.y / len < 0.999f || std::abs(glm::determinant(glm::mat3(model))) < 1e-9f)
        return std::nullopt;
    return ShadowFloor{model, glm::inverse(model), top, half};
}

std::optional<ShadowSpot> PlaceShadow(const std::vector<ShadowFloor>& floors, Vec3 feet, float scale) {
    // Feet sink a little into what they walk on (a plate's rim, a step down a stride): a floor up to a
    // quarter of the figure's scale above the foot still takes the shadow.
    const float reach = feet.y + 0.25f * scale;
    float best = 0.0f;
    bool found = false;
    for (const ShadowFloor& f : floors) {
        const Vec3 local = Vec3(f.toLocal * Vec4(feet, 1.0f));
        if (std::abs(local.x) > f.half || std::abs(local.z) > f.half) continue;
        const float y = (f.model * Vec4(local.x, f.top, local.z, 1.0f)).y;
        if (y <= reach && (!found || y > best)) {
            best = y;
            found = true;
        }
    }
    if (!found) return std::nullopt;
    const float height = std::max(0.0f, feet.y - best);
    const float alpha = kShadowAlpha * std::clamp(1.0f - height / kShadowFade, 0.0f, 1.0f);
    if (alpha < 0.02f) return std::nullopt;
    return ShadowSpot{{feet.x, best, feet.z}, kShadowRadius * scale * (1.0f + 0.06f * height), alpha};
}

}  // namespace engine::render
