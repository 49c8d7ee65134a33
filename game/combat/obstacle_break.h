#pragma once
// Marks a deadly obstacle on the road as a target of the rocket booster: listed in the rocket
// targets while it is enabled and unbroken; a rocket that reaches it is consumed and the obstacle
// disarmed (its colliders off, its motion stopped, its breaking effect shown).

#include "platform/engine/game_object.h"
#include "platform/physics/physics.h"

class LevelAnimations;

class ObstacleBreak : public tv::Behaviour<ObstacleBreak> {
 public:
  // The breaking effect, inactive until a rocket hits.
  tv::Ref<tv::GameObject> obstaclEffect;
  // Looked up when enabled.
  tv::Ref<LevelAnimations> levelAnimations;
  tv::Ref<tv::BoxCollider> boxCollider;
  tv::Ref<tv::CapsuleCollider> capsuleCollider;
  tv::Ref<tv::SphereCollider> sphereCollider;

  bool broken = false;

  void OnEnable() override;
  void OnTriggerEnter(tv::Collider& other) override;
  void RemapRefs(const tv::CloneMap& map) override;
};
