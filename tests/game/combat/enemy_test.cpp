// Enemy groups: one runner per enemy, distinct targets, the shield, the squad's speed while enemies
// charge, the group's reset, and the wipe-out with its splash.

#include <gtest/gtest.h>

#include <set>

#include "game/combat/arrow_launch.h"
#include "game/combat/combat_links.h"
#include "game/combat/enemy.h"
#include "game/combat/group_spawner.h"
#include "game/squad/runner.h"
#include "game/squad/squad_controller.h"
#include "platform/media/animator.h"
#include "platform/media/particle_system.h"
#include "support/combat_fixture.h"

using combattest::CombatScene;

namespace {

struct Clash {
  int runners, enemies, shield;
  int runnersLeft, enemiesLeft;
};

class GroupClash : public ::testing::TestWithParam<Clash> {};

TEST_P(GroupClash, CostsOneRunnerPerEnemyThatReachesOne) {
  const Clash c = GetParam();
  CombatScene s;
  s.AddRunners(c.runners);
  GroupSpawner* group = s.AddGroup(c.enemies, {0, 0, 20});
  tv::Ref<GroupSpawner> groupRef(group);
  s.Step();  // the squad's start clears the shield
  Runner::isShieldOn = c.shield;
  s.EnterGame();

  // While enemies run at their runners, no two of them hold the same one.
  bool sawCharge = false;
  for (int f = 0; f < 300; ++f) {
    s.Step();
    std::set<Runner*> picked;
    int charging = 0;
    for (Enemy* e : s.EnemiesOf(groupRef.get())) {
      if (!e->targetRunner || e->gameObject()->pendingDestroy()) continue;
      ++charging;
      picked.insert(e->targetRunner.get());
      EXPECT_TRUE(e->targetRunner->IsTargeted());
    }
    EXPECT_EQ(int(picked.size()), charging) << "frame " << f;
    sawCharge = sawCharge || charging > 0;
  }
  EXPECT_TRUE(sawCharge);
  EXPECT_EQ(s.RunnerCount(), c.runnersLeft);
  int enemies = 0;
  for (tv::GameObject* e : tv::FindGameObjectsWithTag("Enemy")) enemies += e ? 1 : 0;
  EXPECT_EQ(enemies, c.enemiesLeft);
  if (c.enemiesLeft == 0) {
    // The group is used up: the squad has its speed back and the spawner is gone.
    EXPECT_FALSE(groupRef);
    EXPECT_FALSE(Runner::isAttacking);
    EXPECT_EQ(s.controller->moveSpeed, 12);
  }
}

INSTANTIATE_TEST_SUITE_P(Enemies, GroupClash,
                         ::testing::Values(Clash{10, 4, 0, 6, 0},   // more runners than enemies
                                           Clash{2, 5, 0, 0, 3},    // surplus enemies keep searching
                                           Clash{5, 3, 1, 5, 0}));  // the shield: no runner lost

TEST(Enemy, SquadRunsAtSixFromContactUntilHalfASecondAfterTheClash) {
  CombatScene s;
  s.AddRunners(6);
  // One enemy in the squad's way; a second one of the same group far off the road never sees the
  // squad, so the group does not reset and only the arrow clean-up restores the speed.
  GroupSpawner* group = s.AddGroup(2, {0, 0, 20}, 6, 8);
  s.Step();
  s.EnemiesOf(group)[1]->transform()->SetPosition({60, 0, 20});
  s.EnterGame();

  int firstSlow = -1, clash = -1, fast = -1;
  for (int f = 0; f < 240 && fast < 0; ++f) {
    s.Step();
    const float v = s.controller->moveSpeed;
    if (firstSlow < 0 && v == 6) firstSlow = f;
    if (clash < 0 && s.RunnerCount() == 5) clash = f;
    if (clash >= 0 && v == 12) fast = f;
  }
  ASSERT_GE(firstSlow, 0);
  ASSERT_GT(clash, firstSlow);
  // The clash comes 0.15 s after the contact, the speed 0.5 s after the clash.
  EXPECT_NEAR((clash - firstSlow) / 60.0, 0.15, 2.0 / 60);
  EXPECT_NEAR((fast - clash) / 60.0, 0.5, 2.0 / 60);
  EXPECT_TRUE(Runner::isAttacking);  // nobody clears it but a group reset
  EXPECT_EQ(s.EnemiesOf(group).size(), 1u);
}

TEST(Enemy, ShieldKeepsTheSquadAtSixUntilTheGroupResets) {
  CombatScene s;
  s.AddRunners(6);
  GroupSpawner* group = s.AddGroup(2, {0, 0, 20}, 6, 8);
  s.Step();
  s.EnemiesOf(group)[1]->transform()->SetPosition({60, 0, 20});
  Runner::isShieldOn = true;
  s.EnterGame();
  s.Step(120);
  EXPECT_EQ(s.RunnerCount(), 6);
  EXPECT_EQ(s.controller->moveSpeed, 6);
  EXPECT_EQ(s.arrows->pendingCleanUps(), 0);  // a shielded contact calls no arrow clean-up
}

TEST(Enemy, ATargetKilledByAHazardSendsItsEnemyBackToTheSearch) {
  CombatScene s;
  s.AddRunners(3);
  GroupSpawner* group = s.AddGroup(1, {0, 0, 6}, 10, 1);  // slow: the hazard is first
  s.Step(2);
  Enemy* e = s.EnemiesOf(group)[0];
  ASSERT_TRUE(e->targetRunner);
  Runner* first = e->targetRunner.get();
  first->Explode(false);
  s.Step(200);  // removed 3 s later
  ASSERT_FALSE(e->targetRunner && e->targetRunner.get() == first);
  s.Step(2);
  ASSERT_TRUE(e->targetRunner);
  EXPECT_NE(e->targetRunner.get(), first);
}

TEST(Enemy, AContactWipesOutTheGroupWithOneSplashPerRearming) {
  CombatScene s;
  tv::GameObject* splash = tv::GameObject::CreateTemplate("Splash");
  splash->AddComponent<tv::ParticleSystem>()->playOnAwake = false;
  CombatLinks::splashTemplate = [splash] { return splash; };
  GroupSpawner* a = s.AddGroup(3, {0, 0, 50});
  GroupSpawner* b = s.AddGroup(3, {0, 0, 80});
  tv::Ref<GroupSpawner> aRef(a), bRef(b);
  s.Step();
  auto countSplashes = [] {
    int n = 0;
    for (tv::GameObject* go : tv::FindGameObjectsWithTag("Untagged")) n += go->name.find("Splash") != std::string::npos ? 1 : 0;
    return n;
  };
  auto hit = [&](tv::Vec3 at, const char* tag) {
    tv::GameObject* arrow = tv::GameObject::Create("Arrow");
    arrow->tag = tag;
    arrow->transform()->SetPosition(at);
    arrow->AddComponent<tv::SphereCollider>()->radius = 0.5f;
    auto* body = arrow->AddComponent<tv::Rigidbody>();
    body->isKinematic = true;
    return arrow;
  };

  tv::Destroy(hit({0, 0, 50}, "Rocket"));
  s.Step(2);
  EXPECT_TRUE(aRef);  // a rocket leaves the group alone
  EXPECT_EQ(s.EnemiesOf(a).size(), 3u);

  hit({0, 0, 50}, "Arrow");
  s.Step(2);
  EXPECT_FALSE(aRef);
  const int burst = countSplashes();
  EXPECT_GE(burst, 10);
  EXPECT_LE(burst, 19);
  EXPECT_TRUE(Enemy::isSplashParticlesPlayed);
  EXPECT_EQ(s.arrows->pendingCleanUps(), 1);

  hit({0, 0, 80}, "Arrow");  // not re-armed: no second burst
  s.Step(2);
  EXPECT_FALSE(bRef);
  EXPECT_EQ(countSplashes(), burst);
  s.Step(200);
  EXPECT_EQ(countSplashes(), 0);  // each copy goes 3 s after it came
}

TEST(Enemy, PicksOnlyRunnersAndMarksItsStartWithStateOne) {
  CombatScene s;
  s.AddRunners(2);
  s.AddBox("NotARunner", squadtest::kRunnerLayer, {0, 0, 3}, {1, 1, 1});  // on the layer, no Runner
  GroupSpawner* g = s.AddGroup(1, {0, 0, 3}, 10, 0);
  s.Step(2);  // copies made in frame 1, their first search in frame 2
  Enemy* e = s.EnemiesOf(g)[0];
  ASSERT_TRUE(e->targetRunner);
  EXPECT_EQ(e->animator->GetInteger("State"), 1);
  ASSERT_EQ(GroupSpawner::enemyObjs.size(), 1u);
  EXPECT_EQ(GroupSpawner::enemyObjs[0].get(), e->gameObject());
  EXPECT_FALSE(Runner::isAttacking);
  s.Step();  // the charge starts the pass after the pick
  EXPECT_TRUE(Runner::isAttacking);
}

}  // namespace
