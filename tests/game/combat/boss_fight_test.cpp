// The boss fight: one runner per boss, the kill 4 to 8 s after contact, doubling up when the bosses
// outnumber the runners, the game-over sequence once per level, and the explosion's colour and
// material.

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "game/combat/boss_controller.h"
#include "game/combat/boss_fight.h"
#include "game/flow/ui_manager.h"
#include "game/squad/runner.h"
#include "game/squad/squad_controller.h"
#include "game/squad/squad_formation.h"
#include "platform/media/animator.h"
#include "platform/media/particle_system.h"
#include "platform/media/renderer.h"
#include "support/combat_fixture.h"

using combattest::CombatScene;
using Corvane::UIManager;

namespace {

std::vector<BossFight*> Bosses() {
  std::vector<BossFight*> out;
  for (const tv::Ref<tv::GameObject>& b : BossController::bossObjs)
    if (b) out.push_back(b->GetComponent<BossFight>());
  return out;
}

TEST(BossFight, FewerBossesThanRunnersEachDieWithOneRunnerFourToEightSecondsAfterContact) {
  CombatScene s(3);
  s.AddRunners(5);
  s.AddFortress();
  s.Step();
  s.fortress->GenerateBossGroup(2);
  std::map<BossFight*, int> contact;
  std::map<BossFight*, tv::Ref<BossFight>> refs;
  for (BossFight* b : Bosses()) refs[b] = b;
  for (int f = 0; f < 60 * 15 && !BossController::bossObjs.empty(); ++f) {
    s.Step();
    for (auto& [b, ref] : refs) {
      if (ref && ref->moveSpeed == 0 && !contact.count(b)) contact[b] = f;
      if (!ref && contact.count(b) && contact[b] >= 0) {
        const double after = (f - contact[b]) / 60.0;
        EXPECT_GE(after, 4.0 - 1.0 / 30);
        EXPECT_LE(after, 8.0 + 1.0 / 30);
        contact[b] = -1;  // counted
      }
    }
  }
  EXPECT_TRUE(BossController::bossObjs.empty());
  EXPECT_EQ(s.RunnerCount(), 3);
  EXPECT_EQ(contact.size(), 2u);
  // Contact stops the squad and marks the end point.
  EXPECT_TRUE(SquadFormation::isRunnerPointEnd);
  EXPECT_EQ(s.controller->moveSpeed, 0);
  EXPECT_EQ(s.Count("CheeringCrowd"), 0);  // door runners are left: no game-over sequence
}

TEST(BossFight, MoreBossesThanRunnersDoubleUpAndEndTheLevelThroughTheFortressOnce) {
  CombatScene s(5);
  s.AddStateMachine();
  s.AddRunners(3);
  s.AddFortress();
  s.Step();
  s.fortress->GenerateBossGroup(6);
  tv::Ref<tv::GameObject> fireworks = s.fortress->blastEffectright;
  int gameovers = 0;
  UIManager::onGameoverSet.Add([&] { ++gameovers; });
  bool doubled = false;
  for (int f = 0; f < 60 * 20; ++f) {
    s.Step();
    int withTarget = 0;
    for (BossFight* b : Bosses()) withTarget += b->targetRunner ? 1 : 0;
    doubled = doubled || withTarget > 3;
  }
  EXPECT_TRUE(doubled);  // surplus bosses took runners already taken
  EXPECT_EQ(s.RunnerCount(), 0);
  EXPECT_TRUE(Runner::runnerObjs.empty());
  EXPECT_TRUE(BossFight::isLevelGameOverCalled);
  EXPECT_EQ(s.Count("CheeringCrowd"), 1);
  EXPECT_FALSE(fireworks);        // cleared by the fortress's game over
  EXPECT_FALSE(s.fortress->parent);
  EXPECT_EQ(gameovers, 1);
  EXPECT_EQ(UIManager::gameState, UIManager::GameState::GAMEOVER);
}

TEST(BossFight, ASquadWithoutDoorRunnersLosesAtTheFirstPassOfTheFirstBoss) {
  CombatScene s;
  s.AddStateMachine();
  s.formation->AddRunnersCash(4);  // bought: not door runners
  s.AddFortress();
  s.Step();
  s.fortress->GenerateBossGroup(1);
  s.Step();  // the boss starts
  EXPECT_TRUE(BossFight::isLevelGameOverCalled);
  EXPECT_EQ(s.Count("CheeringCrowd"), 1);
  EXPECT_TRUE(s.fortress->blastEffectleft->activeSelf());
  EXPECT_EQ(s.fortress->animator->currentState(), "BossDance");
  s.engine->StepSeconds(2.0f);
  EXPECT_NE(UIManager::gameState, UIManager::GameState::GAMEOVER);
  s.engine->StepSeconds(0.2f);
  EXPECT_EQ(UIManager::gameState, UIManager::GameState::GAMEOVER);
}

TEST(BossFight, ExplosionColourIsDrawnOnceAndTheLastMaterialIsNeverUsed) {
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    CombatScene s(seed);
    s.AddRunners(2);
    s.AddFortress();
    s.Step();
    s.fortress->GenerateBossGroup(1);
    BossFight* b = Bosses()[0];
    tv::Ref<tv::ParticleSystem> boom = b->explodeParticle;
    tv::Ref<BossFight> alive(b);
    for (int f = 0; f < 60 * 15 && alive; ++f) s.Step();
    ASSERT_FALSE(alive);
    ASSERT_TRUE(boom) << "the explosion outlives its boss by 3 s";
    EXPECT_TRUE(boom->startColor == BossFight().red || boom->startColor == squadtest::kSquadColor);
    auto* pr = boom->transform()->GetChild(0)->gameObject()->GetComponent<tv::ParticleSystemRenderer>();
    ASSERT_TRUE(pr->sharedMaterial);
    EXPECT_NE(pr->sharedMaterial->name, "Never");
  }
}

