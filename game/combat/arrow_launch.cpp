#include "game/combat/arrow_launch.h"

#include "game/flow/static_state.h"
#include "game/squad/squad_controller.h"
#include "game/squad/squad_shared.h"

tv::Ref<ArrowLaunch> ArrowLaunch::instance;
std::vector<tv::Ref<tv::Collider>>& ArrowLaunch::enemyObjs = SquadShared::arrowTargets;

void ArrowLaunch::ResetStatics() {
  instance = nullptr;
  enemyObjs.clear();
}
const bool kStatics = game::RegisterStaticReset("ArrowLaunch", &ArrowLaunch::ResetStatics);

void ArrowLaunch::Awake() {
  instance = this;
  // The runners' enemy scan lists its finds here; reserved so the scan adds without allocating.
  if (enemyObjs.capacity() < 512) enemyObjs.reserve(512);
}

void ArrowLaunch::DestroyAllArrows() {
  for (const tv::Ref<tv::GameObject>& a : arrows)
    if (tv::GameObject* go = a.get()) tv::Destroy(go);
  arrows.clear();
  StartRoutine(CleanUpLater());
}

tv::Routine ArrowLaunch::CleanUpLater() {
  ++pending_;
  co_await tv::WaitSeconds(0.5f);
  --pending_;
  enemyObjs.clear();
  if (SquadController* c = SquadController::instance.get()) c->moveSpeed = SquadController::kRunSpeed;
}
