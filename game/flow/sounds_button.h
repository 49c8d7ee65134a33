#pragma once
// The settings screen's sound and vibration toggles. The two switches are process-wide: they keep
// their values across scene reloads and are read back from the store whenever a toggle component
// is created. Flipping one stores both (without flushing).

#include <string>

#include "platform/engine/game_object.h"

namespace tv {
class Image;
}

namespace Corvane {

class SoundsButton : public tv::Behaviour<SoundsButton> {
 public:
  static bool stateSound;
  static bool stateVibrate;

  // Children carrying audio sources switched with the sound setting; may be none.
  tv::Ref<tv::Transform> soundsParent;
  tv::Ref<tv::Image> image, imageVib;
  std::string soundOnSprite = "sound_on", soundOffSprite = "sound_off";
  std::string vibrateOnSprite = "vibrate_on", vibrateOffSprite = "vibrate_off";

  void Awake() override;

  void SwitchSoundState();
  void SwitchVibrateState();
  void TurnSoundOn();
  void TurnSoundOff();
  void TurnVibrateOn();
  void TurnVibrateOff();
  void SaveState();
  void SetSounds(int volume);
  bool IsSoundOn() const { return stateSound; }

  static void ResetStatics();
};

}  // namespace Corvane
