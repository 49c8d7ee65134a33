/*
 * Measures when a timed sound player starts its clip, by turning the audio bus's play records into
 * frame offsets. Player attaches the component to an effect object and steps one frame so that its
 * start has run; the test then triggers it, notes the current frame and advances the engine.
 * Looping players must stay and repeat in game time, while the others must play once and remove
 * themselves.
 */
#include <gtest/gtest.h>

#include "game/audio/sound_play_time.h"
#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "platform/media/audio_bus.h"

namespace {

// A player on an effect object, measured in frames of game time (1/60 s each).
class SoundPlayTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tv::AudioBus::Get().Clear();
    go = tv::GameObject::Create("Fireworks");
  }
  // Runs while the engine member is still alive, since the fixture's members are destroyed only
  // after TearDown.
  void TearDown() override { SoundPlayTime::ResetStatics(); }
  SoundPlayTime* Player(bool playOnAwake, bool loopCheck, float waitTime, float loopWaitTime) {
    SoundPlayerSpec spec;
    spec.clip = "fireworks";
    spec.length = 0.2f;
    spec.playOnAwake = playOnAwake;
    spec.loopCheck = loopCheck;
    spec.waitTime = waitTime;
    spec.loopWaitTime = loopWaitTime;
    player = SoundPlayTime::AddTo(go, spec);
    engine.Step();  // its first-frame start
    return player.get();
  }
  // Frames (from the one the player was started in) in which the clip started.
  std::vector<int> PlayFrames(uint64_t startFrame) {
    std::vector<int> out;
    for (const tv::PlayRecord& r : tv::AudioBus::Get().RecentPlays())
      if (r.kind == tv::PlayRecord::Kind::Play) out.push_back(int(r.frame - startFrame));
    return out;
  }

  tv::Engine engine;
  tv::GameObject* go = nullptr;
  // Turns false once the component is removed, which is how the tests see a player delete itself.
  // Declared after the engine, so it is released first.
  tv::Ref<SoundPlayTime> player;
};

TEST_F(SoundPlayTimeTest, WaitsOneSecondThenRepeatsEveryHalfSecondOfGameTime) {
  Player(false, true, 1.0f, 0.5f)->PlayRocketBlasts();
  const uint64_t start = tv::Time::frameCount();
  // 2.1 s is 126 frames: plays fall near frames 60, 90 and 120, and the next would come only at
  // 150.
  engine.StepSeconds(2.1f);
  const std::vector<int> frames = PlayFrames(start);
  ASSERT_EQ(frames.size(), 3u);  // at about 1 s, 1.5 s and 2 s
  EXPECT_NEAR(frames[0], 60, 1);
  EXPECT_NEAR(frames[1] - frames[0], 30, 1);
  EXPECT_NEAR(frames[2] - frames[1], 30, 1);
  EXPECT_TRUE(player) << "a looping player stays";

  // Game time, not real time: a paused game holds the repeats.
  tv::Time::SetTimeScale(0);
  // Two running seconds would have added four plays, at 2.5, 3, 3.5 and 4 s.
  engine.StepSeconds(2);
  EXPECT_EQ(PlayFrames(start).size(), 3u);
  // The time scale is static, so it is put back for whatever runs next.
  tv::Time::SetTimeScale(1);
}

TEST_F(SoundPlayTimeTest, PlayOnAwakeWithoutLoopPlaysOnceAndRemovesItself) {
  Player(true, false, 1.0f, 0.5f)->PlayRocketBlasts();
  const uint64_t start = tv::Time::frameCount();
  // Checked before any step: the call itself must start the clip, without the 1 s wait it was
  // given.
  EXPECT_EQ(PlayFrames(start), std::vector<int>{0}) << "at once";
  engine.Step();
  EXPECT_FALSE(player);
  engine.StepSeconds(2);
  EXPECT_EQ(PlayFrames(start).size(), 1u);
}

TEST_F(SoundPlayTimeTest, ATimedPlayerWithoutLoopPlaysOnceAfterItsWait) {
  Player(false, false, 0.5f, 0)->PlayRocketBlasts();
  const uint64_t start = tv::Time::frameCount();
  engine.StepSeconds(1.5f);
  const std::vector<int> frames = PlayFrames(start);
  ASSERT_EQ(frames.size(), 1u);
  // Half a second at 60 frames a second, give or take the frame in which the wait runs out.
  EXPECT_NEAR(frames[0], 30, 1);
  EXPECT_FALSE(player);
}

TEST_F(SoundPlayTimeTest, BossFightPlaysTheClipDrawnAtStartEveryTime) {
  SoundPlayerSpec spec;
  spec.clips = {"punch_a", "punch_b", "punch_c"};
  spec.length = 0.2f;
  spec.playOnAwake = true;
  spec.loopCheck = true;
  spec.waitTime = 0.2f;
  spec.loopWaitTime = 0.25f;
  // Built by hand because Player fills in a single clip, and this case needs a list to draw from.
  player = SoundPlayTime::AddTo(go, spec);
  engine.Step();
  // The drawn index must fit the three clips, 0 to 2, as it is used below to look up the expected
  // name.
  ASSERT_GE(player->parsefloat, 0);
  ASSERT_LT(player->parsefloat, 3);
  EXPECT_FLOAT_EQ(player->random, float(player->parsefloat));
  player->SoundBossFight();
  engine.StepSeconds(1);
  const std::string chosen = spec.clips[size_t(player->parsefloat)];
  int plays = 0;
  for (const tv::PlayRecord& r : tv::AudioBus::Get().RecentPlays())
    if (r.kind == tv::PlayRecord::Kind::Play) {
      EXPECT_EQ(r.clip, chosen);
      ++plays;
    }
  // Plays at 0, 0.25, 0.5 and 0.75 s are certain; the one at 1 s sits on the edge of the stepped
  // time, hence "at least".
  EXPECT_GE(plays, 4);  // at once, then every quarter second from 0.25 s
}

}  // namespace
