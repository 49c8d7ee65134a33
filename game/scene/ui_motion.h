#pragma once
// Small motions of the gameplay scene's screens, in real time (they also run while the game clock
// stands, as it does on the result screens):
//   - ScreenFade: each time its object is shown, it fades in through the object's canvas group and,
//     with popFrom below 1, grows from that scale to its own with a little overshoot;
//   - Pulse: a main action breathing gently, so the eye finds it;
//   - Curtain: a full-screen cover that lifts once the scene is there, so a reload (next level,
//     retry) comes in from dark instead of cutting.
// They only move pictures: no game state reads or writes them.

#include "platform/engine/game_object.h"
#include "platform/engine/math.h"

namespace scene {

class ScreenFade : public tv::Behaviour<ScreenFade> {
 public:
  float seconds = 0.2f;
  float popFrom = 1;  // start scale; 1: fade only
  bool fade = true;

  void Awake() override;
  void OnEnable() override;
  void LateUpdate() override;
  // How far the current showing has come, 0..1 (1 once settled).
  float progress() const { return seconds > 0 ? std::min(1.0f, age_ / seconds) : 1.0f; }

 private:
  void Apply();
  float age_ = 0;
  tv::Vec3 restScale_{1};
};

class Pulse : public tv::Behaviour<Pulse> {
 public:
  float amount = 0.05f;  // scale swing either side of the rest scale
  float period = 1.1f;   // seconds per breath

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  float age_ = 0;
  tv::Vec3 restScale_{1};
  bool resting_ = true;
};

class Curtain : public tv::Behaviour<Curtain> {
 public:
  float seconds = 0.35f;

  void LateUpdate() override;

 private:
  float age_ = 0;
};

}  // namespace scene
