#pragma once
// Reflected fields set from text, as the inspector's rows show and edit them.
#include <string>
#include <vector>

namespace engine {
class Component;
}

namespace skycrowd::app {

/// Sets the reflected field `name` of `component` (named as engine::Inspect names it, "record.field"
/// and "list[2].field" included) from text: bool "true"/"false"/"1"/"0"; int and float decimal; string as
/// it is; vec2/vec3/vec4 as 2/3/4 numbers separated by blanks or commas, brackets allowed; enum by member
/// name or number. False, with `error` saying why, when no field has that name, its kind cannot be edited
/// as text, or the text does not fit the kind; the field is then unchanged.
bool ApplyFieldText(engine::Component& component, const std::string& name, const std::string& text,
                    std::string& error);

/// A whole decimal number, blanks around it allowed.
bool ParseInt(const std::string& text, int& out);
/// Blank- or comma-separated finite numbers, brackets allowed: "1 2", "[1.5, -2, 3]".
bool ParseNumbers(const std::string& text, std::vector<float>& out);
/// A float as the inspector shows it (round-trips).
std::string FloatText(float v);
std::string NumbersText(const float* v, int n);

}  // namespace skycrowd::app
