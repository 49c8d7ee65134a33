// A run with 500 runners on a road with hazards, enemies ahead, a key and a door pair further on,
// steered by a held finger: once warmed up, a frame allocates nothing. Once on a small squad scene
// of its own, once in the real gameplay scene (road, animated hazards, interface, services).

#include <gtest/gtest.h>

#include "game/flow/game_events.h"
#include "game/flow/ui_manager.h"
#include "game/scene/game_bootstrap.h"
#include "game/squad/squad_detection.h"
#include "game/squad/door.h"
#include "game/squad/runner.h"
#include "game/squad/slide_input.h"
#include "game/squad/squad_controller.h"
#include "game/squad/squad_formation.h"
#include "game/squad/squad_shared.h"
#include "game/squad/squad_events.h"
#include "platform/engine/input.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"
#include "support/squad_fixture.h"
#include "tests/alloc/counting_allocator.h"

using namespace squadtest;
using tv::test::ScopedAllocationCounter;

namespace {

TEST(SquadFrameAllocation, FiveHundredRunnersOnAHazardRoadAllocateNothing) {
  SquadScene s;
  auto* slide = s.root->AddComponent<Corvane::SlideInput>();
  s.controller->slideInputRef = slide;
  tv::Ref<SquadController> ctl(s.controller);
  slide->onMouseDown.Add([ctl] { ctl->StoreClickedPosition(); });
  slide->onMouseDrag.Add([ctl](tv::Vec2 v) { ctl->GetSlideValue(v); });
  int sounds = 0;
  s.On<PlaySound>([&](PlaySound&) { ++sounds; });

  s.AddRunners(500);
  // Hazards on the road ahead (reached after the counted frames), beside it, and enemies within
  // the 40-unit scan so the arrow list is walked every frame.
  for (int i = 0; i < 12; ++i) {
    s.AddBox("Saw", kObstacle, {float(i % 3) * 3 - 3, 0.5f, 90.0f + 6 * i}, {1.5f, 1, 1});
    s.AddBox("Hole", kHole, {float(i % 2) * 4 - 2, 0, 95.0f + 6 * i}, {3, 0.6f, 4});
    s.AddBox("Gate", kGate, {0, 1, 160.0f + i}, {10, 2, 1});
  }
  for (int i = 0; i < 20; ++i) s.AddSphere("Enemy", kEnemy, {float(i % 5) - 2, 0.5f, 45.0f + i}, 0.4f);
  s.AddSphere("Key", kKey, {0, 1, 120}, 0.8f);
  s.AddDoorPair(150, Bonus(BonusManager::BonusType::Add, 10), Bonus(BonusManager::BonusType::Multiply, 2));
  s.AddBox("Finish", kFinish, {0, 1, 300}, {10, 2, 1});

  s.EnterGame();
  tv::Input::QueuePointerDown({270, 300}, true);
  s.Step(60);  // warm-up: formation settles, enemies found, buffers touched
  ASSERT_EQ(s.RunnerCount(), 500);
  ASSERT_GT(SquadShared::arrowTargets.size(), 0u);

  ScopedAllocationCounter count;
  for (int f = 0; f < 120; ++f) {
    // The finger sweeps left and right: drag events every frame.
    tv::Input::QueuePointerMove({270.0f + 200.0f * float((f / 30) % 2 == 0 ? 1 : -1), 300});
    s.Step();
  }
  EXPECT_EQ(count.allocations(), 0u);
  EXPECT_EQ(s.RunnerCount(), 500);  // nothing was touched in the counted stretch
  EXPECT_GT(s.root->transform()->position().z, 30.0f);
  EXPECT_EQ(sounds, 0);
}

TEST(SquadFrameAllocation, FiveHundredRunnersInTheGameplaySceneAllocateNothing) {
  tv::Engine engine(tv::EngineConfig{.seed = 5});
  scene::GameSetup setup;
  setup.memoryStore = true;
  setup.loadScene = false;
  scene::GameBootstrap game(engine, setup);
  game.store().SetInt("LEVEL", 1);           // the second level: doors, then sliding spikes
  game.store().SetInt("PlayerCount", 499);  // 499 bought runners and the one placed in the scene
  game.LoadGameplayScene();
  engine.StepFrames(5);
  ASSERT_TRUE(tv::UI::FindButton("PlayButton"));
  tv::UI::FindButton("PlayButton")->Press();
  engine.StepFrames(5);
  ASSERT_TRUE(tv::UI::FindButton("StartButton"));
  tv::UI::FindButton("StartButton")->Press();
  tv::Input::QueuePointerDown({270, 300}, true);
  engine.StepFrames(60);
  ASSERT_EQ(Corvane::UIManager::gameState, Corvane::UIManager::GameState::GAME);
  ASSERT_EQ(SquadDetection::Instance->RunnerCount(), 500);

  ScopedAllocationCounter count;
  for (int f = 0; f < 60; ++f) {
    tv::Input::QueuePointerMove({270.0f + (f % 20 < 10 ? 120.0f : -120.0f), 300});
    engine.Step();
  }
  EXPECT_EQ(count.allocations(), 0u);
  EXPECT_EQ(SquadDetection::Instance->RunnerCount(), 500);
  scene::GameBootstrap::ResetGameStatics();
}

}  // namespace
