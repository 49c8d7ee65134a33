#include "game/squad/enemy_sightings.h"

#include "game/flow/static_state.h"

// Room for every enemy of a long level, so listing targets during a run allocates nothing.
std::vector<tv::Ref<tv::Collider>> EnemySightings::arrowTargets = [] {
  std::vector<tv::Ref<tv::Collider>> v;
  v.reserve(256);
  return v;
}();
bool EnemySightings::splashParticlesPlayed = false;

void EnemySightings::ResetStatics() {
  arrowTargets.clear();
  splashParticlesPlayed = false;
}
const bool kStatics = game::RegisterStaticReset("EnemySightings", &EnemySightings::ResetStatics);
