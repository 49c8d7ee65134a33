// The fortress: skins by level band, the boss group, the gates, the hopeless-fight shortcut and the
// game-over sequence that acts once.

#include <gtest/gtest.h>

#include "game/combat/boss_controller.h"
#include "game/combat/boss_fight.h"
#include "game/flow/ui_manager.h"
#include "game/squad/runner.h"
#include "game/squad/squad_detection.h"
#include "platform/media/animator.h"
#include "platform/media/material.h"
#include "platform/media/renderer.h"
#include "platform/store/player_prefs.h"
#include "support/combat_fixture.h"

using combattest::CombatScene;
using Corvane::UIManager;

namespace {

TEST(BossController, SkinFollowsTheBandOfTenLevels) {
  // The band changes after a multiple of ten: 10 still gives skin 0, 11 gives 1. Level 0 shares
  // the first band.
  const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {10, 0}, {11, 1}, {20, 1}, {21, 2}, {101, 10}};
  for (auto [level, skin] : cases) EXPECT_EQ(BossController::SkinIndex(level), skin) << level;

  for (auto [level, texture] : std::initializer_list<std::pair<int, std::string>>{
           {11, "fort_1"}, {5, "fort_0"}, {25, "plain"}}) {
    CombatScene s;
    // Stored before the first step, because the fortress picks its skin when it starts.
    tv::PlayerPrefs::SetInt("LEVEL", level);
    // The skin is written into the shared material, so each round needs a new one; a reused
    // material would carry the last round's texture.
    auto material = tv::Material::Create("Fort");
    material->mainTexture = "plain";
    s.engine->Build([&] {
      tv::GameObject* keep = tv::GameObject::Create("Keep");
      auto* r = keep->AddComponent<tv::MeshRenderer>();
      r->sharedMaterial = material;
      auto* f = keep->AddComponent<BossController>();
      f->fortRend = r;
      // Two textures cover skins 0 and 1; level 25 asks for skin 2 and finds none.
      f->fortTexture = {tv::Texture::Get("fort_0"), tv::Texture::Get("fort_1")};
    });
    s.Step();
    EXPECT_EQ(material->mainTexture, texture) << "stored level " << level;  // past the list: unchanged
  }
}

TEST(BossController, BossesComeTenDeepInTheContainerAndAreListed) {
  CombatScene s;
  // Odd values on purpose: x and y must come through unchanged, while z 3 must be replaced by 10.
  s.bossTemplate->transform()->SetLocalPosition({1.5f, 0.25f, 3});
  s.AddFortress({0, 0, 40});
  s.fortress->GenerateBossGroup(0);
  // A count of zero is allowed and adds nothing.
  EXPECT_TRUE(BossController::bossObjs.empty());
  s.fortress->GenerateBossGroup(3);
  ASSERT_EQ(BossController::bossObjs.size(), 3u);
  for (const auto& b : BossController::bossObjs) {
    EXPECT_EQ(b->transform()->parent(), s.fortress->parent.get());
    EXPECT_EQ(b->transform()->localPosition(), tv::Vec3(1.5f, 0.25f, 10));
  }
  tv::Destroy(BossController::bossObjs[1].get());
  s.Step();
  EXPECT_EQ(BossController::bossObjs.size(), 2u);  // a destroyed boss leaves the list
}

TEST(BossController, GatesOpenOnceAndHideTheInGameScreen) {
  CombatScene s;
  s.AddStateMachine();
  tv::GameObject* game = tv::GameObject::Create("GAME");
  s.ui->GAME = game;
  s.AddFortress();
  s.Step();
  s.ui->canvases = {game};
  // The left door may not start at zero, so its swing is measured from here.
  const float leftYaw = s.fortress->leftDoorFort->transform()->localEulerAngles().y;
  s.fortress->DoorsOpenFort();
  s.engine->StepSeconds(0.6f);
  // The doors must still end a single 120 degree turn from where they began.
  s.fortress->DoorsOpenFort();  // a second time does nothing
  s.engine->StepSeconds(0.6f);
  auto yaw = [](tv::GameObject* g) {
    float y = g->transform()->localEulerAngles().y;
    // Brings the angle into the range around zero: a right door at 240 reads as -120.
    return y > 180 ? y - 360 : y;
  };
  EXPECT_NEAR(yaw(s.fortress->leftDoorFort.get()) - leftYaw, 120, 0.5f);
  EXPECT_NEAR(yaw(s.fortress->rightDoorFort.get()), -120, 0.5f);
  // Opening drops the screen reference as well as hiding the object, hence the separate check on
  // the local pointer.
  EXPECT_FALSE(s.ui->GAME);
  EXPECT_FALSE(game->activeSelf());
}

