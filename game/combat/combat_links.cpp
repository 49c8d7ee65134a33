#include "game/combat/combat_links.h"

#include "game/flow/prefs_manager.h"
#include "game/squad/squad_links.h"
#include "platform/engine/game_object.h"

void CombatLinks::PlaySound(const char* name) { SquadLinks::PlaySound(name); }

bool CombatLinks::SoundOn() { return Corvane::PrefsManager::GetSoundState() == 0; }

void CombatLinks::Vibrate() {
  if (Corvane::PrefsManager::GetVibrateState() == 0 && vibrate) vibrate();
}

void CombatLinks::PlayRocketBlasts(tv::GameObject* fireworks) {
  if (!fireworks) return;
  PlaySound("RocketBlast");
  if (fireworks->transform()->childCount() > 0) PlaySound("RocketBlast");
}

void CombatLinks::SoundBossFight() { PlaySound("BossFight"); }

void CombatLinks::ResetStatics() {
  vibrate = nullptr;
  splashTemplate = nullptr;
}
