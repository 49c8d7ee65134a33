#pragma once
// A timed sound player on an effect object (the finish fireworks, the boss): plays a clip from the
// object's own audio source, at once or after a wait, and optionally again and again on a timer in
// game time. A player that does not loop removes itself after its first play. Its callers check
// the stored sound setting before they start it; the player itself does not.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/routine.h"
#include "platform/media/audio_source.h"

// The editor values of one player as the game's data gives them (assets/game.json, "soundPlayers").
struct SoundPlayerSpec {
  std::string clip;                // sound01
  std::vector<std::string> clips;  // sound0list
  float length = 1;                // seconds of each clip
  bool playOnAwake = false;
  bool loopCheck = false;
  float waitTime = 1;
  float loopWaitTime = 0;
};

class SoundPlayTime : public tv::Behaviour<SoundPlayTime> {
 public:
  // The last one created.
  static tv::Ref<SoundPlayTime> instance;

  // Editor values.
  bool playOnAwake = false;  // play at once when started (else wait for the timer)
  bool loopCheck = false;    // keep repeating; otherwise remove this component after the first play
  float loopWaitTime = 0;    // seconds between repeats
  std::shared_ptr<tv::AudioClip> sound01;
  std::vector<std::shared_ptr<tv::AudioClip>> sound0list;  // alternatives, one chosen at start

  // Run time.
  float timer = 0;     // seconds since the repeat routine started
  float waitTime = 1;  // seconds before the first timed play may happen
  float loopTime = 0;  // countdown to the next repeat
  bool flag = false;   // blocks timed plays while set; nothing sets it
  tv::Ref<tv::AudioSource> audioSource;
  float random = 0;
  int parsefloat = 0;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Starts the player with sound01 (fireworks at the finish, the fortress game over).
  void PlayRocketBlasts();
  // Starts the player with the clip of sound0list chosen at start (each boss punch).
  void SoundBossFight();

  // Puts an audio source (silent until asked) and a player with these values on `go`.
  static SoundPlayTime* AddTo(tv::GameObject* go, const SoundPlayerSpec& spec);

  static void ResetStatics();

 private:
  void Begin(const std::shared_ptr<tv::AudioClip>& first);
  tv::Routine Repeat();
};
