#include "engine/content/Fields.h"

#include <algorithm>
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

}  // namespace

void Fields::Limit(const char* name, double v, const Range& range) {
    if (v < range.lo)
        Fault(name, Plain(v) + " is below " + Plain(range.lo) + range.unit + range.belowWhy);
    else if (v > range.hi)
        Fault(name, Plain(v) + " is above " + Plain(range.hi) + range.unit + range.aboveWhy);
}

void Fields::Limit(const char* name, Vec2 v, const Range& range) {
    // One line a vector: its smallest or largest part.
    const double lo = std::min(v.x, v.y), hi = std::max(v.x, v.y);
    Limit(name, lo < range.lo ? lo : hi, range);
}

void Fields::Limit(const char* name, Vec3 v, const Range& range) {
    const double lo = std::min({v.x, v.y, v.z}), hi = std::max({v.x, v.y, v.z});
    Limit(name, lo < range.lo ? lo : hi, range);
}

}  // namespace engine
