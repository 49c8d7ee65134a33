#pragma once
// Turns the primary pointer into slide events: a press anchors the slide, every held frame reports
// the offset from the anchor scaled by the screen size, the release ends it. Reads the pointer only
// while the squad is steerable (running, no enemy charging, not at the fortress).

#include "platform/engine/event.h"
#include "platform/engine/game_object.h"

class SquadFormation;

namespace Corvane {

// The drag event: carries the slide value (x across the screen width, y up the screen height).
class OnMouseDrag : public tv::Event<tv::Vec2> {};

class SlideInput : public tv::Behaviour<SlideInput> {
 public:
  tv::Vec2 slideCoefficient{1, 1};
  tv::Vec3 slidePressedPos{0};
  tv::Vec3 slideReleasedPos{0};
  float moveMagnitudeX = 0;
  float moveMagnitudeY = 0;
  bool pressed = false;
  tv::Ref<SquadFormation> squadFormationRef;

  tv::Event<> onMouseDown;
  OnMouseDrag onMouseDrag;
  tv::Event<> onMouseUp;

  // Events are bound by the scene, not copied with a template.
  SlideInput() = default;
  SlideInput(const SlideInput& o)
      : tv::Behaviour<SlideInput>(o), slideCoefficient(o.slideCoefficient), squadFormationRef(o.squadFormationRef) {}

  void Start() override;

  // Re-anchors a slide in progress at the current pointer (used while an enemy pushes the squad).
  void CallOnMouseDown();
  // Pointer position relative to the screen centre, halves taken in whole pixels.
  static tv::Vec3 GetCorrectedMousePosition();

 private:
  tv::Routine ReadPointer();
  void HandlePointer();
};

}  // namespace Corvane
