#pragma once
// Synthesized sound clips: every sound name the game plays gets its own short, recognisable clip
// (a clang for a clash, a coin chime, a crowd cheer, ...), made from oscillators, noise and
// envelopes at start-up, so no audio files are needed. Unknown names get a soft generic blip.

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

// The clip for a sound name (made once per name and kept).
std::shared_ptr<const SynthClip> SynthesizeClip(std::string_view name, int sampleRate = 44100);
// The names with a clip of their own (the rest share the generic blip).
const std::vector<std::string>& KnownSoundNames();

}  // namespace desktop
