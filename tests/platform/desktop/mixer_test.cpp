/*
 * Checks the synthesized clips and the path from a game's AudioSource to mixed samples. Play and
 * Stop calls reach the mixer through the global AudioBus; Mixer::Update turns them into voices,
 * and Mix renders those voices into a buffer. A test must therefore call Update after a source
 * call before it looks at voices or sound. The listener's pause and volume are global too, so the
 * fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "platform/desktop/mixer.h"
#include "platform/desktop/synth.h"
#include "platform/engine/engine.h"
#include "platform/media/audio_bus.h"
#include "platform/media/audio_source.h"

namespace desktop {
namespace {

// Root mean square, the loudness measure of these tests: {0.3, -0.4} gives sqrt(0.25 / 2), about
// 0.35. Empty input returns 0 instead of dividing by zero.
float Rms(const std::vector<float>& s) {
  double sum = 0;
  for (float v : s) sum += double(v) * v;
  return s.empty() ? 0.0f : float(std::sqrt(sum / double(s.size())));
}

TEST(Synth, EveryKnownClipIsItsOwnAudibleShortSound) {
  const std::vector<std::string>& names = KnownSoundNames();
  ASSERT_GE(names.size(), 11u);
  // Holds whole sample vectors, so two names with identical sound collapse into one entry and the
  // size check below fails.
  std::set<std::vector<float>> distinct;
  for (const auto& n : names) {
    auto clip = SynthesizeClip(n);
    ASSERT_TRUE(clip);
    EXPECT_GT(Rms(clip->samples), 0.02f) << n << " is audible";
    EXPECT_LE(clip->seconds(), 2.0f) << n << " is short";
    float peak = 0;
    for (float v : clip->samples) peak = std::max(peak, std::abs(v));
    EXPECT_LE(peak, 1.0f) << n << " does not clip";
    distinct.insert(clip->samples);
  }
  EXPECT_EQ(distinct.size(), names.size()) << "no two sounds share a clip";
  // Unknown names still sound, with a shared fallback; the same name gives the same clip object.
  EXPECT_GT(Rms(SynthesizeClip("SomethingNew")->samples), 0.02f);
  EXPECT_EQ(SynthesizeClip("coins"), SynthesizeClip("coins"));
}

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tv::AudioListener::Reset();
    tv::AudioBus::Get().Clear();
    // Plays left on the shared bus by an earlier test are drained into a throwaway list, or this
    // test's mixer could start voices for them.
    std::vector<tv::PlayRecord> drop;
    tv::AudioBus::Get().DrainPlays(drop);
    go = tv::GameObject::Create("Sound");
    src = go->AddComponent<tv::AudioSource>();
    src->playOnAwake = false;
    engine.Step();
  }
  void TearDown() override { tv::AudioListener::Reset(); }
  float MixRms(int frames = 2048) {
    // Two floats per frame, so the default 2048 frames need 4096 values.
    std::vector<float> out(size_t(frames) * 2);
    mixer.Mix(out.data(), frames);
    return Rms(out);
  }

  tv::Engine engine;
  Mixer mixer{false};
  tv::GameObject* go = nullptr;
  tv::AudioSource* src = nullptr;
};

TEST_F(MixerTest, PlaysWhatTheBusRecordsAndHonoursPauseAndVolume) {
  src->clip = tv::AudioClip::Create("coins", 0.3f);
  src->Play();
  mixer.Update();
  ASSERT_EQ(mixer.VoiceNames(), std::vector<std::string>{"coins"});

  // No Update between these steps: pause and volume act at the next Mix, and neither removes the
  // voice, which is heard again afterwards.
  tv::AudioListener::SetPause(true);
  EXPECT_EQ(MixRms(), 0.0f) << "paused: silence";
  tv::AudioListener::SetPause(false);
  EXPECT_GT(MixRms(), 0.01f) << "unpaused: the voice resumes";

  tv::AudioListener::volume = 0;
  EXPECT_EQ(MixRms(), 0.0f) << "volume off: silence";
  tv::AudioListener::volume = 1;
  EXPECT_GT(MixRms(), 0.0f);
}

TEST_F(MixerTest, APlayOnTheSameSourceCutsOffTheLastOneAndStopEndsIt) {
  src->clip = tv::AudioClip::Create("door", 0.3f);
  src->Play();
  src->clip = tv::AudioClip::Create("clash", 0.2f);
  src->Play();
  // Both plays are still waiting when this single Update runs, so the replacement has to work
  // within one batch as well.
  mixer.Update();
  EXPECT_EQ(mixer.VoiceNames(), std::vector<std::string>{"clash"}) << "one named sound at a time";

  src->PlayOneShot(tv::AudioClip::Create("pop", 0.2f));
  mixer.Update();
  EXPECT_EQ(mixer.voiceCount(), 2u) << "a one-shot overlaps";

  src->Stop();
  mixer.Update();
  EXPECT_EQ(mixer.voiceCount(), 0u);
  EXPECT_EQ(MixRms(), 0.0f);
}

TEST_F(MixerTest, VoicesEndWithTheirClipAndMutedSourcesStaySilent) {
  src->mute = true;
  src->clip = tv::AudioClip::Create("upgrade", 0.4f);
  src->Play();
  mixer.Update();
  EXPECT_EQ(mixer.voiceCount(), 0u) << "muted plays are recorded but silent";

  src->mute = false;
  src->Play();
  mixer.Update();
  ASSERT_EQ(mixer.voiceCount(), 1u);
  const int total = int(SynthesizeClip("upgrade")->samples.size());
  // 64 frames more than the clip has samples, so that this one Mix runs past its end and the voice
  // is released.
  std::vector<float> out(size_t(total + 64) * 2);
  mixer.Mix(out.data(), total + 64);
  EXPECT_EQ(mixer.voiceCount(), 0u) << "a finished clip frees its voice";
}

}  // namespace
}  // namespace desktop
