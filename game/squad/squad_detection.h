#pragma once
// Looks around the squad's centre every frame of a run for what acts on the squad as a whole: door
// pairs (bonus applied to the runner count), the boss area (the run stops for the boss fight), the
// fortress's end trigger (the boss group is created, sized at random from the runner count) and the
// finish line (the in-run controls hide). Also plays the runners' fight animation.

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/physics/physics.h"
#include "platform/tween/tween.h"

class SquadFormation;
class Runner;
namespace tv {
class Animator;
}

class SquadDetection : public tv::Behaviour<SquadDetection> {
 public:
  tv::Ref<SquadFormation> squadFormation;
  tv::LayerMask doorLayer;
  tv::LayerMask bossLayer;
  tv::LayerMask targetEnd;
  tv::LayerMask finishLine;
  tv::Ref<tv::GameObject> squadAmountText;
  static bool isFinishLineReached;
  bool bossGenerated = false;
  bool bossDetected = false;
  int noofcollide = 0;
  std::array<tv::Ref<tv::Collider>, 10> collideObject{};
  static tv::Ref<SquadDetection> Instance;

  // The boss-group size bounds for n runners (halves round to the even neighbour).
  struct BossGroupBounds {
    int lo, mid, hi;
  };
  static BossGroupBounds BossGroupBoundsFor(int runners);
  // The boss-group draw: repeats until the draw differs from the runner count. An empty squad can
  // only draw 0, so it takes that at once; every other count is bounded by kMaxBossDraws attempts.
  static int DrawBossGroupSize(int runners, bool runnerDestroyed);
  static constexpr int kMaxBossDraws = 64;

  void Awake() override;
  void Start() override;

  void DetectDoors();
  void DetectBossGroup();
  void DetectTargetEnd();
  void DetectFinishLine();
  void StartFightAnimation();
  void ResetRotation(Runner* runner);
  void SetLevelComplete();

  int RunnerCount() const { return transform()->childCount(); }

  static void ResetStatics();

 private:
  tv::Routine DetectionRoutine();

 public:
  // The runners' punches of one fight animation, each after its own delay (drawn in runner order
  // when the animation starts); one routine in place of one per runner, resumed where theirs were.
  struct DelayedPunch {
    double at;       // scaled time it plays at, as a wait of its delay would end
    uint32_t order;  // the runner's place in the animation
    tv::Ref<tv::Animator> anim;
  };
  // By time, then place: the order a comparison sort on (at, order) gives, by buckets of time (the
  // times of one animation lie within the longest delay of each other) sorted one by one.
  // `scratch` keeps its memory for the next call.
  static void SortPunches(std::vector<DelayedPunch>& punches, std::vector<DelayedPunch>& scratch,
                          std::vector<uint32_t>& buckets);

 private:
  tv::Routine RandomPlayersAnimation(std::vector<DelayedPunch> punches);
  std::vector<DelayedPunch> punchScratch_;
  std::vector<uint32_t> punchBuckets_;
  // Each runner's sway of the last fight animation, by the runner's transform, with the runner and
  // the animator the last animation found on it (looked up again when they no longer hold).
  struct Sway {
    tv::Tween tween;
    tv::Ref<Runner> runner;
    tv::Ref<tv::Animator> anim;
  };
  std::unordered_map<const tv::Transform*, Sway> sways_;
};
