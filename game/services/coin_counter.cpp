// The coin counter: every coin reward of the game is paid here. The stored balance is final the
// moment a reward starts; the menu coin label then counts up to it over one second of game time.
// The counter runs on the component that survives scene reloads, so a count started just before a
// reload finishes on the label of the next scene (the label is the survivor's own).

#include "game/economy/player_manager.h"
#include "game/flow/prefs_manager.h"
#include "game/services/remote_config_controller.h"
#include "platform/engine/time.h"
#include "platform/store/player_prefs.h"
#include "platform/ui/graphic.h"

namespace Keys = Corvane::Keys;

void RemoteConfigController::IncreaseTotalCoins(int addCoins) { StartRoutine(IncrementCoins(addCoins)); }

tv::Routine RemoteConfigController::IncrementCoins(int addCoins) {
  int start = tv::PlayerPrefs::GetInt(Keys::kCoin);
  // The balance stops at the top of its range rather than overflowing.
  const int end = tv::PlayerPrefs::AddInt(Keys::kCoin, addCoins);
  float timer = 0;
  const float duration = 1;
  while (timer < duration) {
    // A linear blend from the value shown last, so the count slows as it nears the end.
    start = int(float(start) + float(end - start) * (timer / duration));
    if (tv::Text* label = menuCoinsText.get()) label->text = std::to_string(start);
    co_await tv::NextFrame();
    timer += tv::Time::deltaTime();
  }
  // Several counts may overlap: each ends on the stored balance, which holds all their amounts.
  if (tv::Text* label = menuCoinsText.get()) label->text = std::to_string(tv::PlayerPrefs::GetInt(Keys::kCoin));
  if (PlayerManager* pm = PlayerManager::instance.get()) pm->UpdateCoins();
}
