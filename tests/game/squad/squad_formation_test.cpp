/*
 * Checks how runners are added, placed and removed, and what follows from their count: radius,
 * label, shield bubble and the lost level. A runner's index among the squad's children picks its
 * spiral slot and, at creation, its name. The work of a frame depends on static flags that the
 * tests write between steps. Removal takes effect when a frame ends, so a Step must come before
 * the new count is read.
 */
#include "game/squad/squad_formation.h"

#include <gtest/gtest.h>

#include "game/flow/ui_manager.h"
#include "game/squad/runner.h"
#include "support/squad_fixture.h"

using squadtest::SquadScene;

namespace {

int AnimatorState(Runner* r) { return r->animator->GetInteger("State"); }

TEST(SquadFormation, RunnersCloseTenPercentOfTheGapEachFrameOfARun) {
  SquadScene s;
  s.AddRunners(3);
  s.Step();  // Start: the first pass runs in the menu, so nothing moves yet
  EXPECT_EQ(s.RunnerAt(1)->transform()->localPosition(), tv::Vec3(0));
  s.EnterGame();
  s.Step();
  for (int i = 0; i < 3; ++i) {
    // Child i takes slot i + 1. The first pass of the run leaves 0.9 of the gap; after 120 more,
    // 0.9 to the power 121 is left, about 0.000003, well inside the tolerance below.
    const tv::Vec3 slot = SquadFormation::SpiralSlot(i + 1, 0.3f, 1);
    EXPECT_NEAR(glm::length(s.RunnerAt(i)->transform()->localPosition() - 0.1f * slot), 0, 1e-5) << i;
  }
  s.Step(120);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(glm::length(s.RunnerAt(i)->transform()->localPosition() - SquadFormation::SpiralSlot(i + 1, 0.3f, 1)),
                0, 1e-3);
}

TEST(SquadFormation, HoldsPlacesWhileAnEnemyChargesOrAtTheEndPoint) {
  SquadScene s;
  s.AddRunners(2);
  s.EnterGame();
  s.Step(2);
  // Two frames close at most 19% of the gap, so the runners would still be moving if nothing held
  // them, and the exact comparisons below would fail.
  const tv::Vec3 before = s.RunnerAt(1)->transform()->localPosition();
  Runner::isAttacking = true;
  s.Step(5);
  EXPECT_EQ(s.RunnerAt(1)->transform()->localPosition(), before);
  Runner::isAttacking = false;
  SquadFormation::isRunnerPointEnd = true;
  Corvane::UIManager::gameState = Corvane::UIManager::GameState::PAUSE;
  s.Step(5);
  EXPECT_EQ(s.RunnerAt(1)->transform()->localPosition(), before);
}

// The way a runner is added decides its animation, not the phase of the game: no run is entered
// here, yet door runners are in state 1. The bought ones come first as children 0 and 1, so child
// 4 is a door runner.
TEST(SquadFormation, DoorRunnersRunAndAreListedBoughtRunnersStandUnlisted) {
  SquadScene s;
  s.formation->AddRunnersCash(2);
  s.formation->AddRunners(3);
  ASSERT_EQ(s.RunnerCount(), 5);
  EXPECT_EQ(Runner::runnerObjs.size(), 3u);
  EXPECT_EQ(AnimatorState(s.RunnerAt(0)), 0);
  EXPECT_EQ(AnimatorState(s.RunnerAt(4)), 1);
  // Names follow the child index at creation.
  EXPECT_EQ(s.RunnerAt(0)->gameObject()->name, "Runner_0");
  EXPECT_EQ(s.RunnerAt(4)->gameObject()->name, "Runner_4");
  s.formation->AddRunners(0);
  s.formation->AddRunners(-3);
  s.formation->DestroyRunners(0);
  // A wrongly removed runner would still count until the frame ends, hence the Step before the
  // check.
  s.Step();
  EXPECT_EQ(s.RunnerCount(), 5);
}

TEST(SquadFormation, DestroyRemovesTheInnermostAtTheEndOfTheFrameAndNamesMayRepeat) {
  SquadScene s;
  s.AddRunners(4);
  tv::Ref<tv::GameObject> third(s.RunnerAt(2)->gameObject());
  s.formation->DestroyRunners(2);
  // Destroyed runners count until the frame ends.
  EXPECT_EQ(s.RunnerCount(), 4);
  s.Step();
  ASSERT_EQ(s.RunnerCount(), 2);
  EXPECT_EQ(s.RunnerAt(0)->gameObject(), third.get());
  EXPECT_EQ(Runner::runnerObjs.size(), 2u);  // the destroyed runners left the list
  s.formation->AddRunners(1);
  // The new runner is child 2 and takes the name a survivor already has.
  EXPECT_EQ(s.RunnerAt(2)->gameObject()->name, "Runner_2");
  // Survivors move up in the index but keep their names, so a name does not identify a runner.
  EXPECT_EQ(s.RunnerAt(0)->gameObject()->name, "Runner_2");
}

TEST(SquadFormation, RadiusGrowsWithTheRootOfTheCount) {
  SquadScene s;
  EXPECT_EQ(s.formation->GetSquadRadius(), 0.0f);
  s.AddRunners(16);
  // 0.3 times the root of 16 is 1.2. The steering clamp is 5 less this radius, so a change to the
  // formula also moves the road limit.
  EXPECT_FLOAT_EQ(s.formation->GetSquadRadius(), 0.3f * 4);
}

TEST(SquadFormation, LabelShowsTheCountAndItsFrameHidesForAnEmptySquad) {
  SquadScene s;
  tv::GameObject* frame = tv::GameObject::Create("Frame", s.root->transform());
  tv::GameObject* text = tv::GameObject::Create("Text", frame->transform());
  s.formation->squadAmountText = text->AddComponent<tv::TextLabel3D>();
  s.AddRunners(37);
  s.EnterGame();
  s.Step(2);
  EXPECT_EQ(s.formation->squadAmountText->text, "37");
  s.formation->DestroyRunners(37);
  // In the first of these frames the 37 runners still count; the second finds the squad empty.
  s.Step(2);
  EXPECT_FALSE(frame->activeSelf());
  // Never shown again in this scene, even when runners come back.
  s.AddRunners(2);
  s.Step(2);
  EXPECT_FALSE(frame->activeSelf());
}

TEST(SquadFormation, ShieldBubbleScalesToTheCrowdInHalfASecond) {
  SquadScene s;
  tv::GameObject* bubble = tv::GameObject::Create("Bubble", s.root->transform());
  bubble->SetActive(false);
  s.formation->shieldBubble = bubble;
  s.AddRunners(150);
  s.formation->RunnerShieldBubble();
  EXPECT_TRUE(bubble->activeSelf());
  // The half second is 30 frames. After 15 the scale lies between the starting 1 and the final
  // 1.25, and the 20 frames that follow run past the end.
  s.Step(15);
  const float half = bubble->transform()->localScale().x;
  EXPECT_GT(half, 1.0f);
  EXPECT_LT(half, 1.25f);
  s.Step(20);
  EXPECT_FLOAT_EQ(bubble->transform()->localScale().x, 1.25f);
  EXPECT_FLOAT_EQ(bubble->transform()->localScale().z, 1.25f);
}

TEST(SquadFormation, EmptySquadAtTheEndPointLosesTheLevel) {
  SquadScene s;
  int gameovers = 0;
  Corvane::UIManager::onGameoverSet.Add([&] { ++gameovers; });
  tv::GameObject* uiGo = tv::GameObject::Create("UI");
  uiGo->AddComponent<Corvane::UIManager>();
  s.Step();
  SquadFormation::isRunnerPointEnd = true;
  Corvane::UIManager::gameState = Corvane::UIManager::GameState::PAUSE;
  // The squad stays empty for three frames, yet the game over event must be raised once.
  s.Step(3);
  EXPECT_EQ(Corvane::UIManager::gameState, Corvane::UIManager::GameState::GAMEOVER);
  EXPECT_EQ(gameovers, 1);
}

}  // namespace

