/*
 * Fires arrow volleys and clears them away. LaunchArrow starts one Fly routine per arrow; each
 * creates its arrow, records it in arrowObjs and moves it until it arrives or is destroyed.
 * DestroyAllArrows works in two stages, arrows first, then the lists and the squad's speed.
 */
#include "game/combat/arrow_launch.h"

#include "game/flow/static_state.h"
#include "game/squad/squad_controller.h"
#include "game/squad/squad_shared.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"

tv::Ref<ArrowLaunch> ArrowLaunch::instance;
// A reference to the squad's own list, so clearing it here clears it for the runners' scan too.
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

void ArrowLaunch::OnDestroy() {
  if (instance.get() == this) instance.Reset();
}

int ArrowLaunch::arrowsInFlight() const {
  int n = 0;
  for (const tv::Ref<tv::GameObject>& a : arrowObjs)
    if (a) ++n;
  return n;
}

void ArrowLaunch::LaunchArrow() {
  if (!enemyObjs.empty()) {
    // Aimed where each enemy stands now; the list may grow while the arrows start.
    std::vector<tv::Vec3> aims;
    for (const tv::Ref<tv::Collider>& c : enemyObjs)
      if (tv::Collider* col = c.get()) aims.push_back(col->transform()->position());
    for (const tv::Vec3& aim : aims) StartRoutine(Fly(aim));
    return;
  }
  // With the launcher at z 100 the arrows start at 107 and end at 150: 43 units, about 1.4 s at
  // kSpeed.
  const float z = transform()->position().z + kFanLength;
  for (int i = 0; i < arrowsCount; ++i) StartRoutine(Fly(tv::Vec3(0, 0, z)));
}

tv::Routine ArrowLaunch::Fly(tv::Vec3 target) {
  tv::GameObject* tmpl = projectile.get();
  if (!tmpl) co_return;
  const float h = tv::Random::Range(0.0f, 0.5f);
  SquadController* squad = SquadController::instance.get();
  const tv::Vec3 me = transform()->position();
  // Sideways the arrows start from the squad, but their z comes from the launcher.
  const float sx = squad ? squad->transform()->position().x : me.x;
  const tv::Vec3 start(tv::Random::Range(sx - 1, sx + 1), h, me.z + kAhead);
  tv::Ref<tv::GameObject> arrow = tv::Instantiate(tmpl, start, tv::QuatIdentity(), nullptr);
  arrowObjs.push_back(arrow);
  // The aim takes the arrow's own random height, so it flies level whatever the target's height.
  const tv::Vec3 aim(target.x, h, target.z);
  // The handle is read again each frame, because a hit or the clean-up can destroy the arrow in
  // between; the routine then just ends.
  while (tv::GameObject* go = arrow.get()) {
    tv::Transform* t = go->transform();
    // At the target itself there is no direction to look in, so the last rotation is kept.
    if (tv::Distance(t->position(), target) > 1e-4f) t->LookAt(target);
    t->SetPosition(tv::MoveTowards(t->position(), aim, kSpeed * tv::Time::deltaTime()));
    // The exact comparison relies on MoveTowards landing on the aim itself when the last step
    // would pass it.
    if (t->position().z == aim.z) {
      tv::Destroy(go);
      co_return;
    }
    co_await tv::NextFrame();
  }
}

void ArrowLaunch::DestroyAllArrows() { StartRoutine(CleanUp()); }

tv::Routine ArrowLaunch::CleanUp() {
  // Counted until the half-second wait is over, not just until the arrows are gone.
  ++pending_;
  co_await tv::EndOfFrame();
  for (const tv::Ref<tv::GameObject>& a : arrowObjs)
    if (tv::GameObject* go = a.get()) tv::Destroy(go);
  co_await tv::WaitSeconds(0.5f);
  --pending_;
  enemyObjs.clear();
  arrowObjs.clear();
  if (SquadController* c = SquadController::instance.get()) c->moveSpeed = SquadController::kRunSpeed;
}
