// Forward motion, slide steering with the road clamp, the drift to the centre during a charge,
// progress, the pointer reading, the follow camera and the toast.
#include "game/squad/squad_controller.h"

#include <gtest/gtest.h>

#include "game/flow/ui_manager.h"
#include "game/level/road_manager.h"
#include "game/squad/camera_follow.h"
#include "game/squad/runner.h"
#include "game/squad/slide_input.h"
#include "game/squad/squad_formation.h"
#include "platform/engine/input.h"
#include "platform/services/host_bridge.h"
#include "support/squad_fixture.h"

using Corvane::UIManager;
using squadtest::SquadScene;

namespace {

float X(SquadScene& s) { return s.root->transform()->position().x; }
float Z(SquadScene& s) { return s.root->transform()->position().z; }

TEST(SquadController, RunsForwardOnlyDuringARun) {
  SquadScene s;
  s.Step(10);
  EXPECT_EQ(Z(s), 0.0f);
  EXPECT_EQ(s.controller->moveSpeed, 12.0f);
  s.EnterGame();
  s.Step(60);
  // A frame is 1/60 s, so 60 frames at 12 units a second cover 12 units. The tolerance of 0.25
  // leaves room for one frame's 0.2; the second stretch starts with the run under way and is held
  // much closer.
  EXPECT_NEAR(Z(s), 12.0f, 0.25f);
  s.controller->moveSpeed = 6;
  const float z = Z(s);
  s.Step(60);
  EXPECT_NEAR(Z(s) - z, 6.0f, 1e-3);
}

TEST(SquadController, StraightensRunnersWhileRunning) {
  SquadScene s;
  s.AddRunners(2);
  s.RunnerAt(1)->transform()->SetEulerAngles({0, 30, 0});
  s.EnterGame();
  s.Step(2);
  EXPECT_EQ(s.RunnerAt(1)->transform()->rotation(), tv::QuatIdentity());
}

// Under a turned squad a runner unturned in its own frame is turned in the world: it is
// straightened too.
TEST(SquadController, StraightensRunnersUnderATurnedSquad) {
  SquadScene s;
  s.AddRunners(2);
  s.root->transform()->SetEulerAngles({0, 90, 0});
  // The local rotation is identity although the squad's turn gives the runner a yaw of 90 in the
  // world, so a check on the local rotation would find nothing to straighten.
  ASSERT_EQ(s.RunnerAt(0)->transform()->localRotation(), tv::QuatIdentity());
  s.EnterGame();
  s.Step(2);
  for (int i = 0; i < 2; ++i) {
    const tv::Quat q = s.RunnerAt(i)->transform()->rotation();
    // q and -q are the same rotation, so the size of w is compared: 1 means no turn. The local
    // rotation must then undo the squad's 90 degrees and cannot be identity.
    EXPECT_NEAR(std::abs(q.w), 1.0f, 1e-5f) << i;
    EXPECT_NE(s.RunnerAt(i)->transform()->localRotation(), tv::QuatIdentity()) << i;
  }
}

TEST(SquadController, SlideBlendsTowardsTheFingerAndStaysOnTheRoad) {
  SquadScene s;
  s.AddRunners(9);  // radius 0.9, limit 5 - 0.9 = 4.1
  s.EnterGame();
  // Anchors the slide at the current x, 0. GetSlideValue takes the offset from that anchor, not a
  // further step: 0.2 times 10 aims at x 2 in both calls, and a call closes 0.3 of the gap left,
  // giving 0.6 and then 1.02.
  s.controller->StoreClickedPosition();
  s.controller->GetSlideValue({0.2f, 0});  // target 2
  EXPECT_FLOAT_EQ(X(s), 0.6f);
  s.controller->GetSlideValue({0.2f, 0});
  EXPECT_FLOAT_EQ(X(s), 0.6f + 0.3f * 1.4f);
  for (int i = 0; i < 100; ++i) s.controller->GetSlideValue({3.0f, 0});
  EXPECT_NEAR(X(s), 4.1f, 1e-4);
  for (int i = 0; i < 100; ++i) s.controller->GetSlideValue({-3.0f, 0});
  EXPECT_NEAR(X(s), -4.1f, 1e-4);
  // Outside a run the slide does nothing.
  UIManager::gameState = UIManager::GameState::MENU;
  // A slide of 0 aims back at the anchor, so during a run this call would bring the squad from
  // -4.1 to -2.87.
  s.controller->GetSlideValue({0, 0});
  EXPECT_NEAR(X(s), -4.1f, 1e-4);
}

TEST(SquadController, DriftsToTheCentreDuringAChargeAndStopsWithinOneUnit) {
  SquadScene s;
  s.AddRunners(1);
  s.root->transform()->SetPosition({3, 0, 0});
  s.EnterGame();
  s.Step();
  Runner::isAttacking = true;
  s.Step(6);  // 6 frames at 12 u/s sideways: 1.2 units
  EXPECT_NEAR(X(s), 3 - 1.2f, 0.05f);
  // At 0.2 units a frame the drift comes within 1 of the centre after about ten frames in all; the
  // frames left over must not carry the squad on to 0 or past it.
  s.Step(60);
  const float stopped = X(s);
  EXPECT_GT(stopped, 0.0f);
  EXPECT_LE(stopped, 1.0f);
  EXPECT_TRUE(s.controller->reachedCenter);
  // Pushed aside again during the same charge: no second drift.
  s.root->transform()->SetPosition({-3, 0, Z(s)});
  // Thirty frames of drift could cover 6 units, so an unchanged x shows that reachedCenter blocks
  // it.
  s.Step(30);
  EXPECT_FLOAT_EQ(X(s), -3.0f);
  // Runners face the road centre 20 units ahead.
  const tv::Vec3 f = s.RunnerAt(0)->transform()->forward();
  const tv::Vec3 want = glm::normalize(tv::Vec3(0, 0, Z(s) + 20) - s.RunnerAt(0)->transform()->position());
  EXPECT_NEAR(glm::dot(f, want), 1.0f, 1e-3);
  // The charge ends: the latch clears and the next charge drifts again.
  Runner::isAttacking = false;
  // The two charges need a frame between them: the latch clears when the controller updates, not
  // when the flag is written.
  s.Step();
  EXPECT_FALSE(s.controller->reachedCenter);
  Runner::isAttacking = true;
  s.Step(30);
  EXPECT_GE(X(s), -1.0f);
}

// Progress is the squad's z over the finish's 120, without a clamp, so listeners can get values
// below 0 and above 1: -12 gives -0.1 and 132 gives 1.1. No run is entered, so the squad stays
// where the test puts it.
TEST(SquadController, ReportsProgressToTheBar) {
  SquadScene s;
  // A road whose finish is 120 ahead of the start.
  // Inactive, so the road manager builds no road of its own.
  tv::GameObject* roadGo = tv::GameObject::Create("Road");
  roadGo->SetActive(false);
  auto* road = roadGo->AddComponent<Corvane::RoadManager>();
  road->finishPos = {0, 0, 120};
  Corvane::RoadManager::instance = road;
  std::vector<float> seen;
  UIManager::updateProgressBarDelegate.Add([&](float p) { seen.push_back(p); });
  s.Step(2);  // outside a run the routine waits a frame before reporting
  ASSERT_FALSE(seen.empty());
  EXPECT_FLOAT_EQ(seen.back(), 0.0f);
  s.root->transform()->SetPosition({0, 0, -12});
  s.Step(3);
  EXPECT_FLOAT_EQ(seen.back(), -0.1f);
  s.root->transform()->SetPosition({0, 0, 132});
  s.Step(3);
  EXPECT_FLOAT_EQ(seen.back(), 1.1f);
}

// One row of the steering table: the game state and three flags as input, and whether a drag
// should move the squad. The first row steers; each of the others changes one of those four
// inputs.
struct PointerCase {
  const char* name;
  UIManager::GameState state;
  bool attacking, pointEnd, levelCompleteShown;
  bool moves;
};

class SlideReading : public ::testing::TestWithParam<PointerCase> {};

// Sends a press, a move and a release through tv::Input. SlideInput turns the pointer's travel
// into a fraction of the screen size and calls its listeners, which steer the controller. Queued
// input is read during a frame, so a Step follows each event.
TEST_P(SlideReading, DragMovesTheSquadOnlyWhenSteerable) {
  const PointerCase& c = GetParam();
  SquadScene s;
  auto* slide = s.root->AddComponent<Corvane::SlideInput>();
  slide->slideCoefficient = {1, 1};
  s.controller->slideInputRef = slide;
  tv::Ref<SquadController> ctl(s.controller);
  int downs = 0, ups = 0;
  slide->onMouseDown.Add([&, ctl] {
    ++downs;
    ctl->StoreClickedPosition();
  });
  slide->onMouseDrag.Add([ctl](tv::Vec2 v) { ctl->GetSlideValue(v); });
  slide->onMouseUp.Add([&] { ++ups; });
  s.Step();
  UIManager::gameState = c.state;
  Runner::isAttacking = c.attacking;
  SquadFormation::isRunnerPointEnd = c.pointEnd;
  s.formation->isLevelCompleteShown = c.levelCompleteShown;
  tv::Input::QueuePointerDown({270, 300});
  s.Step();
  tv::Input::QueuePointerMove({405, 500});  // +135 px of a 540 px screen: slide value 0.25
  s.Step();
  if (c.moves) {
    EXPECT_EQ(downs, 1);
    EXPECT_FLOAT_EQ(slide->moveMagnitudeX, 0.25f);
    EXPECT_FLOAT_EQ(slide->moveMagnitudeY, 200.0f / 960.0f);
    EXPECT_EQ(slide->slidePressedPos, tv::Vec3(0, -180, 0));  // centred on (270, 480)
    // The slide of 0.25 aims at x 2.5 and one drag closes 0.3 of that gap, giving 0.75. Without
    // runners the radius is 0, so the road limit of 5 plays no part.
    EXPECT_NEAR(X(s), 0.3f * 2.5f, 1e-4);
  } else {
    EXPECT_EQ(downs, 0);
    // This also holds in the Charge row because the squad starts at the centre, where a charge's
    // own drift has nothing to do.
    EXPECT_EQ(X(s), 0.0f);
  }
  tv::Input::QueuePointerUp({405, 500});
  s.Step();
  EXPECT_EQ(ups, c.moves ? 1 : 0);
  EXPECT_FALSE(slide->pressed);
  EXPECT_EQ(slide->moveMagnitudeX, 0.0f);
}

// The row's name becomes the last part of the test's name, so it must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    States, SlideReading,
    ::testing::Values(PointerCase{"Running", UIManager::GameState::GAME, false, false, false, true},
                      PointerCase{"Menu", UIManager::GameState::MENU, false, false, false, false},
                      PointerCase{"Paused", UIManager::GameState::PAUSE, false, false, false, false},
                      PointerCase{"Charge", UIManager::GameState::GAME, true, false, false, false},
                      PointerCase{"EndPoint", UIManager::GameState::GAME, false, true, false, false},
                      PointerCase{"DanceArea", UIManager::GameState::GAME, false, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A charge in the middle of a drag acts like a new press at the finger's current place:
// onMouseDown fires again, the pressed position becomes 400 - 270 = 130 from the centre, and the
// slide value returns to 0.
TEST(SlideReading, AChargeReanchorsASlideInProgress) {
  SquadScene s;
  auto* slide = s.root->AddComponent<Corvane::SlideInput>();
  s.controller->slideInputRef = slide;
  int downs = 0;
  slide->onMouseDown.Add([&] { ++downs; });
  s.EnterGame();
  s.Step();
  tv::Input::QueuePointerDown({270, 480});
  s.Step();
  tv::Input::QueuePointerMove({400, 480});
  s.Step();
  // Without a slide in progress the 0 expected after the charge would prove nothing.
  ASSERT_GT(slide->moveMagnitudeX, 0.0f);
  Runner::isAttacking = true;
  s.Step();
  EXPECT_EQ(downs, 2);
  EXPECT_EQ(slide->moveMagnitudeX, 0.0f);
  EXPECT_EQ(slide->slidePressedPos, tv::Vec3(130, 0, 0));
}

// The offset keeps the camera's starting x and y but has z -12, not -15. With the squad at z 10
// the camera therefore settles at 10 - 12 = -2, and sideways it goes no further than 2 either way.
// The 300 frames give it time to settle.
TEST(CameraFollow, TrailsTheSquadWithinTheSidewaysClampOnceARunStarts) {
  SquadScene s;
  tv::GameObject* cam = tv::GameObject::Create("Camera");
  cam->transform()->SetPosition({0, 17, -15});
  auto* follow = cam->AddComponent<CameraFollow>();
  follow->targetObject = s.root->transform();
  s.Step();
  EXPECT_EQ(follow->cameraOffset, tv::Vec3(0, 17, -12));
  // Not started: the camera stays.
  s.root->transform()->SetPosition({0, 0, 10});
  s.Step(30);
  EXPECT_EQ(cam->transform()->position(), tv::Vec3(0, 17, -15));
  UIManager::isGameStarted = true;
  s.root->transform()->SetPosition({4, 0, 10});
  s.Step(300);
  EXPECT_NEAR(cam->transform()->position().x, 2.0f, 1e-3);
  EXPECT_NEAR(cam->transform()->position().z, -2.0f, 1e-3);
  s.root->transform()->SetPosition({-7, 0, 10});
  s.Step(300);
  EXPECT_NEAR(cam->transform()->position().x, -2.0f, 1e-3);
  // The boss is beaten: the camera stops.
  UIManager::isGameCompleted = true;
  const tv::Vec3 held = cam->transform()->position();
  s.root->transform()->SetPosition({0, 0, 80});
  s.Step(30);
  EXPECT_EQ(cam->transform()->position(), held);
}

TEST(SquadController, ToastsAreRecordedAndNeedNoHost) {
  SquadScene s;
  s.controller->ShowToastMessage("Not enough coins");
  s.controller->ShowToastMessage("No internet");
  // Whole lists are compared, so both logs must keep the call order and be empty when the test
  // starts.
  const std::vector<std::string> both{"Not enough coins", "No internet"};
  EXPECT_EQ(SquadController::toastLog, both);
  EXPECT_EQ(tv::HostBridge::Toasts(), both);  // handed to the host, which shows them
}

}  // namespace
