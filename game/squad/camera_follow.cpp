/*
 * Measures the camera's offset once at the start, then each late update damps the camera towards
 * the target plus that offset. The velocity carried between frames is what keeps the motion
 * smooth.
 */
#include "game/squad/camera_follow.h"

#include <algorithm>

#include "game/flow/ui_manager.h"
#include "platform/engine/time.h"

using Corvane::UIManager;

void CameraFollow::Start() {
  if (tv::Transform* t = targetObject.get()) {
    const tv::Vec3 target = t->position();
    // Subtracting z - 3 adds 3 to the offset: a camera at z -10 with the target at 0 gets -7.
    cameraOffset = transform()->position() - tv::Vec3(target.x, target.y, target.z - 3);
  }
}

tv::Vec3 CameraFollow::Goal(const tv::Vec3& target, const tv::Vec3& offset) {
  // The clamp comes before the offset, so it limits the target's x: 3 with an offset of 0.5 gives
  // 2.5.
  return tv::Vec3(std::clamp(target.x, -2.0f, 2.0f), target.y, target.z) + offset;
}

tv::Vec3 CameraFollow::SmoothDampStep(const tv::Vec3& current, const tv::Vec3& goal, tv::Vec3& velocity,
                                      float smoothTime, float deltaTime) {
  // The floor avoids a division by zero.
  const float omega = 2.0f / std::max(smoothTime, 0.0001f);
  const float t = omega * deltaTime;
  // Approximates exp(-t) and stays between 0 and 1 for long frames too.
  const float k = 1.0f / (1.0f + t + 0.48f * t * t + 0.235f * t * t * t);
  const tv::Vec3 c = current - goal;
  const tv::Vec3 v = (velocity + omega * c) * deltaTime;
  velocity = (velocity - omega * v) * k;
  tv::Vec3 out = goal + (c + v) * k;
  // Past the goal: stop there.
  if (glm::dot(goal - current, out - goal) > 0) {
    out = goal;
    velocity = tv::Vec3(0);
  }
  return out;
}

void CameraFollow::LateUpdate() {
  if (!UIManager::isGameStarted || UIManager::isGameCompleted) return;
  tv::Transform* target = targetObject.get();
  if (!target) return;
  const tv::Vec3 goal = Goal(target->position(), cameraOffset);
  transform()->SetPosition(SmoothDampStep(transform()->position(), goal, velocity, smoothFactor, tv::Time::deltaTime()));
}
