#pragma once
// Small helpers for values that enter from JSON files: read without throwing, describe for messages.
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"

namespace engine {

/// The deepest nesting of arrays and objects a content file may hold (the shipped files need 15). Deeper
/// documents are refused where they enter, before anything walks them recursively.
inline constexpr int kMaxJsonDepth = 128;

/// True when `value` nests arrays and objects more than `limit` levels deep (a scalar is depth 0). Walks
/// without recursion, so any parsed document can be asked.
bool JsonDeeperThan(const nlohmann::json& value, int limit);

/// A value as short text for messages: "\"abc\"", "1.5", "an object", ...; at most ~40 characters.
std::string DescribeJson(const nlohmann::json& value);

/// Each returns false and sets `what` ("expected a number, got \"abc\"") when the value has the wrong form
/// or does not fit the type it lands in: a float is finite and within +-3.4e38, an int within 32 bits.
bool JsonToFloat(const nlohmann::json& value, float& out, std::string& what);
/// Integers only; 3.0 counts as an integer, 3.5 does not.
bool JsonToInt(const nlohmann::json& value, int& out, std::string& what);
/// An array of exactly `n` numbers (n in 2..4).
bool JsonToFloats(const nlohmann::json& value, float* out, int n, std::string& what);
bool JsonToVec2(const nlohmann::json& value, Vec2& out, std::string& what);
bool JsonToVec3(const nlohmann::json& value, Vec3& out, std::string& what);
bool JsonToVec4(const nlohmann::json& value, Vec4& out, std::string& what);

/// Reads a whole file that must be a regular file: a FIFO, a device or a folder is refused without
/// blocking (it is opened non-blocking and checked before anything is read). False with "<path>: <why>".
bool ReadRegularFile(const std::string& path, std::string& out, std::string& error);

/// Reads and parses a whole file (ReadRegularFile), refusing documents nested deeper than kMaxJsonDepth;
/// false with "<path>: <why>" in `error`. Never throws.
bool ReadJsonFile(const std::string& path, nlohmann::json& out, std::string& error);

}  // namespace engine
