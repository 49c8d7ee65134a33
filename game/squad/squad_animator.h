#pragma once
// Keeps the crowd's run animation in step with the game state: every runner runs when a run starts
// (or restarts after the boss) and stands in the menu, at the end of a level and while paused.

#include "platform/engine/event.h"
#include "platform/engine/game_object.h"

class SquadAnimator : public tv::Behaviour<SquadAnimator> {
 public:
  tv::Ref<tv::Transform> runnersParent;

  // Subscriptions belong to the live component, not to a copy.
  SquadAnimator() = default;
  SquadAnimator(const SquadAnimator& o) : tv::Behaviour<SquadAnimator>(o), runnersParent(o.runnersParent) {}
  void RemapRefs(const tv::CloneMap& map) override { map.Remap(runnersParent); }

  void Awake() override;
  void OnDestroy() override;

  void StartRunning();
  void StopRunning();
  void PauseRunning() { StopRunning(); }
  void StopRunning(int) { StopRunning(); }

 private:
  bool subscribed_ = false;
};
