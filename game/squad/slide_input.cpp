/*
 * Polls the pointer once a frame through a routine and turns its changes into press, drag and
 * release events, with pressed deciding which may come next. Positions are relative to the screen
 * centre, and only their difference enters the drag value.
 */
#include "game/squad/slide_input.h"

#include "game/flow/ui_manager.h"
#include "game/squad/runner.h"
#include "game/squad/squad_detection.h"
#include "game/squad/squad_formation.h"
#include "platform/engine/input.h"

namespace Corvane {

void SlideInput::Start() {
  if (SquadDetection* d = SquadDetection::Instance.get()) squadFormationRef = d->GetComponent<SquadFormation>();
  StartRoutine(ReadPointer());
}

tv::Vec3 SlideInput::GetCorrectedMousePosition() {
  const tv::Vec2 p = tv::Input::mousePosition();
  return tv::Vec3(p.x - float(tv::Screen::width() / 2), p.y - float(tv::Screen::height() / 2), 0.0f);
}

// SquadController calls this during a charge while the slide is held. ReadPointer skips
// HandlePointer then, so without a fresh anchor the first drag afterwards would include the
// pointer's travel during the charge.
void SlideInput::CallOnMouseDown() {
  moveMagnitudeX = moveMagnitudeY = 0;
  pressed = true;
  slidePressedPos = slideReleasedPos = GetCorrectedMousePosition();
  onMouseDown.Invoke();
}

tv::Routine SlideInput::ReadPointer() {
  for (;;) {
    const SquadFormation* formation = squadFormationRef.get();
    if (UIManager::IsGame() && !Runner::isAttacking && !(formation && formation->isLevelCompleteShown) &&
        !SquadFormation::isRunnerPointEnd)
      HandlePointer();
    co_await tv::NextFrame();
  }
}

void SlideInput::HandlePointer() {
  if (tv::Input::GetMouseButtonDown(0) && !pressed) {
    pressed = true;
    slidePressedPos = slideReleasedPos = GetCorrectedMousePosition();
    onMouseDown.Invoke();
  } else if (tv::Input::GetMouseButton(0) && pressed) {
    slideReleasedPos = GetCorrectedMousePosition();
    // Measured from the anchor, not from the last frame: at width 1080 and coefficient 1, 270
    // pixels to the right gives 0.25.
    moveMagnitudeX = (slideReleasedPos.x - slidePressedPos.x) * (slideCoefficient.x / float(tv::Screen::width()));
    moveMagnitudeY = (slideReleasedPos.y - slidePressedPos.y) * (slideCoefficient.y / float(tv::Screen::height()));
    onMouseDrag.Invoke(tv::Vec2(moveMagnitudeX, moveMagnitudeY));
  } else if (tv::Input::GetMouseButtonUp(0) && pressed) {
    pressed = false;
    moveMagnitudeX = moveMagnitudeY = 0;
    onMouseUp.Invoke();
  }
}

}  // namespace Corvane
