#pragma once
// A small software mixer on an SDL2 audio device. Each frame, Update() drains the media layer's
// AudioBus: a Play replaces the voice of its source, a OneShot adds a voice, a Stop ends the
// source's voices; muted plays stay silent. Mix() sums the voices (each at its record's volume times
// the listener's master volume) and is silent while the listener is paused (voices hold their
// place). The sum goes through a soft limiter: below -2 dBFS it passes unchanged, above it bends
// smoothly towards full scale, so several loud sounds at once (the win, the cheer, the fireworks and
// the coins) never clip flat. Without an audio device (CI, a machine with no sound) everything still runs, silently.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/desktop/synth.h"
#include "platform/engine/object.h"

namespace desktop {

class Mixer {
 public:
  static constexpr int kSampleRate = 44100;
  static constexpr size_t kMaxVoices = 32;

  // openDevice false: no SDL audio at all (tests drive Mix by hand).
  explicit Mixer(bool openDevice = true);
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // Applies the bus's new records (main thread, once a frame).
  void Update();
  // Starts a voice of its own for a clip of the window's (a control's tap), outside the game's
  // sources; Update leaves it alone. Silent while the listener is paused, like every voice.
  void PlayInterface(std::string_view clip, float volume = 1);
  // Fills `frames` stereo frames (interleaved L R) into `out`. The device callback calls this.
  void Mix(float* out, int frames);

  bool hasDevice() const { return device_ != 0; }
  size_t voiceCount() const;
  // Names of the sounding voices, oldest first (tests).
  std::vector<std::string> VoiceNames() const;

 private:
  struct Voice {
    std::shared_ptr<const SynthClip> clip;
    size_t position = 0;
    float volume = 1;
    bool loop = false;
    tv::Handle source;
  };
  // The limiter's curve for one sample.
  static float Limit(float x);
  static void Callback(void* self, uint8_t* stream, int bytes);

  mutable std::mutex mu_;
  std::vector<Voice> voices_;
  uint32_t device_ = 0;
};

}  // namespace desktop
