#pragma once
// Named sounds: game code plays a sound by its name through the one sound manager. Every play and
// stop first checks the stored sound setting ("SOUNDS" 0 = on), so switching sound off in the
// settings silences the whole game. All entries share the manager's one audio source, so a new
// sound cuts off the one playing.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/media/audio_source.h"

enum class AudioType : int { Music = 0, Sound = 1 };

struct Sound {
  std::string name;
  AudioType audioType = AudioType::Sound;
  std::shared_ptr<tv::AudioClip> Clip;
  tv::Ref<tv::AudioSource> Source;
  bool loop = false;
};

class Audio_Manager : public tv::Behaviour<Audio_Manager> {
 public:
  static tv::Ref<Audio_Manager> instance;

  std::vector<Sound> sounds;
  bool soundMute = false;
  bool musicMute = false;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void play(const std::string& soundName);
  void stop(const std::string& soundName);

  static void ResetStatics();

 private:
  Sound* Find(const std::string& soundName);
};
