#pragma once
// The arrow booster's side that the rest of the game calls: the list of enemy colliders the arrows
// aim at (filled by the runners' enemy scan) and the clean-up after a clash or a wipe-out, which
// removes the arrows in flight and, half a second later, clears the target list and gives the squad
// its running speed back. The volley itself (button, flight) is not built yet: no arrow is ever in
// flight, so the clean-up only does its timed part.

#include <vector>

#include "platform/engine/game_object.h"
#include "platform/physics/physics.h"

class ArrowLaunch : public tv::Behaviour<ArrowLaunch> {
 public:
  static tv::Ref<ArrowLaunch> instance;
  // Enemy colliders spotted ahead of the squad (the runners' list, SquadShared::arrowTargets).
  static std::vector<tv::Ref<tv::Collider>>& enemyObjs;
  // Arrows in flight.
  std::vector<tv::Ref<tv::GameObject>> arrows;

  void Awake() override;

  // Removes every arrow in flight; 0.5 s later clears enemyObjs and sets the squad's speed to 12.
  void DestroyAllArrows();
  // The clean-up routines waiting for their half second (tests).
  int pendingCleanUps() const { return pending_; }

  static void ResetStatics();

 private:
  tv::Routine CleanUpLater();
  int pending_ = 0;
};
