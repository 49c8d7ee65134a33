#pragma once
// Synthesized sound clips: every clip name the game's data gives its sounds ("clash", "coins",
// "cheer", ...) has its own short, recognisable clip (a clang for a clash, a coin chime, a crowd
// cheer, ...), made from oscillators, noise and envelopes when first played, so no audio files are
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

// The clip for a clip name (made once per name and kept).
std::shared_ptr<const SynthClip> SynthesizeClip(std::string_view name, int sampleRate = 44100);
// The clip names with a recipe of their own (the rest share the fallbacks).
const std::vector<std::string>& KnownSoundNames();

}  // namespace desktop
