#pragma once
// The player's stored data. Every key the game keeps in the store is named once here, with its type
// and the values it may hold (StoredKeys below); the settings and the level go through PrefsManager,
// every other key is read and written by the component that owns it, through tv::PlayerPrefs, which
// reads an absent int as 0 and an absent text as "" and checks every value against the table: a
// stored value outside its range is brought into range, with one log line naming the key, before
// anyone sees it. Counts stop at kMaxCount, so adding a reward or one more level to a stored count
// can never overflow.
//
// Settings encoding: "SOUNDS" and "VIBRATE" hold 0 for on and 1 for off, so an absent key means on.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/player_prefs.h"

namespace Corvane {

// Key catalogue. The spellings are the stored names and must never change (old saves use them).
namespace Keys {
inline constexpr const char* kLevel = "LEVEL";                  // levels completed = index to play
inline constexpr const char* kCoin = "Coin";                    // coin balance, seeded 100
inline constexpr const char* kKeys = "Keys";                    // keys held
inline constexpr const char* kArrowBooster = "ArrowBooster";    // seeded 3
inline constexpr const char* kRocketBooster = "RocketBoooster"; // seeded 3 (stored spelling)
inline constexpr const char* kShieldBooster = "ShiledBooster";  // seeded 3 (stored spelling)
inline constexpr const char* kPlayerCount = "PlayerCount";      // squad upgrade level
inline constexpr const char* kPlayerCoins = "PlayerCoins";      // price of the next upgrade
inline constexpr const char* kFreeSpinCount = "FreeSpinCount";  // seeded 1
inline constexpr const char* kDailySpinTimerEndDate = "DailySpinTimerEndDate";  // text
inline constexpr const char* kColorNumber = "ColorNumber";
inline constexpr const char* kSounds = "SOUNDS";
inline constexpr const char* kVibrate = "VIBRATE";
inline constexpr const char* kRateUs = "RateUs";
inline constexpr const char* kTerms = "Terms";
inline constexpr const char* kWatchVideoGiftBoxOpen = "watchVideoGiftBoxOpen";
inline constexpr const char* kBannerAd = "BannerAd";
inline constexpr const char* kAppResumeAppOpenAdStatus = "AppResumeAppOpenAdStatus";
inline constexpr const char* kLaunchAd = "LaunchAd";
inline constexpr const char* kNativeAdGameOver = "NativeAdGameOver";
inline constexpr const char* kNativeAdGameExit = "NativeAdGameExit";
}  // namespace Keys

// The highest count a stored count holds (coins, keys, boosters, levels, spins, prices): far above
// anything play reaches, and far enough below the int's limit that no sum of a count and a reward
// overflows.
inline constexpr int32_t kMaxCount = 1'000'000'000;
// The most runners squad upgrades can add: far past what coins can buy (the 500th upgrade alone
// costs 100 000 coins, all 500 twenty-five million), and the largest squad the game is built for.
inline constexpr int32_t kMaxSquadUpgrades = 500;
// The longest stored text (the spin timer's date is 19 characters).
inline constexpr size_t kMaxStoredText = 64;

struct StoredKey {
  const char* name;
  tv::KeyRule rule;
};
// Every key of the catalogue with its rule, the level and the coins first.
std::span<const StoredKey> StoredKeys();
std::vector<std::string> StoredKeyNames();

class PrefsManager {
 public:
  PrefsManager() = delete;

  static constexpr const char* SOUNDKEY = "SOUNDS";
  static constexpr const char* LEVELKEY = "LEVEL";
  static constexpr const char* VIBRATEKEY = "VIBRATE";

  // None of these flushes.
  static int GetSoundState();
  static void SetSoundState(int state);
  static int GetVibrateState();
  static void SetVibrateState(int state);
  static int GetLevel();

  // Writes `value` under `key` only when the key was never written, so a seeded key that later
  // holds 0 keeps its 0. Returns whether it wrote.
  static bool SeedInt(const char* key, int value);
};

}  // namespace Corvane
