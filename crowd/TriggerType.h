#pragma once
// What a trigger volume on the track means to the unit or crowd root that enters it.
#include <cstdint>

namespace skycrowd {

/// Stored as a 32-bit integer; scene files name the members.
enum class TriggerType : std::int32_t { StartFly = 0, LoseControl = 1, EndFly = 2, Gate = 3, Enemy = 4 };

}  // namespace skycrowd

#include "crowd/ITrigger.h"
