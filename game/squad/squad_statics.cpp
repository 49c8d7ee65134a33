/*
 * Delegates to five classes' own resets, so a static added to one of them must be cleared there.
 */
#include "game/squad/squad_statics.h"

#include "game/squad/runner.h"
#include "game/squad/squad_controller.h"
#include "game/squad/squad_detection.h"
#include "game/squad/squad_formation.h"
#include "game/squad/squad_links.h"

void ResetSquadStatics() {
  Runner::ResetStatics();
  SquadFormation::ResetStatics();
  SquadController::ResetStatics();
  SquadDetection::ResetStatics();
  SquadLinks::ResetStatics();
}
