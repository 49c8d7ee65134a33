#pragma once
// One enemy of a group. Every frame without a target it looks for runners within its detection
// radius and picks the first one no other enemy has picked; then it charges: every frame it runs at
// its runner, slows the squad to 6 once within 1.5 units and, 0.15 s later, dies together with it
// (with the shield on it just vanishes and the runner lives). A contact with anything but a rocket
// wipes out its whole group with a splash of particles.

#include <array>

#include "platform/engine/game_object.h"
#include "platform/physics/physics.h"

class Runner;
namespace tv {
class Animator;
}

class Enemy : public tv::Behaviour<Enemy> {
 public:
  tv::LayerMask runnersLayer;
  float detectionDistance = 10;
  float moveSpeed = 10;
  tv::Ref<tv::Animator> animator;
  tv::Ref<Runner> targetRunner;
  std::array<tv::Ref<tv::Collider>, 200> collideRunnerObjs{};
  int noofcollide1 = 0;

  // The wipe-out splash has played since it was last re-armed (the runners' enemy scan re-arms it).
  static bool& isSplashParticlesPlayed;  // SquadShared::splashParticlesPlayed, re-armed by the runners
  // Distance at which a charging enemy reaches its runner, and the wait before the clash.
  static constexpr float kClashDistance = 1.5f;
  static constexpr float kClashDelay = 0.15f;
  static constexpr float kChargeSquadSpeed = 6;

  void RemapRefs(const tv::CloneMap& map) override;
  void Start() override;
  void OnDestroy() override;
  void OnTriggerEnter(tv::Collider& other) override;

  void TargetSearch();

  static void ResetStatics();

 private:
  tv::Routine FightLoop();
  void StartMoving();
  void ChargeStep();
  void Clash();
  void SpawnSplash();

  // A clash is waiting for its 0.15 s (the earliest of the overlapping charge steps decides).
  bool clashPending_ = false;
  double clashAt_ = 0;
};
