/*
 * Fills a container with enemies at start, then checks every frame whether the fight is over and
 * gives the squad its running state back. Enemies add themselves to the shared enemyObjs when they
 * pick a target and leave it when destroyed.
 */
#include "game/combat/group_spawner.h"

#include "game/flow/static_state.h"
#include "game/squad/runner.h"
#include "game/squad/squad_controller.h"

std::vector<tv::Ref<tv::GameObject>> GroupSpawner::enemyObjs;

void GroupSpawner::ResetStatics() { enemyObjs.clear(); }
const bool kStatics = game::RegisterStaticReset("GroupSpawner", &GroupSpawner::ResetStatics);

void GroupSpawner::Start() {
  if (enemyObjs.capacity() < 512) enemyObjs.reserve(512);
  tv::GameObject* tmpl = objectToSpawn.get();
  tv::Transform* container = parent.get();
  if (tmpl && container)
    for (int i = 0; i < amount; ++i) tv::Instantiate(tmpl, container);
  StartRoutine(GroupWatch());
}

void GroupSpawner::ResetSquad() {
  Runner::isAttacking = false;
  if (SquadController* c = SquadController::instance.get()) c->moveSpeed = SquadController::kRunSpeed;
  enemyObjs.clear();
}

tv::Routine GroupSpawner::GroupWatch() {
  for (;;) {
    tv::Transform* container = parent.get();
    // An empty container is not enough: another group's enemies may still be charging, and a reset
    // would speed the squad up mid-fight.
    if ((!container || container->childCount() == 0) && enemyObjs.empty()) {
      ResetSquad();
      co_await tv::EndOfFrame();
      tv::Destroy(gameObject());
      co_return;
    }
    co_await tv::NextFrame();
  }
}

void GroupSpawner::OnDestroy() { ResetSquad(); }
