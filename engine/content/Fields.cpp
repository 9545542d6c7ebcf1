#include "engine/content/Fields.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace engine {
namespace {

// Whole numbers in full (a count of 536870912), others short (a float's 1e-30, not 1.000000003e-30).
std::string Plain(double v) {
    char text[32];
    if (std::fabs(v) < 1e15 && std::floor(v) == v)
        std::snprintf(text, sizeof text, "%.0f", v);
    else
        std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// One check for every overload: the value and the bounds as the field holds them.
void Check(Fields& f, const char* name, double v, double lo, double hi, const Fields::Range& range) {
    if (v < lo)
        f.Fault(name, Plain(v) + " is below " + Plain(range.lo) + range.unit + range.belowWhy);
    else if (v > hi)
        f.Fault(name, Plain(v) + " is above " + Plain(range.hi) + range.unit + range.aboveWhy);
}

double AsFloat(double bound) {
    return double(float(std::clamp(bound, -double(FLT_MAX), double(FLT_MAX))));
}

}  // namespace

void Fields::Limit(const char* name, int v, const Range& range) {
    Check(*this, name, v, range.lo, range.hi, range);
}

void Fields::Limit(const char* name, float v, const Range& range) {
    Check(*this, name, v, AsFloat(range.lo), AsFloat(range.hi), range);
}

void Fields::Limit(const char* name, Vec2 v, const Range& range) {
    // One line a vector: its smallest or largest part.
    const float lo = std::min(v.x, v.y), hi = std::max(v.x, v.y);
    Limit(name, lo < AsFloat(range.lo) ? lo : hi, range);
}

void Fields::Limit(const char* name, Vec3 v, const Range& range) {
    const float lo = std::min({v.x, v.y, v.z}), hi = std::max({v.x, v.y, v.z});
    Limit(name, lo < AsFloat(range.lo) ? lo : hi, range);
}

}  // namespace engine
