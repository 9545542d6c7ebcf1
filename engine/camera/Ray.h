#pragma once
// Ray: a half line in world space, as cameras make them for picking.
#include "engine/core/Math.h"

namespace engine {

struct Ray {
    Vec3 origin{0.0f};
    /// Unit length.
    Vec3 direction{0.0f, 0.0f, 1.0f};

    /// The point `distance` units along the ray.
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
