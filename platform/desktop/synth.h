#pragma once
// Synthesized sound clips: every clip name the game's data gives its sounds ("clash", "coins",
// "cheer", ...) has its own short, recognisable clip (a clang for a clash, a coin chime, a crowd
// cheer, a tick for a tapped control, ...), made from oscillators, noise and envelopes when first played, so no audio files are
// needed. Unknown names get a soft generic blip (or a bang or a thud when the name hints at one).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace desktop {

struct SynthClip {
  std::string name;
  int sampleRate = 44100;
  std::vector<float> samples;  // mono, -1..1
  float seconds() const { return float(samples.size()) / float(sampleRate); }
};

// Levels. Every clip is made at one loudness, so no sound drowns another or goes unheard; the
// crowd's cheer (a long bed under the win) and the fireworks sit a little under it, a button's tick
// well under it. Peaks stay under the ceiling, so a clip never clips on its own.
inline constexpr float kTargetLoudnessDb = -16.0f;
inline constexpr float kPeakCeilingDb = -1.0f;
inline constexpr float kCheerLevelDb = -4.0f;
inline constexpr float kFireworksLevelDb = -2.0f;
inline constexpr float kTapLevelDb = -8.0f;

// How loud a clip is: its peak, and its loudness, the power of its loudest 100 ms after a 100 Hz
// high-pass (low rumble counts for less, as it does to the ear), both in dB of full scale.
struct ClipLevel {
  float peakDb = -120;
  float loudnessDb = -120;
};
ClipLevel MeasureClip(const SynthClip& clip);

// The clip for a clip name (made once per name and kept).
std::shared_ptr<const SynthClip> SynthesizeClip(std::string_view name, int sampleRate = 44100);
// The clip names with a recipe of their own (the rest share the fallbacks).
const std::vector<std::string>& KnownSoundNames();

}  // namespace desktop