TEST(BossFight, ABossOverTheGateTriggerOpensTheGates) {
  CombatScene s;
  s.AddRunners(2);
  s.AddFortress({0, 0, 10}, 20.0f);  // bosses stand on the gate trigger
  s.Step();
  EXPECT_FALSE(s.fortress->isDoorOpen);
  s.fortress->GenerateBossGroup(1);
  s.Step(2);
  EXPECT_TRUE(s.fortress->isDoorOpen);
}

}  // namespace

namespace {

// Mended: a boss whose runner is gone before its own kill (another boss took it) used to stand for
// good, so the boss list never emptied and a level with runners left never ended. It picks again.
// A boss turns to face its runner every frame: with the runner turning, still, and back to an
// earlier turn (and -0 against +0), the boss's rotation is bit for bit what setting the Euler
// angles from the runner's would give.
TEST(BossFight, AnApproachingBossFacesItsRunnerExactlyAsItsEulerAnglesSay) {
  CombatScene s(1);
  s.AddRunners(1);
  s.AddFortress();
  s.Step();
  s.fortress->GenerateBossGroup(1);
  BossFight* boss = Bosses()[0];
  boss->moveSpeed = 0.01f;  // a long approach
  for (int f = 0; f < 600 && !boss->targetRunner; ++f) s.Step();
  ASSERT_TRUE(boss->targetRunner);
  tv::Transform* rt = boss->targetRunner->transform();
  const std::vector<tv::Vec3> turns{{0, 30, 0}, {0, 30, 0}, {0, -0.0f, 0}, {0, 0, 0}, {10, 200, -5},
                                    {10, 200, -5}, {0, 30, 0}, {-0.0f, 0, -0.0f}};
  for (const tv::Vec3& e : turns) {
    rt->SetEulerAngles(e);
    boss->ApproachStep();
    const tv::Quat want = tv::EulerToQuat(rt->eulerAngles() - tv::Vec3(0, 180, 0));
    const tv::Quat got = boss->transform()->rotation();
    tv::Transform* probe = tv::GameObject::Create("probe")->transform();
    probe->SetRotation(want);
    const tv::Quat set = probe->rotation();
    EXPECT_EQ(std::memcmp(&got, &set, sizeof got), 0) << e.x << " " << e.y << " " << e.z;
  }
}

TEST(BossFight, ABossWhoseRunnerWentElsewherePicksAnotherSoTheFightEnds) {
  CombatScene s(2);
  s.AddRunners(4);
  s.AddFortress();
  s.Step();
  s.fortress->GenerateBossGroup(2);
  BossFight* first = Bosses()[0];
  for (int f = 0; f < 600 && !first->isPlayerDeathCalled; ++f) s.Step();
  ASSERT_TRUE(first->isPlayerDeathCalled);
  ASSERT_TRUE(first->targetRunner);
  tv::Destroy(first->targetRunner->gameObject());  // gone before this boss's kill
  s.Step(2);
  EXPECT_TRUE(first->targetRunner);  // picked again
  for (int f = 0; f < 60 * 20 && !BossController::bossObjs.empty(); ++f) s.Step();
  EXPECT_TRUE(BossController::bossObjs.empty());
  EXPECT_EQ(s.RunnerCount(), 1);  // 4 - 1 taken away - 2 with the bosses
}

}  // namespace
