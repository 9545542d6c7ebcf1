#pragma once
// Integer arithmetic on saved amounts (coins, prices, level numbers) that stops at the ends of int
// instead of wrapping: a record at its limits must not turn a fortune into a debt or a level into -1.
#include <climits>
#include <cstdint>

namespace skycrowd {

constexpr int ClampToInt(std::int64_t v) {
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
}
constexpr int SaturatingAdd(int a, int b) {
    return ClampToInt(std::int64_t(a) + b);
}
constexpr int SaturatingSub(int a, int b) {
    return ClampToInt(std::int64_t(a) - b);
}
constexpr int SaturatingMul(int a, int b) {
    return ClampToInt(std::int64_t(a) * b);
}
/// A float truncated toward zero, held at the ends of int (a plain conversion out of range is undefined).
constexpr int TruncateToInt(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483648.0f) return INT_MAX;
    if (v <= -2147483648.0f) return INT_MIN;
    return int(v);
}

}  // namespace skycrowd
