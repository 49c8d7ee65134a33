/*
 * Loads both toggles from the store on Awake, applies them to the icons and the audio sources, and
 * stores them again after a flip. The static flags are the working copy: the Turn methods change
 * only flag, icon and volume, while the Switch methods also go on to SaveState. A caller using a
 * Turn method directly therefore leaves the stored setting as it was.
 */
#include "game/flow/sounds_button.h"

#include "game/flow/prefs_manager.h"
#include "game/flow/static_state.h"
#include "platform/media/audio_source.h"
#include "platform/ui/graphic.h"

namespace Corvane {

bool SoundsButton::stateSound = false;
bool SoundsButton::stateVibrate = false;

void SoundsButton::ResetStatics() {
  stateSound = false;
  stateVibrate = false;
}
namespace {
const bool kStatics = game::RegisterStaticReset("SoundsButton", &SoundsButton::ResetStatics);
}

void SoundsButton::Awake() {
  stateSound = PrefsManager::GetSoundState() == 0;
  stateVibrate = PrefsManager::GetVibrateState() == 0;
  if (stateSound)
    TurnSoundOn();
  else
    TurnSoundOff();
  if (stateVibrate)
    TurnVibrateOn();
  else
    TurnVibrateOff();
}

void SoundsButton::TurnSoundOn() {
  SetSounds(1);
  stateSound = true;
  if (tv::Image* i = image.get()) i->sprite = soundOnSprite;
}

void SoundsButton::TurnSoundOff() {
  SetSounds(0);
  stateSound = false;
  if (tv::Image* i = image.get()) i->sprite = soundOffSprite;
}

void SoundsButton::TurnVibrateOn() {
  stateVibrate = true;
  if (tv::Image* i = imageVib.get()) i->sprite = vibrateOnSprite;
}

void SoundsButton::TurnVibrateOff() {
  stateVibrate = false;
  if (tv::Image* i = imageVib.get()) i->sprite = vibrateOffSprite;
}

void SoundsButton::SwitchSoundState() {
  if (stateSound)
    TurnSoundOff();
  else
    TurnSoundOn();
  SaveState();
}

void SoundsButton::SwitchVibrateState() {
  if (stateVibrate)
    TurnVibrateOff();
  else
    TurnVibrateOn();
  SaveState();
}

void SoundsButton::SaveState() {
  // Inverted on purpose: true is stored as 0, which Awake's == 0 test turns back into true.
  PrefsManager::SetSoundState(stateSound ? 0 : 1);
  PrefsManager::SetVibrateState(stateVibrate ? 0 : 1);
}

void SoundsButton::SetSounds(int volume) {
  tv::Transform* parent = soundsParent.get();
  if (!parent) return;
  // Only the volume changes, so switching the sound off mutes a source without stopping it.
  for (tv::Transform* child : parent->children())
    if (auto* src = child->gameObject()->GetComponent<tv::AudioSource>()) src->volume = float(volume);
}

}  // namespace Corvane
