#pragma once
// The squad's crowd: every direct child of this object is one runner, and the runner count of the
// whole game is that child count. Keeps the runners packed in a golden-angle (Vogel) spiral around
// the centre, shows the count on a floating label, creates runners (door rewards, bought runners)
// and removes them (subtracting doors), and sizes the shield bubble to the crowd.

#include <array>
#include <string>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/media/text_label_3d.h"
#include "platform/physics/physics.h"

class Runner;

class SquadFormation : public tv::Behaviour<SquadFormation> {
 public:
  tv::Ref<tv::TextLabel3D> squadAmountText;  // its parent object is the label's frame
  float radiusFactor = 0.3f;
  float angleFactor = 1;
  tv::Ref<Runner> runnerPrefab;  // on the runner template's root
  static bool isRunnerPointEnd;
  tv::Ref<tv::GameObject> shieldBubble;

  // The fortress ending's latches: the run-on to the dance area has started, the dance area has
  // been reached (forward motion and steering stop).
  bool isFinishLineReached = false;
  bool isLevelCompleteShown = false;
  tv::LayerMask danceFortLayer;  // the dance area in front of the fortress
  int noofcollide = 0;
  std::array<tv::Ref<tv::Collider>, 2> collideObject{};

  // The host's walk to the gate (world units per second) and the wait from reaching the dance
  // area to the level's completion.
  static constexpr float kHostWalkSpeed = 5;
  static constexpr float kLevelCompleteWait = 6;

  void Start() override;

  // One placement step: every runner closes 10 % of the gap to its spiral slot.
  void SpiralPlacement();
  // radiusFactor x sqrt(runner count); 0 for an empty squad.
  float GetSquadRadius() const;
  // Door rewards: running runners, listed in Runner::runnerObjs.
  void AddRunners(int amount);
  // Bought runners: standing until the run starts, not listed.
  void AddRunnersCash(int amount);
  // Destroys the first `amount` runners (the innermost slots) at the end of the frame.
  void DestroyRunners(int amount);
  void RunnerShieldBubble();

  int RunnerCount() const { return transform()->childCount(); }

  // Slot of runner n (child index + 1) on the plane y = 0.
  static tv::Vec3 SpiralSlot(int n, float radiusFactor, float angleFactor);
  // Uniform bubble scale for a runner count.
  static float ShieldBubbleScale(int runners);

  // The fortress ending, driven by the formation routine once the end point is reached.
  void EndPointBranches();
  void StartRunnerRunning();
  void FinishLineReached();
  void StartRunnerDance();
  void SetLevelComplete();

  static void ResetStatics();

 private:
  tv::Routine FormationRoutine();
  tv::Routine FlagHostRunner();
  tv::Routine ShowLevelComplete();
  void UpdateLabel();
  Runner* SpawnRunner();

  int shownCount_ = -1;
  // SpiralSlot(i + 1, ...) for the factors below.
  std::vector<tv::Vec3> slots_;
  float slotsRadius_ = 0, slotsAngle_ = 0;
};
