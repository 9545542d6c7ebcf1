#pragma once
// FormationMarker: a sphere that a level-editing view draws for a formation point.
#include "engine/core/Math.h"

namespace skycrowd {

struct FormationMarker {
    engine::Vec3 position{0.0f};  // world units
    float radius = 0.1f;          // world units
    engine::Color color{1, 1, 1, 1};
};

}  // namespace skycrowd
