#pragma once
// Mode::Inspect: the reflected fields of a component as (name, kind, value as text), for a developer
// inspector. Fields inside records are named "record.field" and "list[2].field".
#include <string>
#include <vector>

#include "engine/content/Fields.h"

namespace engine {

struct InspectedField {
    std::string name;
    std::string kind;  // "bool", "int", "float", "string", "vec2", "vec3", "vec4", "curve", "layers", "enum",
                       // "ref", "refs", "ints", "floats", "vec3s", "strings", "method", "methods", "records"
    std::string value;  // "none" for an empty reference; refs as "ObjectName" or "ObjectName/Type"
};

/// Every reflected field of `component`, in visit order. Reads only.
std::vector<InspectedField> Inspect(Component& component);

}  // namespace engine
