#pragma once
// The HUD's level numbers at the two ends of the progress bar: the level being played and the one
// after it, read from the level text the flow sets, so they never disagree with it.

#include "platform/engine/game_object.h"
#include "platform/engine/object.h"
#include "platform/ui/graphic.h"

namespace scene {

class LevelNumbers : public tv::Behaviour<LevelNumbers> {
 public:
  tv::Ref<tv::Text> source, current, next;

  void LateUpdate() override;
  void RemapRefs(const tv::CloneMap& map) override;
};

}  // namespace scene
