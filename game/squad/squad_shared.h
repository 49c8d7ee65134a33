#pragma once
// State the squad shares with the combat code: the arrow booster's target list, the enemies'
// splash-burst latch and the boss fighters' player-detected latch. The squad writes them (its
// runners on every frame, its controller at run start) and owns their storage, since it sits below
// combat; the combat classes that own them by name are references to these same statics:
//   std::vector<tv::Ref<tv::Collider>>& ArrowLaunch::enemyObjs = SquadShared::arrowTargets;

#include <vector>

#include "platform/engine/object.h"

namespace tv {
class Collider;
}

struct SquadShared {
  // Enemy colliders spotted by any runner; each listed once, until the arrow clean-up empties it.
  static std::vector<tv::Ref<tv::Collider>> arrowTargets;
  // The splash burst of a group wipe-out has played since it was last re-armed; a runner listing a
  // new target re-arms it.
  static bool splashParticlesPlayed;
  // A boss has found the squad; cleared when a run starts.
  static bool bossPlayerDetected;

  static void ResetStatics();
};
