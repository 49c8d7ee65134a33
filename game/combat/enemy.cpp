#include "game/combat/enemy.h"

#include <algorithm>

#include "game/combat/arrow_launch.h"
#include "game/combat/combat_links.h"
#include "game/combat/group_spawner.h"
#include "game/flow/static_state.h"
#include "game/squad/runner.h"
#include "game/squad/squad_controller.h"
#include "game/squad/squad_shared.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/media/animator.h"
#include "platform/media/particle_system.h"

bool& Enemy::isSplashParticlesPlayed = SquadShared::splashParticlesPlayed;

void Enemy::ResetStatics() { isSplashParticlesPlayed = false; }
const bool kStatics = game::RegisterStaticReset("Enemy", &Enemy::ResetStatics);

void Enemy::RemapRefs(const tv::CloneMap& map) { map.Remap(animator); }

void Enemy::Start() { StartRoutine(FightLoop()); }

// The fight loop waits one frame between passes. A pass with a target starts a charge step, which
// waits for the end of the frame and then moves; a step that reaches the runner waits 0.15 s before
// the clash while later steps keep pulling the enemy after it. All steps of one enemy share the
// target, so the first wait to end decides: one pending clash time stands for all of them.
tv::Routine Enemy::FightLoop() {
  for (;;) {
    if (clashPending_) {
      if (!targetRunner) {
        clashPending_ = false;  // the runner went first (a hazard): search again
      } else if (tv::Time::time() >= clashAt_) {
        Clash();
        co_return;
      }
    }
    if (!targetRunner) {
      TargetSearch();
    } else {
      Runner::isAttacking = true;
      co_await tv::EndOfFrame();
      ChargeStep();
      if (gameObject()->pendingDestroy()) co_return;
    }
    co_await tv::NextFrame();
  }
}

void Enemy::TargetSearch() {
  noofcollide1 = tv::Physics::OverlapSphereNonAlloc(transform()->position(), detectionDistance, collideRunnerObjs,
                                                   runnersLayer);
  if (noofcollide1 < 1) return;
  if (CombatLinks::SoundOn()) CombatLinks::PlaySound("ClashEnemy");
  // Every slot, not just this query's hits: the buffer keeps the colliders of earlier queries.
  for (const tv::Ref<tv::Collider>& slot : collideRunnerObjs) {
    tv::Collider* c = slot.get();
    if (!c) continue;
    Runner* r = c->gameObject()->GetComponent<Runner>();
    if (!r || r->IsTargeted()) continue;
    r->SetAsTarget();
    targetRunner = r;
    StartMoving();
    return;
  }
}

void Enemy::StartMoving() {
  if (tv::Animator* a = animator.get()) a->SetInteger("State", 1);
  GroupSpawner::enemyObjs.push_back(gameObject());
}

void Enemy::ChargeStep() {
  Runner* r = targetRunner.get();
  if (!r) return;
  tv::Transform* t = transform();
  const tv::Vec3 target = r->transform()->position();
  const tv::Vec3 pos = tv::MoveTowards(t->position(), target, moveSpeed * tv::Time::deltaTime());
  t->SetPosition(pos);
  if (tv::Distance(pos, target) >= kClashDistance) return;
  if (SquadController* c = SquadController::instance.get()) c->moveSpeed = kChargeSquadSpeed;
  if (Runner::isShieldOn) {
    // The shield holds: the runner lives and can be picked again; the enemy is gone.
    r->ResetTarget();
    tv::Destroy(gameObject());
    CombatLinks::Vibrate();
    return;
  }
  if (!clashPending_) {
    clashPending_ = true;
    clashAt_ = tv::Time::time() + kClashDelay;
  }
}

void Enemy::Clash() {
  if (ArrowLaunch* arrows = ArrowLaunch::instance.get()) arrows->DestroyAllArrows();
  if (Runner* r = targetRunner.get()) r->Explode(true);
  tv::Destroy(gameObject());
  CombatLinks::Vibrate();
}

void Enemy::OnDestroy() {
  tv::GameObject* self = gameObject();
  std::erase_if(GroupSpawner::enemyObjs, [self](const tv::Ref<tv::GameObject>& e) { return e.get() == self || !e; });
}

void Enemy::OnTriggerEnter(tv::Collider& other) {
  tv::Transform* container = transform()->parent();
  if (!container || other.gameObject()->tag == "Rocket") return;
  tv::Transform* groupRoot = container->parent();
  if (!groupRoot) return;
  if (!isSplashParticlesPlayed) {
    isSplashParticlesPlayed = true;
    SpawnSplash();
  }
  if (ArrowLaunch* arrows = ArrowLaunch::instance.get()) arrows->DestroyAllArrows();
  tv::Destroy(groupRoot->gameObject());
}

// 10 to 19 copies: before each spawn a fresh draw from 10..19, and spawning stops once the number
// made is not below the draw.
void Enemy::SpawnSplash() {
  tv::GameObject* tmpl = CombatLinks::SplashTemplate();
  if (!tmpl) return;
  const tv::Vec3 p = transform()->position();
  for (int made = 0;; ++made) {
    if (made >= tv::Random::Range(10, 20)) break;
    const tv::Vec3 at(tv::Random::Range(p.x - 1, p.x + 1), 0, tv::Random::Range(p.z, p.z + 4));
    tv::GameObject* copy = tv::Instantiate(tmpl, at, tv::QuatIdentity(), nullptr);
    if (auto* ps = copy->GetComponent<tv::ParticleSystem>()) ps->Play();
    tv::Destroy(copy, 3.0f);
  }
}
