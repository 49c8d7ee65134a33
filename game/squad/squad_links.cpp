/*
 * Forwards the squad's requests to whichever handlers are installed, and keeps a fallback list and
 * latch for the two pieces of shared state. The accessors check the pointers on every call, so
 * redirecting one takes effect at once, but nothing already in the fallback is carried over to the
 * owner's storage.
 */
#include "game/squad/squad_links.h"


namespace {
std::vector<tv::Ref<tv::Collider>>& OwnArrowTargets() {
  static std::vector<tv::Ref<tv::Collider>> list = [] {
    std::vector<tv::Ref<tv::Collider>> v;
    v.reserve(256);
    return v;
  }();
  return list;
}
bool g_splashPlayed = false;
}  // namespace

std::vector<tv::Ref<tv::Collider>>& SquadLinks::ArrowTargets() {
  return arrowTargets ? *arrowTargets : OwnArrowTargets();
}

void SquadLinks::SetSplashParticlesPlayed(bool played) {
  (splashParticlesPlayed ? *splashParticlesPlayed : g_splashPlayed) = played;
}
bool SquadLinks::SplashParticlesPlayed() { return splashParticlesPlayed ? *splashParticlesPlayed : g_splashPlayed; }

void SquadLinks::PlaySound(const char* name) {
  if (playSound) playSound(name);
}

void SquadLinks::ClearBossFightDetection() {
  if (clearBossFightDetection) clearBossFightDetection();
}

void SquadLinks::ResetStatics() {
  playSound = nullptr;
  assignKeysValues = nullptr;
  hasFortress = nullptr;
  doorsOpenFort = nullptr;
  generateBossGroup = nullptr;
  destroyAllEnemies = nullptr;
  bossObjsEmpty = nullptr;
  fortressParts = nullptr;
  playRocketBlasts = nullptr;
  hasBossFighter = nullptr;
  clearBossFightDetection = nullptr;
  hideShieldTimer = nullptr;
  hideBoosterButtons = nullptr;
  arrowTargets = nullptr;
  splashParticlesPlayed = nullptr;
  // Only the fallback storage is emptied; a list or latch its owner supplied keeps its contents.
  OwnArrowTargets().clear();
  g_splashPlayed = false;
}
