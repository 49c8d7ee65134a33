#pragma once
// The rocket booster in the world: one homing rocket at the nearest breakable obstacle ahead of the
// squad, or a rocket straight down the road that vanishes 50 units past the launcher when the
// nearest one is 50 or more ahead. The obstacle's own handler (ObstacleBreak) consumes the rocket.
// The launcher's y and z are the launch reference; it rides with the squad.

#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/routine.h"

class RocketLaunch : public tv::Behaviour<RocketLaunch> {
 public:
  static tv::Ref<RocketLaunch> instance;

  static constexpr float kSpeed = 50;   // units per second
  static constexpr float kRange = 50;   // a target this far ahead or more is out of reach
  static constexpr float kBehind = 5;   // rockets start this far behind the launcher

  // The rocket template (a trigger collider tagged "Rocket" and a kinematic body).
  tv::Ref<tv::GameObject> projectile;
  // Breakable obstacles not yet broken, in the order they registered.
  std::vector<tv::Ref<tv::Transform>> rocketTargets;
  // Rockets in flight (the window draws their smoke trail; probes count them).
  std::vector<tv::Ref<tv::GameObject>> rockets;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void LaunchRocket();

  static void ResetStatics();

 private:
  tv::Routine FlyAt(tv::Ref<tv::GameObject> rocket, tv::Ref<tv::Transform> target);
  tv::Routine FlyStraight(tv::Ref<tv::GameObject> rocket, tv::Vec3 aim);
  tv::GameObject* MakeRocket();
};
