// Audio sources on real time: length, loop, stop, one-shots, the listener's pause; the bus record.

#include "platform/media/audio_source.h"

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "platform/media/audio_bus.h"

using namespace tv;

namespace {

// Steps an engine frame by frame and checks how long a source keeps sounding and what each play or
// stop leaves on the bus. Every test gets one source with a 0.5 s clip, and the engine is declared
// first so that it exists before the object is created. Bus and listener are reached through
// static calls and outlive a test, so SetUp resets both and TearDown lifts a pause that a test may
// have left on.
struct Audio : ::testing::Test {
  Engine engine;
  GameObject* go = GameObject::Create("sounds");
  AudioSource* src = nullptr;
  std::shared_ptr<AudioClip> door = AudioClip::Create("DoorOpen", 0.5f);
  void SetUp() override {
    AudioBus::Get().Clear();
    AudioListener::Reset();
    src = go->AddComponent<AudioSource>();
    src->playOnAwake = false;
    src->clip = door;
  }
  void TearDown() override { AudioListener::Reset(); }
};

TEST_F(Audio, AClipStopsAfterItsLengthUnlessItLoops) {
  src->Play();
  // At 60 frames a second the 0.5 s clip lasts 30 frames, so 29 and then 31 stay a frame clear of
  // the boundary.
  engine.StepFrames(29);
  EXPECT_TRUE(src->isPlaying());
  engine.StepFrames(2);
  EXPECT_FALSE(src->isPlaying());

  src->loop = true;
  src->Play();
  // 90 frames are three lengths of the clip, so time() has to wrap to stay below 0.5.
  engine.StepFrames(90);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_LT(src->time(), 0.5f);
  src->Stop();
  EXPECT_FALSE(src->isPlaying());
  EXPECT_EQ(AudioBus::Get().RecentPlays().back().kind, PlayRecord::Kind::Stop);
}

TEST_F(Audio, ListenerPauseStopsTheClockButTimeScaleDoesNot) {
  src->Play();
  Time::SetTimeScale(0);
  // 40 frames are about 0.67 s, enough to finish the clip even though scaled time stands still.
  engine.StepFrames(40);
  Time::SetTimeScale(1);
  EXPECT_FALSE(src->isPlaying()) << "sound runs on real time";

  src->Play();
  AudioListener::SetPause(true);
  // Four clip lengths pass without counting. The 31 frames after the pause then play the clip from
  // its start to its end.
  engine.StepFrames(120);
  EXPECT_TRUE(src->isPlaying());
  AudioListener::SetPause(false);
  engine.StepFrames(31);
  EXPECT_FALSE(src->isPlaying());
}

TEST_F(Audio, OneShotsOverlapTheClip) {
  auto coin = AudioClip::Create("CoinCollect", 1.0f);
  src->Play();
  src->PlayOneShot(coin, 0.5f);
  engine.StepFrames(40);  // the clip ended, the one-shot sounds on
  EXPECT_TRUE(src->isPlaying());
  // 65 frames in all, past the 60 that the 1 s one-shot needs.
  engine.StepFrames(25);
  EXPECT_FALSE(src->isPlaying());
  const PlayRecord last = AudioBus::Get().LastPlay();
  EXPECT_EQ(last.kind, PlayRecord::Kind::OneShot);
  EXPECT_FLOAT_EQ(last.volume, 0.5f);
  EXPECT_EQ(src->clip, door) << "a one-shot leaves the clip alone";
}

TEST_F(Audio, TheBusRecordsEveryPlayInOrder) {
  auto dead = AudioClip::Create("RunnerDead", 0.3f);
  engine.Step();
  src->Play();
  // The first record must keep the name the clip had when Play was called, whatever the source
  // holds later.
  src->clip = dead;
  // A muted play is still recorded, only flagged.
  src->mute = true;
  src->Play();  // same frame, same source: the second replaces the first
  AudioBus& bus = AudioBus::Get();
  auto recent = bus.RecentPlays();
  ASSERT_EQ(recent.size(), 2u);
  EXPECT_EQ(recent[0].clip, "DoorOpen");
  EXPECT_EQ(recent[1].clip, "RunnerDead");
  EXPECT_EQ(recent[0].frame, recent[1].frame);
  EXPECT_EQ(recent[1].frame, Time::frameCount());
  EXPECT_EQ(recent[1].source, src->handle());
  EXPECT_EQ(recent[1].sourceName, "sounds");
  EXPECT_TRUE(recent[1].muted);
  EXPECT_EQ(bus.PlayCount("RunnerDead"), 1);

  std::vector<PlayRecord> drained;
  bus.DrainPlays(drained);
  EXPECT_EQ(drained.size(), 2u);
  // Emptied by hand, so what the second drain delivers is judged alone.
  drained.clear();
  bus.DrainPlays(drained);
  EXPECT_TRUE(drained.empty()) << "each record is drained once";
  EXPECT_EQ(bus.RecentPlays().size(), 2u) << "draining leaves the record for probes";
}

TEST_F(Audio, RecentPlaysKeepsTheNewestInOrder) {
  AudioBus& bus = AudioBus::Get();
  // Ten records too many push out "0" to "9", which makes "10" the oldest one left.
  const size_t n = AudioBus::kRecentCapacity + 10;
  for (size_t i = 0; i < n; ++i) {
    PlayRecord r;
    r.clip = std::to_string(i);
    bus.Record(r);
  }
  auto recent = bus.RecentPlays();
  ASSERT_EQ(recent.size(), AudioBus::kRecentCapacity);
  EXPECT_EQ(recent.front().clip, "10");
  EXPECT_EQ(recent.back().clip, std::to_string(n - 1));
}

TEST_F(Audio, PlayOnAwakeAndDeactivation) {
  GameObject* tpl = GameObject::CreateTemplate("fireworks");
  auto* t = tpl->AddComponent<AudioSource>();
  t->clip = AudioClip::Create("CheeringCrowd", 2.0f);
  t->loop = true;
  // The copy starts inside Instantiate, before any frame is stepped, and the count of 1 shows that
  // the template added no play of its own.
  GameObject* copy = Instantiate(tpl);
  auto* s = copy->GetComponent<AudioSource>();
  EXPECT_TRUE(s->isPlaying());
  EXPECT_FALSE(t->isPlaying());
  EXPECT_EQ(AudioBus::Get().PlayCount("CheeringCrowd"), 1);
  copy->SetActive(false);
  EXPECT_FALSE(s->isPlaying());
}

}  // namespace
