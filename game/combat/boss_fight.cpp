/*
 * Drives a boss with one coroutine that wakes every frame: without a runner it searches for one,
 * with a runner it steps closer, and contact starts separate coroutines for the punch and for the
 * joint death. Bosses coordinate through the target marks kept on the runners and through static
 * flags, one of which is shared with the squad. When a held runner disappears, the loop restores
 * the walking state and searches again. Being destroyed takes the boss out of BossController's
 * list.
 */
#include "game/combat/boss_fight.h"

#include <algorithm>
#include <cstring>

#include "game/combat/boss_controller.h"
#include "game/combat/combat_links.h"
#include "game/flow/static_state.h"
#include "game/squad/runner.h"
#include "game/squad/squad_controller.h"
#include "game/squad/squad_detection.h"
#include "game/squad/squad_formation.h"
#include "game/squad/squad_shared.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/media/animator.h"
#include "platform/media/material.h"
#include "platform/media/particle_system.h"

// An alias, not a copy: a write here is seen by the squad code that reads the shared flag, and the
// other way round.
bool& BossFight::isPlayerDetected = SquadShared::bossPlayerDetected;
bool BossFight::isLevelGameOverCalled = false;
tv::Ref<BossFight> BossFight::insatnce;

void BossFight::ResetStatics() {
  isPlayerDetected = false;
  isLevelGameOverCalled = false;
  insatnce = nullptr;
}
const bool kStatics = game::RegisterStaticReset("BossFight", &BossFight::ResetStatics);

BossFight::BossFight() : red(255 / 255.0f, 5 / 255.0f, 0, 1) {}

// Bosses are cloned from a template whose animator and explosion sit on its own children, so a
// clone has to be pointed at its own copies. A new field that refers into the hierarchy needs a
// line here too.
void BossFight::RemapRefs(const tv::CloneMap& map) {
  map.Remap(animator);
  map.Remap(explodeParticle);
}

void BossFight::Awake() { insatnce = this; }

// The walking speed is saved before the loop starts, because contact sets moveSpeed to 0 and a
// later target needs the old value.
void BossFight::Start() {
  walkSpeed_ = moveSpeed;
  isAnimationRunning = false;
  isLevelGameOverCalled = false;
  StartRoutine(FightLoop());
}

void BossFight::OnDestroy() {
  tv::GameObject* self = gameObject();
  std::erase_if(BossController::bossObjs, [self](const tv::Ref<tv::GameObject>& b) { return b.get() == self || !b; });
}

tv::Routine BossFight::FightLoop() {
  for (;;) {
    if (!targetRunner && isRunnerTargetted) {
      // Its runner went with another boss (two bosses doubled up on it): it picks again. A boss
      // left standing for good would keep the boss list from ever emptying, and the level would
      // never end while runners stand beside it.
      isRunnerTargetted = false;
      // Both were changed by contact with the old runner. Left alone, speed 0 would pin the boss
      // in place and the raised flag would keep Kill from starting for the next runner.
      isPlayerDeathCalled = false;
      moveSpeed = walkSpeed_;
    }
    if (!targetRunner) {
      TargetSearch();
    } else {
      ApproachStep();
    }
    BossController* fortress = BossController::instance.get();
    // Without a fortress the flag stays down, so the test is simply repeated next frame.
    if (!isLevelGameOverCalled && Runner::runnerObjs.empty() && fortress) {
      // No runner made by a door is left: the bosses have won.
      isLevelGameOverCalled = true;
      if (tv::Animator* a = animator.get()) a->Play("BossDance");
      if (tv::Animator* a = fortress->animator.get()) a->Play("BossDance");
      if (tv::GameObject* g = fortress->blastEffectleft.get()) g->SetActive(true);
      if (tv::GameObject* g = fortress->blastEffectright.get()) g->SetActive(true);
      StartRoutine(BossController::ShowGameOver(fortress));
    }
    // Only the hit count matters here. The gates are asked to open on every frame that the boss
    // overlaps the trigger, not just on the first.
    noofcollide = tv::Physics::OverlapSphereNonAlloc(transform()->position(), 0.5f, collideObject, doorOpenLayer);
    if (noofcollide > 0)
      if (BossController* f = BossController::instance.get()) f->DoorsOpenFort();
    co_await tv::NextFrame();
  }
}

