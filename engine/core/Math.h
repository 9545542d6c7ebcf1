#pragma once
// Vector types of the whole code base: glm underneath, the engine's names on top.
// Units: engine units (metres), seconds, degrees unless a name says radians.
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;
/// r, g, b, a in 0..1.
using Color = glm::vec4;

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
inline Color Lerp(Color a, Color b, float t) { return a + (b - a) * t; }

inline const Quat kIdentity{1.0f, 0.0f, 0.0f, 0.0f};

/// Rotation from Euler angles in degrees, applied z first, then x, then y (yaw outermost).
Quat EulerToQuat(Vec3 degrees);
/// Inverse of EulerToQuat; each angle in [0, 360).
Vec3 QuatToEuler(Quat q);
/// Rotation whose forward (+z) points along `forward` with `up` as up; identity for a zero vector.
Quat LookRotation(Vec3 forward, Vec3 up = Vec3(0, 1, 0));
/// Normalised component-wise blend of two rotations (takes the short way).
Quat Nlerp(Quat a, Quat b, float t);
/// Quaternion components as (x, y, z, w).
inline Vec4 QuatXYZW(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat QuatFromXYZW(Vec4 v) { return Quat(v.w, v.x, v.y, v.z); }
/// Normalised; identity when the length is zero. Inline: every pose change and world pose normalises.
inline Quat NormalizeSafe(Quat q) {
    const float squared = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    // Most rotations arrive at unit length (four in five of a frame's): for these two sums the square root
    // is exactly 1 and the divisions would change no bit, so neither is waited for.
    if (squared == 1.0f || squared == 0x1.000002p+0f) return q;
    const float len = std::sqrt(squared);
    if (len < 1e-12f) return kIdentity;
    return Quat(q.w / len, q.x / len, q.y / len, q.z / len);
}

}  // namespace engine
