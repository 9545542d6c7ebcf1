/*
 * Produces all random values from one process-wide state. Each helper draws through NextU64, so an
 * extra call anywhere shifts every later result. Without a call to Seed the state starts from a
 * fixed constant, and runs still repeat.
 */
#include "engine/core/Random.h"

namespace engine::Random {
namespace {

// xoshiro256**: small, fast and the same on every platform (std distributions are not).
struct State {
    std::uint64_t s[4];
};
State& state() {
    static State st = [] {
        State x{};
        std::uint64_t z = 0x9E3779B97F4A7C15ull;
        for (auto& v : x.s) {
            z += 0x9E3779B97F4A7C15ull;
            std::uint64_t t = z;
            t = (t ^ (t >> 30)) * 0xBF58476D1CE4E5B9ull;
            t = (t ^ (t >> 27)) * 0x94D049BB133111EBull;
            v = t ^ (t >> 31);
        }
        return x;
    }();
    return st;
}
std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

void Seed(std::uint64_t seed) {
    std::uint64_t z = seed;
    // Spreads one number over four words. The generator would be stuck at zero if all four were
    // zero; the mixing maps different inputs to different words, so even seed 0 works.
    for (auto& v : state().s) {
        z += 0x9E3779B97F4A7C15ull;
        std::uint64_t t = z;
        t = (t ^ (t >> 30)) * 0xBF58476D1CE4E5B9ull;
        t = (t ^ (t >> 27)) * 0x94D049BB133111EBull;
        v = t ^ (t >> 31);
    }
}

std::uint64_t NextU64() {
    auto& s = state().s;
    const std::uint64_t result = rotl(s[1] * 5, 7) * 9;
    const std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return result;
}

// The top 24 bits fit a float exactly, and dividing by 2^24 - 1 makes both 0 and 1 reachable.
float Value() { return float(NextU64() >> 40) / float((1u << 24) - 1); }

float Range(float min, float max) { return min + (max - min) * Value(); }

int Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    // Widened first, since a range from -2000000000 to 2000000000 has a span that overflows int.
    const std::uint64_t span = std::uint64_t(std::int64_t(maxExclusive) - min);
    return int(std::int64_t(min) + std::int64_t(NextU64() % span));
}

Vec2 InsideUnitCircle() {
    // Points in the square's corners are drawn again, which keeps the density even but makes the
    // number of draws vary.
    for (;;) {
        Vec2 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

}  // namespace engine::Random
