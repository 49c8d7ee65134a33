#pragma once
// The follow camera: once a run has started and until the boss is beaten, trails the squad root with
// a critically damped spring, keeping the scene's offset (3 units further along +z) and following
// sideways only within x in [-2, 2].

#include "platform/engine/game_object.h"

class CameraFollow : public tv::Behaviour<CameraFollow> {
 public:
  tv::Ref<tv::Transform> targetObject;
  tv::Vec3 cameraOffset{0};
  float smoothFactor = 0.3f;
  tv::Vec3 velocity{0};

  void Start() override;
  void LateUpdate() override;

  // One spring step from `current` towards `goal`; carries `velocity`. Lands on the goal (velocity
  // zero) when the step would overshoot it.
  static tv::Vec3 SmoothDampStep(const tv::Vec3& current, const tv::Vec3& goal, tv::Vec3& velocity,
                                 float smoothTime, float deltaTime);
  // Where the camera heads for a target position.
  static tv::Vec3 Goal(const tv::Vec3& target, const tv::Vec3& offset);
};
