#include "game/flow/prefs_manager.h"

#include "platform/store/player_prefs.h"

namespace Corvane {

int PrefsManager::GetSoundState() { return tv::PlayerPrefs::GetInt(SOUNDKEY); }
void PrefsManager::SetSoundState(int state) { tv::PlayerPrefs::SetInt(SOUNDKEY, state); }
int PrefsManager::GetVibrateState() { return tv::PlayerPrefs::GetInt(VIBRATEKEY); }
void PrefsManager::SetVibrateState(int state) { tv::PlayerPrefs::SetInt(VIBRATEKEY, state); }
int PrefsManager::GetLevel() { return tv::PlayerPrefs::GetInt(LEVELKEY); }

bool PrefsManager::SeedInt(const char* key, int value) {
  if (tv::PlayerPrefs::HasKey(key)) return false;
  tv::PlayerPrefs::SetInt(key, value);
  return true;
}

}  // namespace Corvane