namespace {

TEST(SquadFormation, AnEmptySquadHidesItsLabelFrameAgainWhenShownFromOutside) {
  SquadScene s;
  tv::GameObject* frame = tv::GameObject::Create("Frame", s.root->transform());
  tv::GameObject* text = tv::GameObject::Create("Text", frame->transform());
  s.formation->squadAmountText = text->AddComponent<tv::TextLabel3D>();
  s.EnterGame();
  s.Step(2);
  EXPECT_FALSE(frame->activeSelf());
  frame->SetActive(true);  // as the start of a run shows it
  s.Step();
  // The count was 0 before and still is, so hiding the frame cannot depend on the count having
  // changed.
  EXPECT_FALSE(frame->activeSelf());
}

TEST(SquadFormation, ALabelGivenAfterTheFirstPassStillShowsTheCount) {
  SquadScene s;
  s.AddRunners(4);
  s.Step(2);
  tv::GameObject* frame = tv::GameObject::Create("Frame", s.root->transform());
  s.formation->squadAmountText = tv::GameObject::Create("Text", frame->transform())->AddComponent<tv::TextLabel3D>();
  // The count has been 4 since before the label was given, so the text must be written even though
  // the number is not new.
  s.Step();
  EXPECT_EQ(s.formation->squadAmountText->text, "4");
}

}  // namespace
