/*
 * Forwards combat requests to the event hub, the stored settings, the haptics helper and the timed
 * sound players found on scene objects. Sound players that are absent or inactive are passed over
 * silently, so callers need no checks of their own.
 */
#include "game/combat/combat_links.h"

#include "game/audio/sound_play_time.h"
#include "game/flow/prefs_manager.h"
#include "game/flow/game_events.h"
#include "game/flow/static_state.h"
#include "platform/engine/game_object.h"
#include "platform/services/haptics.h"

void CombatLinks::PlaySound(const char* name) { tv::Raise(::PlaySound{name}); }

bool CombatLinks::SoundOn() { return Corvane::PrefsManager::GetSoundState() == 0; }

void CombatLinks::Vibrate() {
  if (Corvane::PrefsManager::GetVibrateState() == 0) tv::Haptics::Pop();
}

namespace {
// A player on an object that is not in the scene's active tree cannot run its timer.
SoundPlayTime* PlayerOn(tv::GameObject* go) {
  if (!go || !go->activeInHierarchy()) return nullptr;
  return go->GetComponent<SoundPlayTime>();
}
}  // namespace

void CombatLinks::PlayRocketBlasts(tv::GameObject* fireworks) {
  if (!fireworks) return;
  if (SoundPlayTime* p = PlayerOn(fireworks)) p->PlayRocketBlasts();
  // The child count is tested first because a firework without children has no child 0 to ask.
  if (fireworks->transform()->childCount() > 0)
    if (SoundPlayTime* p = PlayerOn(fireworks->transform()->GetChild(0)->gameObject())) p->PlayRocketBlasts();
}

void CombatLinks::SoundBossFight(tv::GameObject* boss) {
  if (SoundPlayTime* p = PlayerOn(boss)) p->SoundBossFight();
}

// Afterwards SplashTemplate() returns null until SetupCombat installs the function again.
void CombatLinks::ResetStatics() {
  splashTemplate = nullptr;
}
const bool kStatics = game::RegisterStaticReset("CombatLinks", &CombatLinks::ResetStatics);