void BossFight::TargetSearch() {
  noofcollide1 = tv::Physics::OverlapSphereNonAlloc(transform()->position(), detectionDistance, collideRunnerObjs,
                                                   runnersLayer);
  // A query with no hits ends the search even if old slots still hold runners.
  if (noofcollide1 < 1 || isRunnerTargetted) return;
  auto runnerIn = [](const tv::Ref<tv::Collider>& slot) -> Runner* {
    tv::Collider* c = slot.get();
    return c ? c->gameObject()->GetComponent<Runner>() : nullptr;
  };
  // Marks are reopened only while the shared flag is up, which ApproachStep does once a boss is
  // closer than 10 to its runner. With two runners and three bosses, the third boss waits until
  // then, clears both marks, lowers the flag and takes the first runner in the buffer.
  if (isPlayerDetected) {
    // Every runner in the buffer (stale slots of earlier queries too) is taken: open them all up
    // again, so bosses that outnumber the runners double up on them.
    bool allTaken = true;
    for (const tv::Ref<tv::Collider>& slot : collideRunnerObjs) {
      Runner* r = runnerIn(slot);
      if (r && !r->IsTargeted()) {
        allTaken = false;
        break;
      }
    }
    if (allTaken) {
      for (const tv::Ref<tv::Collider>& slot : collideRunnerObjs)
        if (Runner* r = runnerIn(slot)) r->ResetTarget();
      isPlayerDetected = false;
    }
  }
  // Buffer order decides, not distance. The mark is set at once, so a boss searching later in the
  // same frame passes over this runner.
  for (const tv::Ref<tv::Collider>& slot : collideRunnerObjs) {
    Runner* r = runnerIn(slot);
    if (!r || r->IsTargeted()) continue;
    r->SetAsTarget();
    targetRunner = r;
    isRunnerTargetted = true;
    StartMoving();
    return;
  }
}

void BossFight::StartMoving() {
  if (tv::Animator* a = animator.get()) a->SetInteger("State", 1);
  // Leaves the container where it stands: destroying the container no longer takes it.
  transform()->SetParent(nullptr, true);
}

// Walks to a point 0.8 in front of the runner. That is inside the contact distance of 1, so a boss
// that reaches the point is sure to count as touching.
void BossFight::ApproachStep() {
  Runner* r = targetRunner.get();
  if (!r) return;
  tv::Transform* t = transform();
  tv::Transform* rt = r->transform();
  const tv::Vec3 aim = rt->position() + rt->forward() * 0.8f;
  t->SetPosition(tv::MoveTowards(t->position(), aim, moveSpeed * tv::Time::deltaTime()));
  // What SetEulerAngles(rt->eulerAngles() - (0, 180, 0)) sets.
  const tv::Quat runnerTurn = rt->rotation();
  // faceKept_ covers the first call, when faceFor_ could match a real rotation by chance although
  // face_ has not been worked out yet.
  if (!faceKept_ || std::memcmp(&runnerTurn, &faceFor_, sizeof runnerTurn) != 0) {
    faceFor_ = runnerTurn;
    face_ = tv::EulerToQuat(tv::QuatToEuler(runnerTurn) - tv::Vec3(0, 180, 0));
    faceKept_ = true;
  }
  t->SetRotation(face_);
  const float d = tv::Distance(t->position(), rt->position());
  if (d < kDetectedDistance) isPlayerDetected = true;
  if (d >= kContactDistance) return;
  // From here on the code runs again on every frame of contact, so the two flags below keep Punch
  // and Kill from being started repeatedly.
  SquadFormation::isRunnerPointEnd = true;
  if (!isAnimationRunning) {
    StartRoutine(Punch());
    if (SquadDetection* s = SquadDetection::Instance.get()) s->StartFightAnimation();
  }
  moveSpeed = 0;
  if (SquadController* c = SquadController::instance.get()) c->moveSpeed = 0;
  if (!isPlayerDeathCalled) {
    isPlayerDeathCalled = true;
    StartRoutine(Kill(r->gameObject()));
  }
}

