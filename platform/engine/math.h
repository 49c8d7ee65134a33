#pragma once
// Vector maths for the whole codebase: glm types under short names, plus the few helpers game code
// reaches for every frame (lerp, move-towards, smooth damp, Euler angles in degrees).
//
// Axes: +X right, +Y up, +Z forward along the road. Euler angles are degrees and compose as
// yaw (Y) * pitch (X) * roll (Z): a positive yaw turns +Z towards +X.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace tv {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// Colours are RGBA in 0..1.
using Color = glm::vec4;
namespace Colors {
inline constexpr Color White{1, 1, 1, 1};
inline constexpr Color Black{0, 0, 0, 1};
inline constexpr Color Clear{0, 0, 0, 0};
inline constexpr Color Red{1, 0, 0, 1};
inline constexpr Color Green{0, 1, 0, 1};
inline constexpr Color Blue{0, 0, 1, 1};
inline constexpr Color Yellow{1, 0.92f, 0.016f, 1};
}  // namespace Colors

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

inline Quat QuatIdentity() { return Quat(1, 0, 0, 0); }

// Rotation from Euler angles in degrees: yaw about Y, then pitch about X, then roll about Z.
Quat EulerToQuat(const Vec3& eulerDegrees);
// Euler angles in degrees, each in [0, 360), the inverse of EulerToQuat.
Vec3 QuatToEuler(const Quat& q);
Quat AngleAxis(float degrees, const Vec3& axis);
// Rotation that turns +Z towards `forward` with `up` as the up hint.
Quat LookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));

inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
inline Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * Clamp01(t); }
inline float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }
float MoveTowards(float current, float target, float maxDelta);
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistanceDelta);
// Critically damped spring towards target; velocity is carried between calls by the caller.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = INFINITY);
Vec3 SmoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime,
                float deltaTime, float maxSpeed = INFINITY);
inline float Distance(const Vec3& a, const Vec3& b) { return glm::length(a - b); }
inline float Magnitude(const Vec3& v) { return glm::length(v); }
inline Vec3 Normalized(const Vec3& v) {
  float len = glm::length(v);
  return len > 1e-5f ? v / len : Vec3(0);
}
// Wraps an angle in degrees to [-180, 180).
float WrapAngle(float degrees);

}  // namespace tv
