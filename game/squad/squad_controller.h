#pragma once
// The squad root: runs forward along +z at moveSpeed, moves sideways under the player's slide (kept
// on the road by the squad radius), drifts to the road's centre while an enemy charges, reports the
// level progress, and shows short toast messages for the rest of the game.

#include <string>
#include <vector>

#include "platform/engine/game_object.h"

class SquadFormation;
namespace Corvane {
class SlideInput;
}

class SquadController : public tv::Behaviour<SquadController> {
 public:
  tv::Ref<SquadFormation> squadFormation;
  static tv::Ref<SquadController> instance;
  tv::Ref<Corvane::SlideInput> slideInputRef;
  float moveSpeed = 12;
  float moveCoefficient = 10;  // world units of sideways offset per unit of slide value
  float platformWidth = 10;    // road width
  tv::Vec3 clickedPosition{0};
  tv::Vec3 initialPosition{0};
  bool reachedCenter = false;

  // Normal forward speed; other parts of the game lower it (charges, the boss) and restore it.
  static constexpr float kRunSpeed = 12;

  void Awake() override;
  void Start() override;

  // Every toast asked for since the process started, oldest first; each is also handed to the host
  // (tv::HostBridge), which shows it.
  static std::vector<std::string> toastLog;

  void ShowToastMessage(const std::string& message);
  void StoreClickedPosition();
  void GetSlideValue(tv::Vec2 slideInput);
  void MoveForward();

  // The runners' parent (child 1 of the root), or nullptr while the squad is not built yet.
  tv::Transform* RunnersParent() const;

  // Target x after the road clamp: below -limit -> -limit, otherwise above limit -> limit. With a
  // squad wider than the road (limit < 0) the two bounds cross and every target lands on one of them.
  static float ClampSlideTarget(float target, float limit);
  // Progress from the start z to the finish z; 0 at the start, 1 at the finish, unclamped.
  static float Progress(float startZ, float currentZ, float finishZ);

  static void ResetStatics();

 private:
  tv::Routine SquadRoutine();
};
