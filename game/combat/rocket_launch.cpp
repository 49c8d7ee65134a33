/*
 * Fires rockets at obstacles that ObstacleBreak has put in rocketTargets. LaunchRocket drops stale
 * entries from the front of that list, creates a rocket and starts one of two flight routines,
 * which move it a step per frame until it is gone.
 */
#include "game/combat/rocket_launch.h"

#include <algorithm>

#include "game/combat/combat_events.h"
#include "game/flow/static_state.h"
#include "game/squad/squad_controller.h"
#include "platform/engine/event_hub.h"
#include "platform/engine/time.h"

tv::Ref<RocketLaunch> RocketLaunch::instance;

void RocketLaunch::ResetStatics() { instance.Reset(); }
const bool kStatics = game::RegisterStaticReset("RocketLaunch", &RocketLaunch::ResetStatics);

void RocketLaunch::Awake() { instance = this; }

void RocketLaunch::OnDestroy() {
  // A newer launcher may already have taken the slot in Awake; only the current holder may clear
  // it.
  if (instance.get() == this) instance.Reset();
}

void RocketLaunch::Start() {
  if (rocketTargets.empty()) tv::Raise(HideRocketButton{});
}

tv::GameObject* RocketLaunch::MakeRocket() {
  tv::GameObject* tmpl = projectile.get();
  if (!tmpl) return nullptr;
  SquadController* squad = SquadController::instance.get();
  const tv::Vec3 me = transform()->position();
  const float x = squad ? squad->transform()->position().x : me.x;
  tv::GameObject* rocket = tv::Instantiate(tmpl, tv::Vec3(x, me.y, me.z - kBehind), tv::QuatIdentity(), nullptr);
  // Rockets are not removed from the list when they die, so their empty entries are swept out at
  // the next launch.
  std::erase_if(rockets, [](const tv::Ref<tv::GameObject>& r) { return !r; });
  rockets.push_back(rocket);
  return rocket;
}

void RocketLaunch::LaunchRocket() {
  SquadController* squad = SquadController::instance.get();
  const float squadZ = squad ? squad->transform()->position().z : transform()->position().z;
  while (!rocketTargets.empty()) {
    tv::Transform* first = rocketTargets.front().get();
    if (!first) {  // a target that went with its chunk
      rocketTargets.erase(rocketTargets.begin());
      continue;
    }
    const float dz = first->position().z - squadZ;
    if (dz < 0) {
      rocketTargets.erase(rocketTargets.begin());
      continue;
    }
    if (tv::GameObject* rocket = MakeRocket()) {
      // With the squad at z 10, a target at z 45 is 35 ahead and gets a homing rocket; one at z 60
      // is exactly 50 ahead and gets the straight flight.
      if (dz > 0 && dz < kRange)
        StartRoutine(FlyAt(rocket, rocketTargets.front()));
      else
        StartRoutine(FlyStraight(rocket, tv::Vec3(0, 0, transform()->position().z + kRange)));
    }
    return;
  }
}

namespace {
void Face(tv::Transform* t, tv::Vec3 point) {
  if (tv::Distance(t->position(), point) > 1e-4f) t->LookAt(point);
}
}  // namespace

// Both references are taken by value: the routine outlives the call, and the list element passed
// in may be erased while the rocket flies.
tv::Routine RocketLaunch::FlyAt(tv::Ref<tv::GameObject> rocket, tv::Ref<tv::Transform> target) {
  // The target's contact handler takes the rocket; a rocket whose target went first stays put.
  while (rocket && target) {
    tv::Transform* t = rocket->transform();
    const tv::Vec3 aim = target->position();
    Face(t, aim);
    t->SetPosition(tv::MoveTowards(t->position(), aim, kSpeed * tv::Time::deltaTime()));
    co_await tv::NextFrame();
  }
}

tv::Routine RocketLaunch::FlyStraight(tv::Ref<tv::GameObject> rocket, tv::Vec3 aim) {
  while (tv::GameObject* go = rocket.get()) {
    tv::Transform* t = go->transform();
    Face(t, aim);
    t->SetPosition(tv::MoveTowards(t->position(), aim, kSpeed * tv::Time::deltaTime()));
    // The exact comparison relies on MoveTowards returning the aim itself once a step covers the
    // remaining distance.
    if (t->position().z == aim.z) {
      tv::Destroy(go);
      co_return;
    }
    co_await tv::NextFrame();
  }
}
