// The window's sounds are balanced: measured here on their own terms (the plain power of each
// clip's loudest 100 ms and its peak), every sound of the game sits within a few dB of the others,
// the quieter beds sit where they are meant to, no clip clips, several at once never clip flat, and
// a tapped control ticks unless the game's sounds are off.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/desktop/mixer.h"
#include "platform/desktop/synth.h"
#include "platform/engine/event_hub.h"
#include "platform/media/audio_bus.h"
#include "platform/media/audio_source.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "tests/platform/desktop/desktop_fixture.h"

namespace desktop {
namespace {

struct Level {
  float loudDb, peakDb;
};

// Power of the loudest 100 ms (no weighting) and the peak, in dB of full scale.
Level Measure(const std::vector<float>& s, int rate) {
  const size_t win = std::min(s.size(), size_t(rate / 10));
  double best = 0;
  for (size_t start = 0; start + win <= s.size(); start += size_t(rate / 200)) {
    double sum = 0;
    for (size_t i = start; i < start + win; ++i) sum += double(s[i]) * s[i];
    best = std::max(best, sum / double(win));
  }
  float peak = 0;
  for (float v : s) peak = std::max(peak, std::abs(v));
  return {float(10 * std::log10(std::max(best, 1e-12))), float(20 * std::log10(std::max(peak, 1e-6f)))};
}

TEST(SoundLevels, EverySoundSitsWithinAFewDbOfTheOthersAndNoneClips) {
  // The sounds that tell the player what happened, at the common level; the beds and the tick are
  // meant to sit under them.
  const std::vector<std::string> main = {"clash", "pop",    "door",    "win",     "lose",    "shield",
                                         "rocket", "arrows", "upgrade", "coins",   "punch_a", "punch_b",
                                         "punch_c"};
  std::map<std::string, Level> levels;
  for (const std::string& n : KnownSoundNames()) {
    auto clip = SynthesizeClip(n);
    levels[n] = Measure(clip->samples, clip->sampleRate);
    EXPECT_LE(levels[n].peakDb, -0.9f) << n << " stays under the peak ceiling";
  }
  float lo = 0, hi = -200;
  for (const std::string& n : main) {
    ASSERT_TRUE(levels.count(n)) << n << " has a recipe";
    lo = std::min(lo, levels[n].loudDb);
    hi = std::max(hi, levels[n].loudDb);
  }
  EXPECT_LT(hi - lo, 4.0f) << "the loudest and quietest of the main sounds are " << hi - lo << " dB apart";
  for (const std::string& n : main) EXPECT_GT(levels[n].loudDb, -24.0f) << n << " is clearly heard";
  // The tick is well under every main sound, the cheer under the win it plays beside.
  for (const std::string& n : main) EXPECT_LT(levels["tap"].loudDb, levels[n].loudDb - 3) << n;
  EXPECT_LT(levels["cheer"].loudDb, levels["win"].loudDb - 1);
  EXPECT_LT(levels["fireworks"].loudDb, hi);

  std::string table;
  for (const auto& [n, l] : levels)
    table += n + " " + std::to_string(int(std::lround(l.loudDb))) + "/" + std::to_string(int(std::lround(l.peakDb))) + " ";
  RecordProperty("levels_loud_over_peak_db", table);
}

TEST(SoundLevels, TheLevelCompleteChordOfSoundsDoesNotClipFlat) {
  tv::AudioListener::Reset();
  Mixer mixer(false);
  for (const char* n : {"win", "cheer", "fireworks", "coins", "upgrade"}) mixer.PlayInterface(n);
  std::vector<float> out(size_t(44100) * 2);
  mixer.Mix(out.data(), 44100);
  float peak = 0;
  int pinned = 0;
  for (float v : out) {
    peak = std::max(peak, std::abs(v));
    pinned += std::abs(v) >= 0.999f;
  }
  EXPECT_GT(peak, 0.5f) << "loud";
  EXPECT_LT(pinned, 4) << "samples held at full scale";
}

// Answers the window's question with the game's sound setting, as the sound manager does.
class SoundSetting : public tv::Behaviour<SoundSetting> {
 public:
  bool on = true;
  void Awake() override {
    tv::EventHub::Get().On<tv::TapSoundWanted>(this, [this](tv::TapSoundWanted& e) { e.on = e.on && on; });
  }
};

class TapTick : public test::WindowTest {};

TEST_F(TapTick, AControlThatTakesATapTicksUnlessTheSoundsAreOff) {
  LoadDemo({});
  auto* button = tv::CreateUIObject("Tapped")->AddComponent<tv::Button>();
  auto ticks = [&] {
    auto names = frontend->mixer().VoiceNames();
    return int(std::count(names.begin(), names.end(), "tap"));
  };
  Frames(2);
  EXPECT_EQ(ticks(), 0) << "no tap, no tick";
  ASSERT_TRUE(button->Press());
  Frames(1);
  EXPECT_EQ(ticks(), 1);
  EXPECT_EQ(tv::AudioBus::Get().PlayCount("tap"), 0) << "the window's own voice, not one of the game's sounds";

  auto* setting = tv::GameObject::Create("Setting")->AddComponent<SoundSetting>();
  setting->on = false;
  Frames(1);
  const int before = ticks();
  ASSERT_TRUE(button->Press());
  Frames(1);
  EXPECT_EQ(ticks(), before) << "sounds off: silent";
  button->interactable = false;
  setting->on = true;
  EXPECT_FALSE(button->Press());
  Frames(1);
  EXPECT_EQ(ticks(), before) << "a tap not taken does not tick";
}

}  // namespace
}  // namespace desktop
