#pragma once
// What the combat components ask of the parts of the game around them that they do not own: the
// sound manager (through the hub), the stored sound and vibration settings, the platform's haptics
// helper and the splash template of a group wipe-out (set by the combat set-up; empty: no splash).
// ResetStatics() empties it.

#include <functional>

namespace tv {
class GameObject;
}

struct CombatLinks {
  static inline std::function<tv::GameObject*()> splashTemplate;

  // Through the hub's PlaySound (one sound manager for the whole game).
  static void PlaySound(const char* name);
  // The stored sound setting is 0 (sound on).
  static bool SoundOn();
  // A short haptic pop when vibration is allowed.
  static void Vibrate();
  // The rocket-blast sound of the fireworks' timed sound players: the one on `fireworks` and the one
  // on its first child.
  static void PlayRocketBlasts(tv::GameObject* fireworks);
  // The boss-fight sound of a boss's timed sound player.
  static void SoundBossFight(tv::GameObject* boss);
  static tv::GameObject* SplashTemplate() { return splashTemplate ? splashTemplate() : nullptr; }

  static void ResetStatics();
};
