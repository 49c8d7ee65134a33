#include "game/flow/prefs_manager.h"

#include "platform/store/player_prefs.h"

#include <array>
#include <limits>

namespace Corvane {

namespace {

constexpr tv::KeyRule Count() { return {.min = 0, .max = kMaxCount}; }
constexpr tv::KeyRule Switch() { return {.min = 0, .max = 1}; }
// Values passed on unchanged: any int means something (1 and 2 switch an ad on, others off).
constexpr tv::KeyRule AnyInt() {
  return {.min = std::numeric_limits<int32_t>::min(), .max = std::numeric_limits<int32_t>::max()};
}

constexpr std::array<StoredKey, 21> kStoredKeys{{
    {Keys::kLevel, Count()},
    {Keys::kCoin, Count()},
    {Keys::kKeys, Count()},
    {Keys::kArrowBooster, Count()},
    {Keys::kRocketBooster, Count()},
    {Keys::kShieldBooster, Count()},
    {Keys::kPlayerCount, {.min = 0, .max = kMaxSquadUpgrades}},
    {Keys::kPlayerCoins, Count()},
    {Keys::kFreeSpinCount, Count()},
    {Keys::kDailySpinTimerEndDate, {.text = true, .maxLength = kMaxStoredText}},
    // Colours 1 to 8 recognised; 0 (absent) changes nothing, and so does any other number.
    {Keys::kColorNumber, {.min = 0, .max = 8, .clamp = false}},
    {Keys::kSounds, Switch()},
    {Keys::kVibrate, Switch()},
    {Keys::kRateUs, Switch()},
    {Keys::kTerms, Switch()},
    {Keys::kWatchVideoGiftBoxOpen, Switch()},
    {Keys::kBannerAd, AnyInt()},
    {Keys::kAppResumeAppOpenAdStatus, AnyInt()},
    {Keys::kLaunchAd, AnyInt()},
    {Keys::kNativeAdGameOver, AnyInt()},
    {Keys::kNativeAdGameExit, AnyInt()},
}};

const tv::KeyRule* RuleOf(std::string_view key) {
  for (const StoredKey& k : kStoredKeys)
    if (key == k.name) return &k.rule;
  return nullptr;
}

// Installed before main, so every read of the store checks its key, in the game and its tests alike.
[[maybe_unused]] const bool kRulesInstalled = (tv::PlayerPrefs::SetKeyRules(&RuleOf), true);

}  // namespace

std::span<const StoredKey> StoredKeys() { return kStoredKeys; }

std::vector<std::string> StoredKeyNames() {
  std::vector<std::string> names;
  for (const StoredKey& k : kStoredKeys) names.emplace_back(k.name);
  return names;
}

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
