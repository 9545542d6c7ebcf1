#pragma once
// Curves in scene and data files.
//
// Accepted forms:
//   "linear" (0,0)-(1,1), "easeInOut" (0,0)-(1,1) with flat ends, "constant0", "constant1";
//   [[time, value, inTangent, outTangent], [time, value], ...]   (missing tangents are 0);
//   {"keys": [ ...the array form... ]}.
// Key times must not decrease.
#include <nlohmann/json.hpp>
#include <string>

#include "engine/curve/AnimationCurve.h"

namespace engine {

/// Fills `out` and returns true, or returns false with `error` saying what was expected (`out` untouched).
bool CurveFromJson(const nlohmann::json& j, AnimationCurve& out, std::string& error);
/// The array-of-keys form, four numbers a key; reads back equal through CurveFromJson.
nlohmann::json CurveToJson(const AnimationCurve& curve);

}  // namespace engine
