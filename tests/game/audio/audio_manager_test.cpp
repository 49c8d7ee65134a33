/*
 * Runs the sound manager inside a full game scene and reads back what it asked of the audio bus. A
 * test calls Scene with a stored sound setting, triggers sounds by name, and compares the bus's
 * play records with the clips it expects. The setting is inverted: 0 means sound on, 1 means off,
 * and an absent value counts as on. Scene has to come first, because it starts the game, fetches
 * the manager and clears the records left by start-up.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "game/audio/audio_manager.h"
#include "game/combat/combat_links.h"
#include "game/flow/prefs_manager.h"
#include "platform/engine/event_hub.h"
#include "platform/media/audio_bus.h"
#include "platform/ui/button.h"
#include "platform/services/haptics.h"
#include "support/game_fixture.h"

namespace {

namespace Keys = Corvane::Keys;

class AudioManagerTest : public testsupport::GameSceneTest {
 protected:
  void Scene(int soundSetting) {
    SetInt(Keys::kTerms, 1);
    // A negative argument leaves the key unwritten, so the default for a fresh install is what
    // gets tested.
    if (soundSetting >= 0) SetInt(Keys::kSounds, soundSetting);
    StartGame();
    FirstFrame();
    audio = Audio_Manager::instance.get();
    ASSERT_NE(audio, nullptr);
    tv::AudioBus::Get().Clear();
  }
  // Clip names the manager's source started, oldest first.
  std::vector<std::string> ManagerPlays() {
    std::vector<std::string> out;
    // Stops and plays from other sources are left out, so a scene object making a noise of its own
    // can't upset the comparison.
    for (const tv::PlayRecord& r : tv::AudioBus::Get().RecentPlays())
      if (r.kind == tv::PlayRecord::Kind::Play && r.sourceName == "Audio_Manager") out.push_back(r.clip);
    return out;
  }
  Audio_Manager* audio = nullptr;
};

TEST_F(AudioManagerTest, EveryNamedSoundPlaysItsOwnClipWithSoundOn) {
  Scene(-1);  // absent setting: on
  ASSERT_EQ(audio->sounds.size(), 11u);
  std::vector<std::string> clips;
  for (const Sound& s : audio->sounds) {
    audio->play(s.name);
    clips.push_back(s.Clip->name);
  }
  // The whole list is compared in table order, which also catches a name that plays twice or not
  // at all.
  EXPECT_EQ(ManagerPlays(), clips);
  // Sorting brings equal names together, which std::unique needs; it comes after the order check
  // because it destroys the play order.
  std::sort(clips.begin(), clips.end());
  EXPECT_EQ(std::unique(clips.begin(), clips.end()), clips.end()) << "no two names share a clip";
}

TEST_F(AudioManagerTest, SoundOffSilencesEveryPlayAndStop) {
  Scene(1);
  for (const Sound& s : audio->sounds) {
    audio->play(s.name);
    audio->stop(s.name);
  }
  // Looks at all records instead of ManagerPlays, so a recorded stop would fail here too.
  EXPECT_TRUE(tv::AudioBus::Get().RecentPlays().empty());
  Corvane::PrefsManager::SetSoundState(0);  // read before every play, not cached
  audio->play("DoorOpen");
  EXPECT_EQ(ManagerPlays(), std::vector<std::string>{"door"});
}

TEST_F(AudioManagerTest, TheWindowsTickForATapFollowsTheSoundSetting) {
  Scene(0);
  EXPECT_TRUE(tv::Raise(tv::TapSoundWanted{}).on);
  Corvane::PrefsManager::SetSoundState(1);
  EXPECT_FALSE(tv::Raise(tv::TapSoundWanted{}).on) << "sound off: no tick";
  Corvane::PrefsManager::SetSoundState(0);
  // The setting is back at 0 by now, so only the mute flag can turn the answer to false.
  audio->soundMute = true;
  EXPECT_FALSE(tv::Raise(tv::TapSoundWanted{}).on) << "the manager's own mute too";
  EXPECT_TRUE(tv::AudioBus::Get().RecentPlays().empty()) << "the question plays nothing itself";
}

TEST_F(AudioManagerTest, OneSharedSourceSoTheLastPlayOfAFrameIsHeard) {
  Scene(0);
  audio->play("DoorOpen");
  audio->play("CoinCollect");
  audio->play("NoSuchSound");  // no entry: nothing happens
  audio->play("coinCollect");  // names are case-sensitive
  auto* source = audio->gameObject()->GetComponent<tv::AudioSource>();
  ASSERT_NE(source, nullptr);
  // Both starts are on record, but one source holds one clip, so "coins" has replaced "door".
  EXPECT_EQ(source->clip->name, "coins");
  EXPECT_EQ(ManagerPlays(), (std::vector<std::string>{"door", "coins"}));
  engine->Step();
  EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioManagerTest, MuteFlagsSilenceTheirOwnTypeAndMusicIsNeverStopped) {
  Scene(0);
  Sound music;
  music.name = "Theme";
  music.audioType = AudioType::Music;
  music.Clip = tv::AudioClip::Create("theme", 5);
  // Sharing the manager's source lets ManagerPlays see the music entry as well.
  music.Source = audio->gameObject()->GetComponent<tv::AudioSource>();
  audio->sounds.push_back(music);

  audio->soundMute = true;
  audio->play("Upgrade");
  audio->play("Theme");
  EXPECT_EQ(ManagerPlays(), std::vector<std::string>{"theme"});
  audio->stop("Theme");
  EXPECT_EQ(tv::AudioBus::Get().RecentPlays().size(), 1u) << "no stop of a music entry";

  audio->soundMute = false;
  audio->musicMute = true;
  audio->play("Theme");
  audio->play("Upgrade");
  // The records run on from the first half: the second "theme" was muted, and "upgrade" was added.
  EXPECT_EQ(ManagerPlays(), (std::vector<std::string>{"theme", "upgrade"}));
}

}  // namespace

namespace {

// Combat's haptic pops reach the platform's haptics helper, only while vibration is on.
TEST_F(AudioManagerTest, HapticPopsFollowTheVibrationSetting) {
  Scene(0);
  // The pop count is a running total, so the test measures the change from here.
  const int before = tv::Haptics::popCount();
  CombatLinks::Vibrate();
  EXPECT_EQ(tv::Haptics::popCount(), before + 1);
  Corvane::PrefsManager::SetVibrateState(1);
  CombatLinks::Vibrate();
  EXPECT_EQ(tv::Haptics::popCount(), before + 1);
}

}  // namespace
