#pragma once
// Small helpers for values that enter from JSON files: read without throwing, describe for messages.
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"

namespace engine {

/// A value as short text for messages: "\"abc\"", "1.5", "an object", ...; at most ~40 characters.
std::string DescribeJson(const nlohmann::json& value);

/// Each returns false and sets `what` ("expected a number, got \"abc\"") when the value has the wrong form.
bool JsonToFloat(const nlohmann::json& value, float& out, std::string& what);
/// Integers only; 3.0 counts as an integer, 3.5 does not.
bool JsonToInt(const nlohmann::json& value, int& out, std::string& what);
/// An array of exactly `n` numbers (n in 2..4).
bool JsonToFloats(const nlohmann::json& value, float* out, int n, std::string& what);
bool JsonToVec2(const nlohmann::json& value, Vec2& out, std::string& what);
bool JsonToVec3(const nlohmann::json& value, Vec3& out, std::string& what);
bool JsonToVec4(const nlohmann::json& value, Vec4& out, std::string& what);

/// Reads and parses a whole file; false with "<path>: <why>" in `error`. Never throws.
bool ReadJsonFile(const std::string& path, nlohmann::json& out, std::string& error);

}  // namespace engine
