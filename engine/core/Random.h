#pragma once
// The one source of randomness; --seed fixes it so that runs repeat exactly.
#include <cstdint>

#include "engine/core/Math.h"

namespace engine::Random {

void Seed(std::uint64_t seed);
/// Uniform in [0, 1].
float Value();
/// Uniform in the closed range [min, max].
float Range(float min, float max);
/// Uniform integer in [min, maxExclusive); min when the range is empty.
int Range(int min, int maxExclusive);
/// Uniform point inside the unit circle.
Vec2 InsideUnitCircle();
std::uint64_t NextU64();

}  // namespace engine::Random
