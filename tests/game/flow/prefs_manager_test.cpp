/*
 * Checks how stored values are seeded, read and used. The start of the game fills a fixed set of
 * keys on a fresh store and leaves any that already exist, so values stored before StartGame()
 * play the part of an earlier session. The accessors are then checked against the raw keys, and
 * the sound setting is followed into Audio_Manager, where it decides whether a named sound reaches
 * the AudioBus.
 */
#include <gtest/gtest.h>

#include "game/audio/audio_manager.h"
#include "game/flow/prefs_manager.h"
#include "platform/media/audio_bus.h"
#include "platform/ui/graphic.h"
#include "support/game_fixture.h"

namespace {

using Corvane::PrefsManager;
namespace Keys = Corvane::Keys;

class PrefsTest : public testsupport::GameSceneTest {};

TEST_F(PrefsTest, FreshInstallSeedsTheFirstLaunchValues) {
  StartGame();
  FirstFrame();
  EXPECT_EQ(Int(Keys::kCoin), 100);
  EXPECT_EQ(Int(Keys::kArrowBooster), 3);
  EXPECT_EQ(Int(Keys::kRocketBooster), 3);
  EXPECT_EQ(Int(Keys::kShieldBooster), 3);
  EXPECT_EQ(Int(Keys::kFreeSpinCount), 1);
  EXPECT_EQ(Int(Keys::kPlayerCoins), 200);
  EXPECT_EQ(Int(Keys::kKeys), 0);
  EXPECT_EQ(PrefsManager::GetLevel(), 0);
  EXPECT_EQ(PrefsManager::GetSoundState(), 0);
  EXPECT_EQ(PrefsManager::GetVibrateState(), 0);
  // Keys without a seed stay unwritten.
  EXPECT_FALSE(store.HasKey(Keys::kKeys));
  // Int() gives 0 for an absent key as well, so only HasKey can show that nothing was written.
  EXPECT_FALSE(store.HasKey(Keys::kPlayerCount));
  EXPECT_FALSE(store.HasKey(Keys::kLevel));
  EXPECT_EQ(Find("LevelNoStart")->GetComponent<tv::Text>()->text, "Level 1");
}

TEST_F(PrefsTest, ASeededKeyThatLaterHoldsZeroIsNeverSeededAgain) {
  // Seeding goes by the presence of a key and not by its value; otherwise a player who spent
  // everything would get the first gifts again.
  SetInt(Keys::kCoin, 0);
  SetInt(Keys::kArrowBooster, 0);
  SetInt(Keys::kFreeSpinCount, 0);
  SetInt(Keys::kPlayerCoins, 600);
  StartGame();
  FirstFrame();
  EXPECT_EQ(Int(Keys::kCoin), 0);
  EXPECT_EQ(Int(Keys::kArrowBooster), 0);
  EXPECT_EQ(Int(Keys::kFreeSpinCount), 0);
  EXPECT_EQ(Int(Keys::kPlayerCoins), 600);
  EXPECT_EQ(Int(Keys::kRocketBooster), 3);  // absent ones are still seeded
}

TEST_F(PrefsTest, SettingsAccessorsUseTheirKeys) {
  StartGame(false);
  PrefsManager::SetSoundState(1);
  PrefsManager::SetVibrateState(1);
  // The names are spelled out instead of taken from Keys, so renaming a stored key, which would
  // orphan saved settings, fails here.
  EXPECT_EQ(Int("SOUNDS"), 1);
  EXPECT_EQ(Int("VIBRATE"), 1);
  EXPECT_EQ(PrefsManager::GetSoundState(), 1);
  SetInt("LEVEL", 6);
  EXPECT_EQ(PrefsManager::GetLevel(), 6);
  EXPECT_EQ(store.saves, 0);  // none of them flushes
}

// The stored sound setting gates every named sound: absent or 0 plays, 1 silences.
TEST_F(PrefsTest, SoundSettingGatesTheSoundManager) {
  StartGame();
  FirstFrame();
  Audio_Manager* audio = Audio_Manager::instance.get();
  ASSERT_NE(audio, nullptr);
  // GameOver and Upgrade play different clips, so their counts are summed to catch either one.
  auto plays = [] { return tv::AudioBus::Get().PlayCount("lose") + tv::AudioBus::Get().PlayCount("upgrade"); };
  const int before = plays();
  audio->play("GameOver");
  EXPECT_EQ(plays(), before + 1);
  PrefsManager::SetSoundState(1);
  audio->play("GameOver");
  audio->play("Upgrade");
  EXPECT_EQ(plays(), before + 1);
  PrefsManager::SetSoundState(0);
  // Sound is on again at this point, so the silence comes from the unknown name and not from the
  // setting.
  audio->play("NoSuchSound");
  EXPECT_EQ(plays(), before + 1);
}

}  // namespace
