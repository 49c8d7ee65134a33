#pragma once
// A cannon beside the road: it tilts its barrel once at start and fires a bullet with an impulse of
// 50 along its forward direction every time the primary pointer goes down, menu taps included.

#include "platform/engine/game_object.h"

class CannonShot : public tv::Behaviour<CannonShot> {
 public:
  static constexpr float kImpulse = 50;
  // Bullets are gone this many seconds after they are fired, so a long run keeps no fallen ones.
  static constexpr float kBulletLifetime = 4;

  // The bullet template, carrying a rigid body.
  tv::Ref<tv::GameObject> bulletPrefab;
  // The muzzle; its parent is the barrel that tilts.
  tv::Ref<tv::GameObject> bulletSpawn;
  int shots = 0;

  void Start() override;
  void Update() override;
  void RemapRefs(const tv::CloneMap& map) override { map.Remap(bulletSpawn); }

  void Fire();
};