// The flag goes up before the wait, which may last 1.5 seconds, and the random delay keeps
// neighbouring bosses from swinging in step.
tv::Routine BossFight::Punch() {
  isAnimationRunning = true;
  co_await tv::WaitSeconds(tv::Random::Range(0.0f, 1.5f));
  if (tv::Animator* a = animator.get()) a->Play("Punchright");
  if (targetRunner && CombatLinks::SoundOn()) CombatLinks::SoundBossFight(gameObject());
  CombatLinks::Vibrate();
}

// The runner is held by reference and looked up again after the waits, since something else may
// destroy it meanwhile.
tv::Routine BossFight::Kill(tv::Ref<tv::GameObject> runner) {
  // The integer range leaves out its upper end, so the wait is 3 to 7 whole seconds.
  co_await tv::WaitSeconds(float(tv::Random::Range(3, 8)));
  tv::GameObject* r = runner.get();
  // The death burst is read from the second child, so a runner with another number of children
  // ends the routine before anything is detached.
  if (!r || r->transform()->childCount() != 2) co_return;
  tv::ParticleSystem* boom = explodeParticle.get();
  if (boom) boom->transform()->SetParent(nullptr, true);
  tv::Transform* deathHolder = r->transform()->GetChild(1);
  tv::ParticleSystem* death = deathHolder->gameObject()->GetComponentInChildren<tv::ParticleSystem>(true);
  // Index 0 is the boss's red and index 1 the runner's own burst colour. The index is drawn once
  // per boss, and both bursts then get the same colour.
  playerColors[0] = red;
  playerColors[1] = death ? death->startColor : red;
  if (!colorIndex) {
    colorIndex = true;
    randomIndex = tv::Random::Range(0, 2);
  }
  const tv::Color c = playerColors[size_t(randomIndex)];
  if (death) death->startColor = c;
  if (boom) {
    boom->startColor = c;
    if (!particleMaterials.empty() && boom->transform()->childCount() > 0) {
      // The last material of the list is never drawn (a single entry gives 0).
      const int i = tv::Random::Range(0, std::max(int(particleMaterials.size()) - 1, 0));
      if (auto* pr = boom->transform()->GetChild(0)->gameObject()->GetComponent<tv::ParticleSystemRenderer>())
        pr->SetSharedMaterial(particleMaterials[size_t(i)]);
    }
  }
  // Detached so that the burst outlives the runner, just as the explosion was detached from the
  // boss above.
  deathHolder->SetParent(nullptr, true);
  tv::Ref<tv::ParticleSystem> boomRef(boom), deathRef(death);
  tv::Ref<tv::GameObject> holderRef(deathHolder->gameObject());
  // The bursts start at 0.7 seconds, runner and boss vanish at 1.0, and the detached effects are
  // removed 3 seconds after that.
  co_await tv::WaitSeconds(0.7f);
  if (tv::ParticleSystem* p = boomRef.get()) p->Play();
  if (tv::ParticleSystem* p = deathRef.get()) p->Play();
  co_await tv::WaitSeconds(0.3f);
  if (tv::ParticleSystem* p = boomRef.get()) tv::Destroy(p->gameObject(), 3.0f);
  if (tv::GameObject* h = holderRef.get()) tv::Destroy(h, 3.0f);
  if (tv::GameObject* g = runner.get()) tv::Destroy(g);
  tv::Destroy(gameObject());
}
