#include "game/squad/squad_shared.h"

#include "game/flow/static_state.h"

// Room for every enemy of a long level, so listing targets during a run allocates nothing.
std::vector<tv::Ref<tv::Collider>> SquadShared::arrowTargets = [] {
  std::vector<tv::Ref<tv::Collider>> v;
  v.reserve(512);
  return v;
}();
bool SquadShared::splashParticlesPlayed = false;
bool SquadShared::bossPlayerDetected = false;

void SquadShared::ResetStatics() {
  arrowTargets.clear();
  splashParticlesPlayed = false;
  bossPlayerDetected = false;
}
const bool kStatics = game::RegisterStaticReset("SquadShared", &SquadShared::ResetStatics);
