// The numbers behind the squad: spiral slots, shield sizes, the road clamp, progress, the camera
// spring and the boss-group sizes.
#include <gtest/gtest.h>

#include <set>

#include "game/squad/camera_follow.h"
#include "game/squad/squad_controller.h"
#include "game/squad/squad_detection.h"
#include "game/squad/squad_formation.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"

namespace {

struct SlotCase {
  int n;
  float radiusFactor, angleFactor;
  tv::Vec3 slot;
};

class SpiralSlots : public ::testing::TestWithParam<SlotCase> {};

TEST_P(SpiralSlots, MatchTheGoldenAngleSpiral) {
  const SlotCase& c = GetParam();
  tv::Vec3 s = SquadFormation::SpiralSlot(c.n, c.radiusFactor, c.angleFactor);
  EXPECT_NEAR(s.x, c.slot.x, 1e-4);
  EXPECT_EQ(s.y, 0.0f);
  EXPECT_NEAR(s.z, c.slot.z, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(RunFormation, SpiralSlots,
                         ::testing::Values(SlotCase{1, 0.3f, 1, {-0.2212f, 0, 0.2027f}},
                                           SlotCase{2, 0.3f, 1, {0.0370f, 0, -0.4226f}},
                                           SlotCase{3, 0.3f, 1, {0.3163f, 0, 0.4122f}},
                                           // The looser fight spiral.
                                           SlotCase{1, 0.5f, 0.47f, {0.2143f, 0, 0.4518f}}));

TEST(ShieldBubble, ScaleByRunnerCount) {
  const std::pair<int, float> cases[] = {{0, 0.6f},   {9, 0.6f},   {10, 0.7f},  {49, 0.7f},  {50, 0.9f},
                                         {99, 0.9f},  {100, 1.0f}, {149, 1.0f}, {150, 1.25f}, {5000, 1.25f}};
  for (auto [runners, scale] : cases) EXPECT_FLOAT_EQ(SquadFormation::ShieldBubbleScale(runners), scale) << runners;
}

TEST(SlideClamp, KeepsTheTargetOnTheRoad) {
  EXPECT_FLOAT_EQ(SquadController::ClampSlideTarget(1.5f, 4), 1.5f);
  EXPECT_FLOAT_EQ(SquadController::ClampSlideTarget(-7, 4), -4);
  EXPECT_FLOAT_EQ(SquadController::ClampSlideTarget(7, 4), 4);
  // A squad wider than the road: the bounds cross (-L = 1 > L = -1); below -L gives -L, anything
  // else gives L.
  EXPECT_FLOAT_EQ(SquadController::ClampSlideTarget(0, -1), 1);
  EXPECT_FLOAT_EQ(SquadController::ClampSlideTarget(5, -1), -1);
  EXPECT_FLOAT_EQ(SquadController::ClampSlideTarget(1, -1), -1);
}

TEST(Progress, ZeroAtStartOneAtFinishUnclamped) {
  EXPECT_FLOAT_EQ(SquadController::Progress(10, 10, 110), 0);
  EXPECT_FLOAT_EQ(SquadController::Progress(10, 60, 110), 0.5f);
  EXPECT_FLOAT_EQ(SquadController::Progress(10, 110, 110), 1);
  EXPECT_LT(SquadController::Progress(10, 0, 110), 0);
  EXPECT_GT(SquadController::Progress(10, 130, 110), 1);
}

TEST(CameraSpring, ClampsSidewaysGoalAndKeepsOffset) {
  const tv::Vec3 offset(0, 10, -8);
  EXPECT_EQ(CameraFollow::Goal({3.5f, 0, 40}, offset), tv::Vec3(2, 10, 32));
  EXPECT_EQ(CameraFollow::Goal({-9, 0, 40}, offset), tv::Vec3(-2, 10, 32));
  EXPECT_EQ(CameraFollow::Goal({1, 0, 40}, offset), tv::Vec3(1, 10, 32));
}

TEST(CameraSpring, StepFollowsTheFormulaAndNeverOvershoots) {
  tv::Vec3 v(0);
  const float dt = 1.0f / 60, smooth = 0.3f;
  tv::Vec3 x = CameraFollow::SmoothDampStep({0, 0, 0}, {0, 0, 10}, v, smooth, dt);
  // One step by hand: omega = 2 / 0.3, t = omega dt, k = 1 / (1 + t + 0.48 t^2 + 0.235 t^3).
  const float omega = 2 / smooth, t = omega * dt, k = 1 / (1 + t + 0.48f * t * t + 0.235f * t * t * t);
  const float c = -10, vp = (0 + omega * c) * dt;
  EXPECT_NEAR(x.z, 10 + (c + vp) * k, 1e-5);
  EXPECT_NEAR(v.z, (0 - omega * vp) * k, 1e-4);
  // Converges on a still goal without passing it.
  for (int i = 0; i < 600; ++i) {
    tv::Vec3 next = CameraFollow::SmoothDampStep(x, {0, 0, 10}, v, smooth, dt);
    EXPECT_LE(next.z, 10.0f);
    EXPECT_GE(next.z, x.z);
    x = next;
  }
  EXPECT_NEAR(x.z, 10, 1e-3);
  // A huge velocity towards the goal would jump past it: the step lands on the goal and stops.
  tv::Vec3 fast(0, 0, 1000);
  tv::Vec3 landed = CameraFollow::SmoothDampStep({0, 0, 9.9f}, {0, 0, 10}, fast, smooth, dt);
  EXPECT_EQ(landed, tv::Vec3(0, 0, 10));
  EXPECT_EQ(fast, tv::Vec3(0));
}

struct BoundsCase {
  int n, lo, mid, hi;
};

TEST(BossGroup, BoundsRoundHalvesToEven) {
  const BoundsCase cases[] = {{0, 0, 0, 0},  {1, 0, 10, 2}, {2, 1, 2, 4},   {3, 1, 2, 6},
                              {4, 1, 3, 8},  {10, 3, 8, 20}, {9, 3, 8, 18}, {15, 5, 12, 30}};
  // n = 3: 3 / 1.2 = 2.5 rounds to 2; n = 15: 12.5 rounds to 12; 9 / 3 = 3 exactly.
  for (const BoundsCase& c : cases) {
    auto b = SquadDetection::BossGroupBoundsFor(c.n);
    EXPECT_EQ(b.lo, c.lo) << c.n;
    EXPECT_EQ(b.mid, c.mid) << c.n;
    EXPECT_EQ(b.hi, c.hi) << c.n;
  }
}

struct DrawCase {
  int n;
  bool hazardLoss;
  std::set<int> possible;
};

class BossGroupDraw : public ::testing::TestWithParam<DrawCase> {};

TEST_P(BossGroupDraw, ResultsAreExactlyThePossibleOnes) {
  const DrawCase& c = GetParam();
  tv::Random::InitState(1234 + uint64_t(c.n) * 2 + c.hazardLoss);
  tv::Log::SetEnabled(false);  // every draw logs a line
  std::set<int> seen;
  for (int i = 0; i < 4000; ++i) seen.insert(SquadDetection::DrawBossGroupSize(c.n, c.hazardLoss));
  tv::Log::SetEnabled(true);
  EXPECT_EQ(seen, c.possible);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, BossGroupDraw,
    ::testing::Values(DrawCase{1, false, {0, 2, 3, 4, 5, 6, 7, 8, 9}}, DrawCase{1, true, {0}},
                      DrawCase{2, false, {1}}, DrawCase{2, true, {1, 3}}, DrawCase{3, false, {1}},
                      DrawCase{3, true, {1, 2, 4, 5}}, DrawCase{4, false, {1, 2}},
                      DrawCase{4, true, {1, 2, 3, 5, 6, 7}}, DrawCase{10, false, {3, 4, 5, 6, 7}},
                      DrawCase{10, true, {3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
                      // An empty squad can only draw 0 (it never differs from the count): taken at
                      // once instead of drawing forever.
                      DrawCase{0, false, {0}}, DrawCase{0, true, {0}}));

}  // namespace
