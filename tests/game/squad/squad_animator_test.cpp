/*
 * Raises UIManager events and reads back the runners' State integer, 1 for running and 0 for
 * standing. SquadAnimator finds the runners through runnersParent, so both tests set that field
 * before raising an event. Its subscriptions last until the component is destroyed.
 */
#include "game/squad/squad_animator.h"

#include <gtest/gtest.h>

#include "game/flow/ui_manager.h"
#include "game/squad/runner.h"
#include "game/squad/squad_formation.h"
#include "support/squad_fixture.h"

using Corvane::UIManager;
using squadtest::SquadScene;

namespace {

int State(Runner* r) { return r->animator->GetInteger("State"); }

TEST(SquadAnimator, RunnersRunInARunAndStandOtherwise) {
  SquadScene s;
  auto* animator = s.root->AddComponent<SquadAnimator>();
  animator->runnersParent = s.runners->transform();
  s.formation->AddRunnersCash(3);  // bought runners stand until the run starts
  EXPECT_EQ(State(s.RunnerAt(0)), 0);
  UIManager::onGameSet.Invoke();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(State(s.RunnerAt(i)), 1);
  for (tv::Event<>* e : {&UIManager::onGamePauseSet, &UIManager::onMenuSet, &UIManager::onLevelCompleteSet,
                         &UIManager::onGameoverSet}) {
    // Back to state 1 first, so the 0 read below comes from this event and not from the pass
    // before.
    UIManager::onGameSet.Invoke();
    e->Invoke();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(State(s.RunnerAt(i)), 0);
  }
}

TEST(SquadAnimator, DeadRunnersAreNotTouchedAndAGoneAnimatorHearsNothing) {
  SquadScene s;
  auto* animator = s.root->AddComponent<SquadAnimator>();
  animator->runnersParent = s.runners->transform();
  s.formation->AddRunnersCash(2);
  Runner* dead = s.RunnerAt(0);
  dead->Explode(false);
  UIManager::onGameSet.Invoke();
  EXPECT_EQ(State(dead), 0);
  // Explode has already taken the dead runner out of the index, with no frame in between, so place
  // 0 is now the survivor.
  EXPECT_EQ(State(s.RunnerAt(0)), 1);
  tv::Destroy(animator);
  s.Step();
  EXPECT_FALSE(UIManager::onGameSet.HasListeners());
  EXPECT_FALSE(UIManager::onGamePauseSet.HasListeners());
}

}  // namespace
