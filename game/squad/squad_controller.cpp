#include "game/squad/squad_controller.h"

#include <cstring>

#include "game/flow/static_state.h"
#include "game/flow/ui_manager.h"
#include "game/level/road_manager.h"
#include "game/squad/runner.h"
#include "game/squad/slide_input.h"
#include "game/squad/squad_detection.h"
#include "game/squad/squad_formation.h"
#include "game/squad/squad_shared.h"
#include "platform/engine/input.h"
#include "platform/engine/time.h"
#include "platform/services/host_bridge.h"

using Corvane::UIManager;

tv::Ref<SquadController> SquadController::instance;
std::vector<std::string> SquadController::toastLog;

void SquadController::ResetStatics() {
  instance = nullptr;
  toastLog.clear();
}
const bool kStatics = game::RegisterStaticReset("SquadController", &SquadController::ResetStatics);

void SquadController::Awake() { instance = this; }

void SquadController::Start() {
  SquadDetection::isFinishLineReached = false;
  SquadShared::bossPlayerDetected = false;
  Runner::isRunnerDestroyed = false;
  Runner::isAttacking = false;
  moveSpeed = kRunSpeed;
  initialPosition = transform()->position();
  StartRoutine(SquadRoutine());
}

tv::Transform* SquadController::RunnersParent() const {
  tv::Transform* t = transform();
  return t->childCount() > 1 ? t->GetChild(1) : nullptr;
}

float SquadController::Progress(float startZ, float currentZ, float finishZ) {
  const float total = finishZ - startZ;
  return (total - (finishZ - currentZ)) / total;
}

tv::Routine SquadController::SquadRoutine() {
  for (;;) {
    SquadFormation* formation = squadFormation.get();
    if (UIManager::IsGame() && !(formation && formation->isLevelCompleteShown)) MoveForward();
    if (!UIManager::IsGame()) co_await tv::NextFrame();
    // Without a road (finish at the start) there is no progress to show; the division would give
    // NaN to the progress bar.
    if (Corvane::RoadManager::instance) {
      const float finishZ = Corvane::RoadManager::GetFinishPosition().z;
      if (finishZ != initialPosition.z && UIManager::updateProgressBarDelegate.HasListeners())
        UIManager::updateProgressBarDelegate.Invoke(Progress(initialPosition.z, transform()->position().z, finishZ));
    }
    co_await tv::NextFrame();
  }
}

namespace {
// The transform and every parent above it hold the identity rotation, bit for bit.
bool ExactlyUnturned(const tv::Transform* t) {
  const tv::Quat identity = tv::QuatIdentity();
  for (; t; t = t->parent()) {
    const tv::Quat q = t->localRotation();
    if (std::memcmp(&q, &identity, sizeof q) != 0) return false;
  }
  return true;
}
}  // namespace

void SquadController::MoveForward() {
  tv::Transform* root = transform();
  tv::Transform* runners = RunnersParent();
  const float dt = tv::Time::deltaTime();
  if (!Runner::isAttacking) {
    reachedCenter = false;
    root->SetPosition(root->position() + tv::Vec3(0, 0, 1) * (moveSpeed * dt));
    if (!runners) return;
    const tv::Quat identity = tv::QuatIdentity();
    // A runner's world rotation is its own turned by each parent's. Parents that are exactly
    // unturned change no component of it (at most the sign of a zero, which the comparison does
    // not see; a component that is not finite still makes a NaN): then the runner's own rotation
    // tells whether it is unturned in the world, without the product.
    const bool parentsUnturned = ExactlyUnturned(runners);
    for (tv::Transform* r : runners->children()) {
      if ((parentsUnturned ? r->localRotation() : r->rotation()) != identity) r->SetRotation(identity);
    }
    return;
  }
  // An enemy charges: steering is suspended and the squad drifts to the road's centre.
  if (Corvane::SlideInput* slide = slideInputRef.get(); slide && slide->pressed) slide->CallOnMouseDown();
  float a = 0;
  const float x = root->position().x;
  if (!reachedCenter && x > 0) {
    a = -1;
    if (x - 1 <= 0) {
      reachedCenter = true;
      a = 0;
    }
  } else if (!reachedCenter && x < 0) {
    a = 1;
    if (x + 1 >= 0) {
      reachedCenter = true;
      a = 0;
    }
  }
  // Not normalised: while centring the sideways speed equals the forward speed.
  root->SetPosition(root->position() + tv::Vec3(a, 0, 1) * (moveSpeed * dt));
  if (!runners) return;
  const tv::Vec3 lookAt(0, 0, root->position().z + 20);
  for (tv::Transform* r : runners->children()) r->LookAt(lookAt);
}

float SquadController::ClampSlideTarget(float target, float limit) {
  if (target < -limit) return -limit;
  if (target > limit) return limit;
  return target;
}

void SquadController::StoreClickedPosition() { clickedPosition = transform()->position(); }

void SquadController::GetSlideValue(tv::Vec2 slideInput) {
  if (!UIManager::IsGame() || tv::Input::touchCount() > 1) return;
  const float radius = squadFormation ? squadFormation->GetSquadRadius() : 0.0f;
  const float limit = platformWidth * 0.5f - radius;
  const float target = ClampSlideTarget(clickedPosition.x + slideInput.x * moveCoefficient, limit);
  tv::Vec3 p = transform()->position();
  p.x = p.x + 0.3f * (target - p.x);
  transform()->SetPosition(p);
}

void SquadController::ShowToastMessage(const std::string& message) {
  toastLog.push_back(message);
  tv::HostBridge::ShowToast(message);
}
