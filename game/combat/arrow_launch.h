#pragma once
// The arrow booster in the world: a volley of one arrow at every enemy the squad has spotted, or
// `arrowsCount` arrows straight down the road when none is spotted. An arrow that touches an enemy
// wipes out that enemy's group (Enemy::OnTriggerEnter), which starts the clean-up: the arrows in
// flight go at the end of the frame and, half a second later, the target list is cleared and the
// squad gets its running speed back. The launcher's z is the launch reference; it rides with the
// squad.

#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/routine.h"
#include "platform/physics/physics.h"

class ArrowLaunch : public tv::Behaviour<ArrowLaunch> {
 public:
  static tv::Ref<ArrowLaunch> instance;

  static constexpr float kSpeed = 30;      // units per second
  static constexpr float kAhead = 7;       // arrows start this far ahead of the launcher
  static constexpr float kFanLength = 50;  // a volley with no enemy spotted flies this far

  // Enemy colliders spotted ahead of the squad (the runners' list, SquadShared::arrowTargets).
  static std::vector<tv::Ref<tv::Collider>>& enemyObjs;

  // The arrow template (a trigger collider and a kinematic body).
  tv::Ref<tv::GameObject> projectile;
  // Arrows in a volley fired with no enemy spotted.
  int arrowsCount = 20;
  // Every arrow fired since the last clean-up.
  std::vector<tv::Ref<tv::GameObject>> arrowObjs;

  void Awake() override;
  void OnDestroy() override;

  void LaunchArrow();
  // Removes every arrow in flight at the end of this frame; 0.5 s later clears enemyObjs and sets
  // the squad's speed to 12.
  void DestroyAllArrows();
  // The clean-up routines still running (tests).
  int pendingCleanUps() const { return pending_; }
  // Arrows fired since the last clean-up that still exist.
  int arrowsInFlight() const;

  static void ResetStatics();

 private:
  tv::Routine Fly(tv::Vec3 target);
  tv::Routine CleanUp();
  int pending_ = 0;
};
