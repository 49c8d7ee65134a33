#pragma once
// Sounds, headless. A clip is a name and a length; the desktop front-end synthesizes the sound for
// the name. An AudioSource plays one clip at a time (Play() on a playing source starts it over,
// cutting off what it was playing) plus overlapping one-shots; every play and stop goes to the
// AudioBus, which tests and probes read and the desktop mixer drains.
//
// Time is real time, as for sound on any engine: a time scale of 0 does not stop a sound, but
// AudioListener::SetPause(true) stops every source's clock until it is lifted. A clip of length L
// stops L seconds after Play() unless it loops; the source's clock starts in the frame after the
// one it was started in. Disabling the source or deactivating its object stops it; `playOnAwake`
// plays `clip` when the source is enabled (creation or activation). A muted source still plays
// (its clock runs and the bus records it, marked muted) but is silent.

#include <array>
#include <memory>
#include <string>

#include "platform/engine/game_object.h"

namespace tv {

struct AudioClip {
  std::string name;
  float length = 1.0f;  // seconds

  static std::shared_ptr<AudioClip> Create(std::string name, float length = 1.0f) {
    auto c = std::make_shared<AudioClip>();
    c->name = std::move(name);
    c->length = length;
    return c;
  }
};

class AudioListener {
 public:
  static void SetPause(bool paused);
  static bool pause();
  // Master volume, 0..1, applied by the mixer on top of each source's volume.
  static inline float volume = 1.0f;
  // Back to unpaused at full volume (tests).
  static void Reset();
};

class AudioSource : public Behaviour<AudioSource> {
 public:
  std::shared_ptr<AudioClip> clip;
  float volume = 1.0f;  // 0..1
  bool loop = false;
  bool playOnAwake = true;
  bool mute = false;

  AudioSource() = default;
  // A copy takes the settings; it starts silent.
  AudioSource(const AudioSource& o);

  void Play();
  void Stop();
  void PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale = 1.0f);
  // The clip or any one-shot is sounding.
  bool isPlaying() const;
  // Seconds into the clip (wraps when looping).
  float time() const { return time_; }

  // Advances the source's clock by dt real seconds (Update does this unless the listener is paused).
  void Advance(float dt);

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  struct OneShot {
    std::shared_ptr<AudioClip> clip;
    float remaining = 0;
    uint64_t startFrame = 0;
  };
  static constexpr size_t kMaxOneShots = 8;
  void Record(int kind, const AudioClip* c, float vol);
  void Step(float dt, bool skipStartedThisFrame);

  bool playing_ = false;
  float time_ = 0;
  uint64_t startFrame_ = 0;
  std::array<OneShot, kMaxOneShots> oneShots_{};
};

}  // namespace tv