TEST(BossController, ARunnerOverTheGateTriggerOpensTheGatesUnlessShielded) {
  for (bool shield : {false, true}) {
    CombatScene s;
    s.AddRunners(1);
    s.AddFortress();
    s.Step();
    // The shield flag is static and has to be set before the trigger appears under the squad,
    // since contact is what opens the gates.
    Runner::isShieldOn = shield;
    s.AddBox("GateTriggerUnderTheSquad", squadtest::kGate, {0, 0, 0}, {4, 2, 1});
    s.Step(2);
    EXPECT_EQ(s.fortress->isDoorOpen, !shield);
  }
}

TEST(BossController, AHopelessFightOfMoreThanTenRunnersEndsAfterTenSecondsOfRealTime) {
  // The two sides of the limit: ten runners must fight on, eleven are cut short. Both face two
  // more bosses than there are runners, so only the squad's size differs.
  for (int runners : {10, 11}) {
    CombatScene s;
    s.AddStateMachine();
    // Without this the bosses would reach the squad and the runner count would fall for another
    // reason.
    s.bossTemplate->GetComponent<BossFight>()->detectionDistance = 0.1f;  // they stand still
    s.AddRunners(runners);
    s.AddFortress({0, 0, 60});
    s.Step();
    s.fortress->GenerateBossGroup(runners + 2);
    s.detection->StartRoutine(BossController::DestroyAllEnemies(s.fortress, runners + 2));
    // 9.9 s and then 0.2 s more straddle the ten-second mark, so an early ending and a late one
    // both fail.
    s.engine->StepSeconds(9.9f);
    EXPECT_EQ(s.RunnerCount(), runners);
    s.engine->StepSeconds(0.2f);
    if (runners == 10) {
      EXPECT_EQ(s.RunnerCount(), 10) << "ten or fewer fight it out";
      continue;
    }
    EXPECT_EQ(s.RunnerCount(), 0);
    for (const auto& b : BossController::bossObjs)
      EXPECT_EQ(b->GetComponent<BossFight>()->animator->currentState(), "BossDance");
    // The game-over state follows the dance after a delay, so it is checked about 12.3 s in.
    s.engine->StepSeconds(2.2f);
    EXPECT_EQ(UIManager::gameState, UIManager::GameState::GAMEOVER);
  }
}

TEST(BossController, TheGameOverSequenceActsOnceEvenWhenStartedTwice) {
  CombatScene s;
  s.AddStateMachine();
  s.AddFortress();
  s.Step();
  int gameovers = 0;
  UIManager::onGameoverSet.Add([&] { ++gameovers; });
  // Both sequences run side by side from the same frame, so each is still waiting when the other
  // reaches its ending.
  s.fortress->StartRoutine(BossController::ShowGameOver(s.fortress));
  s.fortress->StartRoutine(BossController::ShowGameOver(s.fortress));
  s.engine->StepSeconds(2.0f);
  // At 2 s the blast effect is still there; within the next 0.2 s it and the boss container must
  // be gone.
  EXPECT_TRUE(s.fortress->blastEffectright);
  s.engine->StepSeconds(0.2f);
  EXPECT_FALSE(s.fortress->blastEffectright);
  EXPECT_FALSE(s.fortress->parent);
  // Two sequences reached the end but only one may announce it, or listeners would handle the same
  // loss twice.
  EXPECT_EQ(gameovers, 1);
  EXPECT_EQ(s.Count("CheeringCrowd"), 2);
}

}  // namespace
