// The fortress ending: the run-on to the dance area once the boss list is empty, the dance, the
// kick and the flag, the state forced back to GAME until the level completes 6 s after the dance
// area, and the empty squad that loses instead.

#include <gtest/gtest.h>

#include "game/combat/boss_controller.h"
#include "game/flow/ui_manager.h"
#include "game/squad/runner.h"
#include "game/squad/squad_controller.h"
#include "game/squad/squad_formation.h"
#include "platform/media/animator.h"
#include "support/combat_fixture.h"

using combattest::CombatScene;
using Corvane::UIManager;

namespace {

// The squad after a won fight: the end point set, paused, the boss list empty.
struct WonFight : CombatScene {
  int pauses = 0, gameSets = 0, completes = 0, gameovers = 0;
  explicit WonFight(int runners) {
    AddStateMachine();
    AddRunners(runners);
    AddFortress({0, 0, 80}, 20, 30);
    Step();
    UIManager::onGamePauseSet.Add([this] { ++pauses; });
    UIManager::onGameSet.Add([this] { ++gameSets; });
    UIManager::onLevelCompleteSet.Add([this] { ++completes; });
    UIManager::onGameoverSet.Add([this] { ++gameovers; });
    SquadFormation::isRunnerPointEnd = true;
    UIManager::gameState = UIManager::GameState::PAUSE;
  }
  const std::string& StateOf(int i) { return RunnerAt(i)->animator->currentState(); }
};

TEST(FortressEnding, BeatenBossesSendTheSquadOnToDanceKickRaiseTheFlagAndCompleteSixSecondsLater) {
  WonFight s(4);
  tv::Transform* flag = s.fortress->fortFlag->transform();
  tv::Transform* boss = s.fortress->enemyBossAttack->transform();
  int reached = -1, complete = -1;
  bool kicked = false, flew = false;
  float stopZ = 0;
  for (int f = 0; f < 60 * 12 && complete < 0; ++f) {
    s.Step();
    if (reached < 0 && s.formation->isLevelCompleteShown) {
      reached = f;
      stopZ = s.root->transform()->position().z;
      EXPECT_EQ(UIManager::gameState, UIManager::GameState::PAUSE);
      EXPECT_TRUE(s.fortress->blastEffectleft->activeSelf());
      EXPECT_TRUE(s.fortress->blastEffectright->activeSelf());
      for (int i = 1; i < 4; ++i) EXPECT_EQ(s.StateOf(i), "Dance");
      EXPECT_EQ(s.StateOf(0), "Run");  // the flag host walks to the gate
      EXPECT_EQ(s.Count("CheeringCrowd"), 1);
    } else if (reached >= 0 && UIManager::gameState != UIManager::GameState::LEVELCOMPLETE) {
      // Forced back to GAME every frame, yet the squad stays where the dance area stopped it.
      EXPECT_EQ(UIManager::gameState, UIManager::GameState::GAME) << f;
      EXPECT_EQ(s.root->transform()->position().z, stopZ);
    }
    kicked = kicked || s.StateOf(0) == "Kick";
    flew = flew || s.fortress->animator->currentState() == "FloatFly";
    if (UIManager::gameState == UIManager::GameState::LEVELCOMPLETE) complete = f;
  }
  ASSERT_GE(reached, 0);
  ASSERT_GE(complete, 0);
  EXPECT_NEAR((complete - reached) / 60.0, 6.0, 1.5 / 60);
  EXPECT_EQ(s.pauses, 1);
  EXPECT_GT(s.gameSets, 60 * 6);  // raised on every frame of the run-on and the dance
  EXPECT_EQ(s.completes, 1);
  EXPECT_EQ(s.gameovers, 0);
  EXPECT_TRUE(kicked);
  EXPECT_TRUE(flew);
  EXPECT_EQ(s.fortress->animator->currentState(), "FallDown");
  EXPECT_NEAR(flag->localPosition().y, 4, 1e-4);
  EXPECT_NEAR(boss->localPosition().y, 0, 1e-4);
  EXPECT_NEAR(boss->localPosition().z, 23, 1e-4);
  EXPECT_EQ(s.StateOf(0), "Dance");
  EXPECT_FALSE(SquadFormation::isRunnerPointEnd);
  EXPECT_FALSE(s.fortress->blastEffectright);
  EXPECT_FALSE(s.fortress->parent);
  EXPECT_EQ(s.Count("WinComplete"), 1);
  EXPECT_TRUE(UIManager::isGameCompleted);
}

TEST(FortressEnding, ALoneRunnerDancesAloneAsTheFlagHost) {
  WonFight s(1);
  s.engine->StepSeconds(7);  // before the level completes
  ASSERT_TRUE(s.formation->isLevelCompleteShown);
  EXPECT_EQ(s.RunnerCount(), 1);
  EXPECT_NEAR(s.RunnerAt(0)->transform()->localPosition().x, -0.49f, 1e-3);  // at the end of the kick run
  EXPECT_NEAR(s.fortress->fortFlag->transform()->localPosition().y, 4, 1e-4);
  EXPECT_EQ(s.StateOf(0), "Dance");
}

TEST(FortressEnding, AnEmptySquadAtTheEndPointLosesAndNeverDances) {
  WonFight s(2);
  s.formation->DestroyRunners(2);
  s.Step(3);
  EXPECT_EQ(UIManager::gameState, UIManager::GameState::GAMEOVER);
  EXPECT_EQ(s.gameovers, 1);
  EXPECT_EQ(s.pauses, 0);
  EXPECT_FALSE(s.formation->isFinishLineReached);
  EXPECT_FALSE(s.fortress->blastEffectleft->activeSelf());
  s.Step(60);
  EXPECT_EQ(s.gameovers, 1);  // GAMEOVER is never left for a second ending
}

TEST(FortressEnding, NothingHappensWhileABossIsLeft) {
  WonFight s(3);
  BossController::bossObjs.push_back(s.fortress->gameObject());  // one boss still listed
  s.Step(120);
  EXPECT_EQ(UIManager::gameState, UIManager::GameState::PAUSE);
  EXPECT_FALSE(s.formation->isFinishLineReached);
  EXPECT_EQ(s.gameSets, 0);
  BossController::bossObjs.clear();
  s.Step();
  EXPECT_EQ(UIManager::gameState, UIManager::GameState::GAME);
  EXPECT_TRUE(s.formation->isFinishLineReached);
  EXPECT_EQ(s.controller->moveSpeed, 12);
}

}  // namespace
