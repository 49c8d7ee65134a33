// Frames of the fight allocate nothing once warm: enemy groups charging a crowd of runners, and a
// boss group punching it out with the squad stopped at the end point.

#include <gtest/gtest.h>

#include "game/combat/boss_controller.h"
#include "game/combat/boss_fight.h"
#include "game/combat/enemy.h"
#include "game/combat/group_spawner.h"
#include "game/squad/runner.h"
#include "game/squad/squad_controller.h"
#include "support/combat_fixture.h"
#include "tests/alloc/counting_allocator.h"

using combattest::CombatScene;
using tv::test::ScopedAllocationCounter;

namespace {

TEST(CombatFrameAllocation, EnemyGroupsChargingACrowdAllocateNothing) {
  CombatScene s;
  s.sounds.reserve(4096);
  s.AddRunners(400);
  // Three groups of 40 in reach of the crowd; they walk slowly, so the counted frames are all
  // charge (no one reaches a runner yet).
  for (int g = 0; g < 3; ++g) s.AddGroup(40, {float(g - 1) * 3, 0, 14}, 20, 0.5f);
  s.Step(10);  // the copies are made, every enemy picks its runner
  ASSERT_EQ(GroupSpawner::enemyObjs.size(), 120u);
  ASSERT_TRUE(Runner::isAttacking);

  ScopedAllocationCounter count;
  s.Step(90);
  EXPECT_EQ(count.allocations(), 0u);
  EXPECT_EQ(s.RunnerCount(), 400);
  EXPECT_EQ(GroupSpawner::enemyObjs.size(), 120u);
}

TEST(CombatFrameAllocation, BossesFightingAStoppedSquadAllocateNothing) {
  CombatScene s(4);
  s.sounds.reserve(4096);
  s.AddRunners(300);
  s.AddFortress({0, 0, -8});  // bosses stand two units ahead of the squad
  s.bossTemplate->GetComponent<BossFight>()->moveSpeed = 40;
  s.Step();
  s.fortress->GenerateBossGroup(150);
  // Every boss walks up and starts its punch and its kill (3 to 7 s away); the punches land within
  // 1.5 s of contact.
  s.engine->StepSeconds(1.8f);
  int inContact = 0;
  for (const auto& b : BossController::bossObjs) inContact += b->GetComponent<BossFight>()->isPlayerDeathCalled ? 1 : 0;
  ASSERT_EQ(inContact, 150);

  ScopedAllocationCounter count;
  s.engine->StepSeconds(1.0f);
  EXPECT_EQ(count.allocations(), 0u);
  EXPECT_EQ(BossController::bossObjs.size(), 150u);  // no kill yet: still fighting
  EXPECT_EQ(s.controller->moveSpeed, 0);
}

}  // namespace
