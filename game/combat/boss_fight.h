#pragma once
// One boss enemy of the fortress's boss group. It picks one runner, walks up to it, punches, and a
// few seconds later blows up together with it. Once the runners created by doors are all gone, the
// first boss to notice starts the fortress's game-over sequence; a boss over the gate trigger opens
// the gates.

#include <array>
#include <memory>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/physics/physics.h"

class Runner;
namespace tv {
class Animator;
class Material;
class ParticleSystem;
}  // namespace tv

class BossFight : public tv::Behaviour<BossFight> {
 public:
  tv::Ref<tv::Animator> animator;
  tv::LayerMask runnersLayer;
  tv::LayerMask doorOpenLayer;
  float detectionDistance = 30;
  float moveSpeed = 5;
  tv::Ref<tv::ParticleSystem> explodeParticle;  // its first child carries the varied renderer
  std::vector<std::shared_ptr<tv::Material>> particleMaterials;

  tv::Ref<Runner> targetRunner;
  bool isRunnerTargetted = false;
  bool isAnimationRunning = false;
  bool isPlayerDeathCalled = false;
  tv::Color red;
  std::array<tv::Color, 2> playerColors{};
  bool colorIndex = false;
  int randomIndex = 0;
  std::array<tv::Ref<tv::Collider>, 200> collideRunnerObjs{};
  int noofcollide1 = 0;
  std::array<tv::Ref<tv::Collider>, 5> collideObject{};
  int noofcollide = 0;

  static bool& isPlayerDetected;  // SquadShared::bossPlayerDetected, cleared by the squad at run start
  static bool isLevelGameOverCalled;
  static tv::Ref<BossFight> insatnce;  // the most recently created boss

  static constexpr float kDetectedDistance = 10;
  static constexpr float kContactDistance = 1;

  BossFight();
  BossFight(const BossFight&) = default;
  void RemapRefs(const tv::CloneMap& map) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void TargetSearch();
  void ApproachStep();

  static void ResetStatics();

 private:
  tv::Routine FightLoop();
  tv::Routine Punch();
  tv::Routine Kill(tv::Ref<tv::GameObject> runner);
  void StartMoving();

  float walkSpeed_ = 0;  // moveSpeed before the first contact
  // The turn that faces the runner, worked out from the runner's rotation last seen (bit for bit):
  // a runner standing still gives the same one every frame.
  tv::Quat faceFor_{1, 0, 0, 0};
  tv::Quat face_{1, 0, 0, 0};
  bool faceKept_ = false;
};
