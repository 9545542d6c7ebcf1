/*
 * Finds the middle of the box around a set of positions. The Ref overload drops absent entries and
 * passes on the rest, so a list with none present throws just like an empty one.
 */
#include "game/Extensions.h"

#include <limits>

#include "engine/core/Log.h"

namespace skycrowd {

engine::Vec3 Extentions::FindCenterOfTransforms(const std::vector<engine::GameObject*>& objects) {
    if (objects.empty()) {
        engine::Log::Error("Empty array doesn't have a center");
        throw EmptyCenterError();
    }
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Inverted infinities let the first position set both corners.
    engine::Vec3 lo(inf), hi(-inf);
    for (engine::GameObject* go : objects) {
        const engine::Vec3 p = go->transform().position();
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // For x values 0, 1 and 10 this gives 5.
    return lo + (hi - lo) * 0.5f;
}

engine::Vec3 Extentions::FindCenterOfTransforms(const std::vector<engine::Ref<engine::GameObject>>& objects) {
    std::vector<engine::GameObject*> present;
    for (auto& r : objects)
        if (engine::GameObject* go = r.get()) present.push_back(go);
    return FindCenterOfTransforms(present);
}

}  // namespace skycrowd
