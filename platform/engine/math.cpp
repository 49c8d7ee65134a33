/*
 * Converts between Euler degrees, quaternions and look directions, and steps values towards
 * targets. EulerToQuat builds its product through AngleAxis, and QuatToEuler reads the angles back
 * from the matrix of that same product, so their rotation order must change together. Nothing is
 * kept between calls.
 */
#include "platform/engine/math.h"

namespace tv {

Quat AngleAxis(float degrees, const Vec3& axis) {
  return glm::angleAxis(degrees * kDeg2Rad, Normalized(axis));
}

Quat EulerToQuat(const Vec3& e) {
  return AngleAxis(e.y, Vec3(0, 1, 0)) * AngleAxis(e.x, Vec3(1, 0, 0)) * AngleAxis(e.z, Vec3(0, 0, 1));
}

static float Wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  // A tiny negative such as -0.000001 rounds to 360 in the addition above, which would break the
  // [0, 360) range.
  if (r >= 359.9995f) r = 0.0f;
  return r;
}

Vec3 QuatToEuler(const Quat& qIn) {
  // Inverse of R = Ry(yaw) * Rx(pitch) * Rz(roll), read from the rotation matrix.
  Quat q = glm::normalize(qIn);
  glm::mat3 m = glm::mat3_cast(q);
  // glm is column-major: m[col][row].
  float r12 = m[2][1];  // row 1, col 2
  // Only pitch reaches this element, as -sin(pitch); the clamp stops rounding from handing asin a
  // value past 1, which gives NaN.
  float sx = -r12;
  sx = std::clamp(sx, -1.0f, 1.0f);
  float pitch = std::asin(sx);
  float yaw, roll;
  if (std::fabs(sx) < 0.9999f) {
    yaw = std::atan2(m[2][0], m[2][2]);
    roll = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: fold the roll into the yaw.
    yaw = std::atan2(-m[0][2], m[0][0]);
    roll = 0.0f;
  }
  return Vec3(Wrap360(pitch * kRad2Deg), Wrap360(yaw * kRad2Deg), Wrap360(roll * kRad2Deg));
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
  Vec3 f = Normalized(forward);
  if (glm::length(f) < 1e-6f) return QuatIdentity();
  Vec3 r = glm::cross(up, f);
  // An up parallel to forward gives no right axis, so +Z stands in: forward +Y yields right -X and
  // up +Z.
  if (glm::length(r) < 1e-6f) r = glm::cross(Vec3(0, 0, 1), f);
  r = Normalized(r);
  Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: right, up, forward
  return glm::normalize(glm::quat_cast(m));
}

float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistanceDelta) {
  Vec3 d = target - current;
  float dist = glm::length(d);
  if (dist <= maxDistanceDelta || dist == 0.0f) return target;
  return current + d / dist * maxDistanceDelta;
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float originalTo = target;
  float maxChange = maxSpeed * smoothTime;
  change = std::clamp(change, -maxChange, maxChange);
  // Aims no further than maxSpeed * smoothTime away: from 0 to 100 with speed 10 and time 1, the
  // working target is 10.
  target = current - change;
  float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * exp;
  float output = target + (change + temp) * exp;
  // Reaching or passing the real target snaps to it and zeroes the velocity, so no overshoot is
  // returned.
  if ((originalTo - current > 0.0f) == (output > originalTo)) {
    output = originalTo;
    velocity = deltaTime > 0 ? (output - originalTo) / deltaTime : 0.0f;
  }
  return output;
}

Vec3 SmoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime,
                float deltaTime, float maxSpeed) {
  Vec3 out;
  for (int i = 0; i < 3; ++i) out[i] = SmoothDamp(current[i], target[i], velocity[i], smoothTime, deltaTime, maxSpeed);
  return out;
}

float WrapAngle(float degrees) {
  float r = std::fmod(degrees + 180.0f, 360.0f);
  // fmod keeps its input's sign: -190 becomes -10, then 350, and returns 170.
  if (r < 0) r += 360.0f;
  return r - 180.0f;
}

}  // namespace tv
