#pragma once
// What the runners' enemy scan shares with the combat code: the arrow booster's target list and the
// enemies' splash-burst latch. The squad writes them and owns their storage (it sits below combat);
// the combat classes that own them by name refer to these same statics, e.g.
//   static inline std::vector<tv::Ref<tv::Collider>>& enemyObjs = EnemySightings::arrowTargets;

#include <vector>

#include "platform/engine/object.h"

namespace tv {
class Collider;
}

struct EnemySightings {
  // Enemy colliders spotted by any runner; each listed once, kept until the level ends.
  static std::vector<tv::Ref<tv::Collider>> arrowTargets;
  // The splash burst of a group wipe-out has played since it was last re-armed; a runner listing a
  // new target re-arms it.
  static bool splashParticlesPlayed;

  static void ResetStatics();
};
