/*
 * Checks the tween library from the outside: each engine-backed test creates objects, starts
 * tweens through the DO functions, steps a running engine in 1/60 s frames and then reads back
 * transforms, handles, callback counts and the global tween count. Time moves only when a test
 * steps frames, so expected values follow from frame counts, such as 15 frames being half of a 0.5
 * s tween. Many tests step a little past the end so that rounding in summed frame times cannot
 * leave a tween one frame short. Callbacks capture test locals by reference, so those locals must
 * outlive the frames that run them. The last test runs without an engine.
 */
#include <cmath>
#include <vector>

#include "platform/tween/tween_manager.h"
#include "tween_fixture.h"

namespace tv::test {
namespace {

using ::testing::ElementsAre;

class Tweens : public TweenTest {};

TEST_F(Tweens, TransformTweensReachTheirEndsExactly) {
  Transform* parent = Make("parent", Vec3(10, 0, 0));
  Transform* t = Make("t");
  t->SetParent(parent, false);
  Transform* s = Make("s");
  Transform* r = Make("r");
  DOMove(t, Vec3(1, 2, 3), 0.5f).SetEase(EaseType::InOutCubic);
  DOScale(s, Vec3(2, 3, 4), 0.5f);
  DOLocalRotate(r, Vec3(0, 90, 0), 0.5f);
  // 15 frames are 0.25 s of 0.5 s. The eased move is then about half done, some 4.8 units from the
  // end, well above the 0.5 asked for.
  Frames(15);
  // Half way the world move is under way, not done.
  EXPECT_GT(Distance(t->position(), Vec3(1, 2, 3)), 0.5f);
  // 31 frames in total, one more than 0.5 s needs.
  Frames(16);
  EXPECT_EQ(t->position(), Vec3(1, 2, 3));
  // The world end less the parent's offset gives 1 - 10 = -9. This value goes through the parent
  // conversion, so it gets a tolerance where the world position is compared exactly.
  EXPECT_THAT(t->localPosition(), Near3(Vec3(-9, 2, 3), 1e-5f));
  EXPECT_EQ(s->localScale(), Vec3(2, 3, 4));
  EXPECT_LT(AngleBetween(r->localRotation(), EulerToQuat(Vec3(0, 90, 0))), 0.01f);
  EXPECT_EQ(TweenCount(), 0);
}

TEST_F(Tweens, SingleAxisTweensLeaveTheOtherAxesToOthers) {
  Transform* t = Make("t", Vec3(1, 1, 1));
  DOLocalMoveX(t, 5, 0.5f);
  // Ends at 0.25 s while the X tween goes on to 0.5 s. If the X tween wrote back a whole vector
  // remembered from its start, y would return to 1 instead of staying at -3.
  DOLocalMoveY(t, -3, 0.25f);
  DOScaleZ(t, 2, 0.5f);
  Seconds(1);
  EXPECT_EQ(t->localPosition(), Vec3(5, -3, 1));
  EXPECT_EQ(t->localScale(), Vec3(1, 1, 2));
}

TEST_F(Tweens, StartValueIsReadWhenTheTweenStartsNotWhenCreated) {
  Transform* t = Make("t");
  // The object stands at 0 here but at 4 when the delay runs out, so the result shows which of the
  // two was taken as the start.
  Tween tw = DOLocalMoveX(t, 10, 1).SetEase(EaseType::Linear).SetDelay(0.5f);
  t->SetLocalPosition(Vec3(4, 0, 0));  // before it starts
  Seconds(0.5f);
  Frames(30);  // half of the move
  // Half way from 4 to 10 is 7; a start read at creation would give 5. One frame moves 0.1, so the
  // tolerance covers two frames.
  EXPECT_NEAR(t->localPosition().x, 7, 0.2f);
  EXPECT_TRUE(tw.IsPlaying());
  // Elapsed time leaves out the 0.5 s delay.
  EXPECT_NEAR(tw.Elapsed(), 0.5f, 0.02f);
}

TEST_F(Tweens, RelativeAddsTheEndToTheStart) {
  Transform* t = Make("t", Vec3(2, 0, 0));
  DOLocalMove(t, Vec3(1, 1, 0), 0.2f).SetRelative();
  // The single number applies to each axis: scale 1 plus 1 gives 2.
  DOScale(t, 1.0f, 0.2f).SetRelative();
  Seconds(0.5f);
  EXPECT_EQ(t->localPosition(), Vec3(3, 1, 0));
  EXPECT_EQ(t->localScale(), Vec3(2, 2, 2));
}

struct LoopCase {
  const char* name;
  int loops;
  LoopType type;
  float endX;  // after every loop
  // Needs one entry per loop, since the test compares its size with the number of steps seen.
  std::vector<float> xAfterEachLoop;
};

class Loops : public TweenTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(Loops, EachLoopTypeEndsWhereItShould) {
  const LoopCase& c = GetParam();
  Transform* t = Make("t");
  int steps = 0, completes = 0;
  std::vector<float> seen;
  DOLocalMoveX(t, 2, 0.5f)
      .SetEase(EaseType::Linear)
      .SetLoops(c.loops, c.type)
      .OnStepComplete([&] {
        // Reads the position inside the callback, so the loop's end value must be written before
        // the step is reported.
        ++steps;
        seen.push_back(t->localPosition().x);
      })
      .OnComplete([&] { ++completes; });
  // Covers all the loops and half a second more, in which a surplus step or completion would show
  // up.
  Seconds(0.5f * c.loops + 0.5f);
  EXPECT_EQ(steps, c.loops);
  EXPECT_EQ(completes, 1);
  EXPECT_NEAR(t->localPosition().x, c.endX, 1e-5f);
  // Stops the test on a mismatch, because the loop below indexes both vectors with the same i.
  ASSERT_EQ(seen.size(), c.xAfterEachLoop.size());
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], c.xAfterEachLoop[i], 1e-5f) << "loop " << i;
}

// Each loop moves x by 2. Restart ends each loop at 2, Yoyo alternates between 2 and 0 and so ends
// by the parity of the count, and Incremental starts each loop where the last ended: 2, 4, 6. The
// lambda turns the case name into the test's suffix, so names must be unique and hold only
// characters gtest accepts.
INSTANTIATE_TEST_SUITE_P(
    Types, Loops,
    ::testing::Values(LoopCase{"Restart", 3, LoopType::Restart, 2, {2, 2, 2}},
                      LoopCase{"YoyoEven", 2, LoopType::Yoyo, 0, {2, 0}},
                      LoopCase{"YoyoOdd", 3, LoopType::Yoyo, 2, {2, 0, 2}},
                      LoopCase{"Incremental", 3, LoopType::Incremental, 6, {2, 4, 6}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tweens, RestartLoopsJumpBackAndYoyoPlaysBack) {
  Transform* a = Make("a");
  Transform* b = Make("b");
  DOLocalMoveX(a, 1, 0.5f).SetEase(EaseType::Linear).SetLoops(2, LoopType::Restart);
  DOLocalMoveX(b, 1, 0.5f).SetEase(EaseType::Linear).SetLoops(2, LoopType::Yoyo);
  Frames(36);  // 0.1 s into the second loop
  // 0.1 s of a 0.5 s loop is a fifth: the restarted loop is at 0.2, the one playing back at 1 -
  // 0.2 = 0.8.
  EXPECT_NEAR(a->localPosition().x, 0.2f, 0.02f);
  EXPECT_NEAR(b->localPosition().x, 0.8f, 0.02f);
}

TEST_F(Tweens, ForeverLoopsNeverComplete) {
  Transform* t = Make("t");
  bool completed = false;
  int steps = 0;
  Tween tw = DOLocalRotate(t, Vec3(0, 0, 360), 0.5f, RotateMode::FastBeyond360)
                 .SetEase(EaseType::Linear)
                 .SetLoops(-1)
                 .OnStepComplete([&] { ++steps; })
                 .OnComplete([&] { completed = true; });
  Seconds(10);
  EXPECT_FALSE(completed);
  EXPECT_TRUE(tw.IsActive());
  // 10 s hold twenty loops of 0.5 s, including the one that ends on the last frame.
  EXPECT_EQ(steps, 20);
  EXPECT_TRUE(std::isinf(tw.FullDuration()));
  // A zero-length forever tween pins its value every frame, over whatever else moved it.
  Tween pin = DOLocalRotate(t, Vec3(0), 0, RotateMode::FastBeyond360).SetLoops(-1);
  Frames(5);
  // The spin is still running and alone would stand at 60 degrees after 5 of its 30 frames, so
  // reading the identity shows that the pin wrote last in the frame.
  EXPECT_LT(AngleBetween(t->localRotation(), QuatIdentity()), 1e-3f);
  EXPECT_TRUE(pin.IsActive());
  EXPECT_FALSE(completed);
}

TEST_F(Tweens, KillLeavesTheValueKillCompleteSnapsToTheEnd) {
  Transform* a = Make("a");
  Transform* b = Make("b");
  std::vector<std::string> calls;
  Tween ta = DOLocalMoveX(a, 10, 1).SetEase(EaseType::Linear).OnComplete([&] { calls.push_back("a done"); }).OnKill([&] {
    calls.push_back("a killed");
  });
  Tween tb = DOLocalMoveX(b, 10, 1).SetLoops(3).OnComplete([&] { calls.push_back("b done"); }).OnKill([&] {
    calls.push_back("b killed");
  });
  Frames(30);
  float mid = a->localPosition().x;
  ta.Kill();
  // Completes before killing, so b jumps to its end though two more loops were due, and OnComplete
  // runs before OnKill. The plain kill of a runs OnKill alone.
  tb.Kill(true);
  Frames(30);
  // Without the kill, these 30 frames would have carried a on from about 5 to 10.
  EXPECT_FLOAT_EQ(a->localPosition().x, mid);
  EXPECT_EQ(b->localPosition().x, 10);
  EXPECT_THAT(calls, ElementsAre("a killed", "b done", "b killed"));
  EXPECT_FALSE(ta.IsActive());
  EXPECT_FALSE(tb.IsActive());
  // Inert handles stay inert.
  ta.Kill(true);
  // Setters on a dead handle must still return something that can be chained, and must not wake
  // the tween.
  ta.SetLoops(5).Restart();
  EXPECT_THAT(calls, ElementsAre("a killed", "b done", "b killed"));
}

TEST_F(Tweens, CompletingAForeverLoopEndsItsCurrentLoop) {
  Transform* t = Make("t");
  int completes = 0;
  Tween tw = DOLocalMoveX(t, 4, 1).SetLoops(-1, LoopType::Yoyo).OnComplete([&] { ++completes; });
  // 70 frames are about 1.17 s, so the second loop is playing from 4 back to 0. Completing it
  // therefore lands on 0, not on the tween's end value of 4.
  Frames(70);  // in the backwards loop
  tw.Complete();
  EXPECT_EQ(t->localPosition().x, 0);
  EXPECT_EQ(completes, 1);
  EXPECT_FALSE(tw.IsActive());
}

TEST_F(Tweens, DestroyedTargetKillsSilently) {
  Transform* t = Make("t");
  Transform* other = Make("other");
  int callbacks = 0;
  auto count = [&] { ++callbacks; };
  Tween tw = DOLocalMoveX(t, 10, 1).OnComplete(count).OnKill(count).OnUpdate(count);
  // This tween moves no object itself; SetTarget ties its life to `other`.
  Tween virt = DOVirtualFloat(0, 1, 1, [&](float) { ++callbacks; }).SetTarget(other->gameObject());
  Frames(10);
  // Drops the calls of the first ten frames, so the final count covers only what happens from the
  // destruction on: one OnUpdate and one setter call, with no OnComplete or OnKill.
  callbacks = 0;
  Destroy(t->gameObject());
  Destroy(other->gameObject());
  Frames(2);
  EXPECT_FALSE(tw.IsActive());
  EXPECT_FALSE(virt.IsActive());
  EXPECT_EQ(TweenCount(), 0);
  // The frame they were destroyed in still ran them (destruction waits for the frame's end).
  EXPECT_EQ(callbacks, 2);
}

TEST_F(Tweens, TimeScaleZeroFreezesOnlyScaledTweens) {
  Transform* a = Make("a");
  Transform* b = Make("b");
  int delayedScaled = 0, delayedReal = 0;
  DOLocalMoveX(a, 1, 0.5f);
  // Runs on unscaled time, as does the delayed call whose last argument is true.
  DOLocalMoveX(b, 1, 0.5f).SetUpdate(true);
  DODelayedCall(0.2f, [&] { ++delayedScaled; });
  DODelayedCall(0.2f, [&] { ++delayedReal; }, true);
  Time::SetTimeScale(0);
  Seconds(1);
  EXPECT_EQ(a->localPosition().x, 0);
  EXPECT_EQ(b->localPosition().x, 1);
  EXPECT_EQ(delayedScaled, 0);
  EXPECT_EQ(delayedReal, 1);
  Time::SetTimeScale(2);
  // 0.25 s of real time at scale 2 is 0.5 s of scaled time, just the length of the frozen move and
  // past the 0.2 s delay.
  Seconds(0.25f);
  EXPECT_EQ(a->localPosition().x, 1);
  EXPECT_EQ(delayedScaled, 1);
}

TEST_F(Tweens, PunchOscillatesAndReturnsToTheStart) {
  Transform* t = Make("t", Vec3(1, 2, 3));
  t->SetLocalScale(Vec3(2));
  std::vector<float> xs;
  // Stores the offset from the start x of 1, so the sign tells which side of the start the object
  // is on.
  DOPunchPosition(t, Vec3(1, 0, 0), 1, 4, 1).OnUpdate([&] { xs.push_back(t->localPosition().x - 1); });
  DOPunchScale(t, Vec3(0, 0.5f, 0), 0.5f, 3, 0);
  Tween rot = DOPunchRotation(t, Vec3(0, 30, 0), 0.6f, 5);
  Seconds(1.2f);
  EXPECT_EQ(t->localPosition(), Vec3(1, 2, 3));
  EXPECT_EQ(t->localScale(), Vec3(2));
  EXPECT_LT(AngleBetween(t->localRotation(), QuatIdentity()), 1e-4f);
  EXPECT_FALSE(rot.IsActive());
  // Four swings each way with shrinking peaks, the first towards the punch.
  ASSERT_FALSE(xs.empty());
  EXPECT_EQ(xs.back(), 0.0f);
  // lastSign begins positive, so a first swing away from the punch would count as an extra change
  // and fail the check.
  int signChanges = 0, lastSign = 1;
  float firstPeak = 0, lastPeak = 0;
  for (float x : xs) {
    // Samples this close to the start have no dependable sign and would add false changes.
    if (std::fabs(x) < 1e-4f) continue;
    int sign = x > 0 ? 1 : -1;
    if (sign != lastSign) ++signChanges;
    lastSign = sign;
  }
  // The peaks come from the first and last quarter of the samples, to compare the swing early and
  // late in the punch.
  for (size_t i = 0; i < xs.size() / 4; ++i) firstPeak = std::max(firstPeak, xs[i]);
  for (size_t i = 3 * xs.size() / 4; i < xs.size(); ++i) lastPeak = std::max(lastPeak, xs[i]);
  // Four swings each way make eight half swings, with seven crossings between them.
  EXPECT_EQ(signChanges, 7);
  EXPECT_GT(firstPeak, 0.7f);
  EXPECT_LT(lastPeak, firstPeak * 0.5f);
  EXPECT_LE(*std::max_element(xs.begin(), xs.end()), 1.0f);
}

TEST_F(Tweens, PunchWithNoElasticityNeverCrossesTheStart) {
  Transform* t = Make("t");
  // Starts at the rest height and can only go down, so any dip below the start stays recorded.
  float lowest = 0;
  DOPunchPosition(t, Vec3(0, 1, 0), 1, 6, 0).OnUpdate([&] { lowest = std::min(lowest, t->localPosition().y); });
  Seconds(1.1f);
  EXPECT_GE(lowest, 0.0f);
}

TEST_F(Tweens, JumpArcsAndLandsExactlyOnTheEnd) {
  Transform* t = Make("t", Vec3(0, 1, 0));
  std::vector<float> lift;  // height above the straight path
  DOLocalJump(t, Vec3(4, 1, 0), 2, 2, 1).SetEase(EaseType::Linear).OnUpdate([&] {
    // Start and end are both at y = 1, so the straight path is level and the lift is simply y - 1.
    lift.push_back(t->localPosition().y - 1);
  });
  Seconds(1.2f);
  EXPECT_EQ(t->localPosition(), Vec3(4, 1, 0));
  // Guards the fixed indexes below. Index 14 holds the 15th frame, at 0.25 s, so quarter points
  // sit one below the frame count.
  ASSERT_GE(lift.size(), 59u);
  // Two hops: highest near a quarter and three quarters, back on the path half way.
  EXPECT_NEAR(lift[14], 2, 0.05f);
  // Looser than the peaks because height changes fastest around a landing, where one frame matters
  // more.
  EXPECT_NEAR(lift[29], 0, 0.15f);
  EXPECT_NEAR(lift[44], 2, 0.05f);
  EXPECT_LE(*std::max_element(lift.begin(), lift.end()), 2.0f + 1e-5f);
}

TEST_F(Tweens, FastTakesTheShortWayFastBeyond360TurnsTheWholeAngle) {
  Transform* fast = Make("fast");
  Transform* beyond = Make("beyond");
  Transform* shortWay = Make("short");
  shortWay->SetLocalEulerAngles(Vec3(0, 350, 0));
  DOLocalRotate(fast, Vec3(0, 720, 0), 1, RotateMode::Fast).SetEase(EaseType::Linear);
  DOLocalRotate(beyond, Vec3(0, 720, 0), 1, RotateMode::FastBeyond360).SetEase(EaseType::Linear);
  DOLocalRotate(shortWay, Vec3(0, 10, 0), 1, RotateMode::Fast).SetEase(EaseType::Linear);
  float maxFastTurn = 0;
  Frames(15);  // a quarter: 180 degrees into two full spins
  // Linear easing gives 720 / 4 = 180.
  EXPECT_NEAR(beyond->localEulerAngles().y, 180, 0.5f);
  maxFastTurn = std::max(maxFastTurn, AngleBetween(fast->localRotation(), QuatIdentity()));
  // 350 to 10 the short way passes 0, not 180.
  EXPECT_LT(AngleBetween(shortWay->localRotation(), EulerToQuat(Vec3(0, 355, 0))), 0.5f);
  Frames(22);
  // After 15 + 22 = 37 frames the turn is 720 * 37 / 60 = 444 degrees, which reads back as 84 once
  // a full turn is taken off.
  EXPECT_NEAR(beyond->localEulerAngles().y, 360 * 37 / 60.0f * 2 - 360, 0.5f);
  // 67 frames in total, past the 60 that the tweens last.
  Frames(30);
  EXPECT_LT(maxFastTurn, 0.01f);  // 720 is where it already is
  EXPECT_LT(AngleBetween(beyond->localRotation(), QuatIdentity()), 0.01f);
  EXPECT_LT(AngleBetween(shortWay->localRotation(), EulerToQuat(Vec3(0, 10, 0))), 0.01f);
}

TEST_F(Tweens, AxisAddModesTurnAboutLocalOrWorldAxes) {
  Transform* local = Make("local");
  Transform* world = Make("world");
  Quat start = EulerToQuat(Vec3(0, 90, 0));
  local->SetLocalRotation(start);
  world->SetLocalRotation(start);
  DOLocalRotate(local, Vec3(90, 0, 0), 0.5f, RotateMode::LocalAxisAdd);
  DORotate(world, Vec3(90, 0, 0), 0.5f, RotateMode::WorldAxisAdd);
  Seconds(0.6f);
  // Multiplying on the right turns about the object's own axis, and on the left, as in the next
  // check, about the world's. Swapping the factors would swap the two modes.
  EXPECT_LT(AngleBetween(local->localRotation(), start * AngleAxis(90, Vec3(1, 0, 0))), 0.01f);
  EXPECT_LT(AngleBetween(world->localRotation(), AngleAxis(90, Vec3(1, 0, 0)) * start), 0.01f);
  // The two differ: local pitch after a yaw is not world pitch.
  EXPECT_GT(AngleBetween(local->localRotation(), world->localRotation()), 45.0f);
}

TEST_F(Tweens, LocalAxisAddForeverKeepsAddingPerLoopOnlyWhenIncremental) {
  Transform* t = Make("t");
  DOLocalRotate(t, Vec3(0, 0, 90), 0.25f, RotateMode::LocalAxisAdd).SetLoops(3, LoopType::Incremental);
  Seconds(1);
  // Three loops of 90 degrees add up to 270; loops that began again from the start would end at
  // 90, half a turn away.
  EXPECT_LT(AngleBetween(t->localRotation(), AngleAxis(270, Vec3(0, 0, 1))), 0.01f);
}

TEST_F(Tweens, QuaternionTweenSlerpsToTheTarget) {
  Transform* t = Make("t");
  Quat end = AngleAxis(120, Normalized(Vec3(1, 1, 0)));
  DORotateQuaternion(t, end, 0.5f).SetEase(EaseType::Linear);
  Frames(15);
  // 15 of 30 frames under linear easing give half of the 120 degree turn.
  EXPECT_NEAR(AngleBetween(t->rotation(), QuatIdentity()), 60, 0.5f);
  Frames(20);
  EXPECT_LT(AngleBetween(t->rotation(), end), 1e-3f);
}

TEST_F(Tweens, GenericTweensCallTheirSetters) {
  float f = 1;
  Vec3 v(0);
  Color c = Colors::Black;
  std::vector<float> virt;
  DOTo([&] { return f; }, [&](float x) { f = x; }, 3.0f, 0.5f);
  DOTo([&] { return v; }, [&](Vec3 x) { v = x; }, Vec3(1, 2, 3), 0.5f);
  DOTo([&] { return c; }, [&](Color x) { c = x; }, Colors::White, 0.5f).SetEase(EaseType::Linear);
  DOVirtualFloat(10, 20, 0.5f, [&](float x) { virt.push_back(x); }).SetEase(EaseType::Linear);
  Frames(15);
  EXPECT_NEAR(c.x, 0.5f, 0.02f);
  Frames(20);
  EXPECT_EQ(f, 3);
  EXPECT_EQ(v, Vec3(1, 2, 3));
  EXPECT_EQ(c, Colors::White);
  ASSERT_FALSE(virt.empty());
  // The first call comes after one frame of progress, 10 + 10 / 30 = 10.33, not with the start
  // value 10.
  EXPECT_NEAR(virt.front(), 10.33f, 0.01f);
  EXPECT_EQ(virt.back(), 20);
}

TEST_F(Tweens, DelayedCallRunsOnceAfterItsDelay) {
  int calls = 0;
  DODelayedCall(0.5f, [&] { ++calls; });
  // The delay is 30 frames long: 29 must not reach it, and 31 must be past it.
  Frames(29);
  EXPECT_EQ(calls, 0);
  Frames(2);
  EXPECT_EQ(calls, 1);
  Frames(60);
  EXPECT_EQ(calls, 1);
  // A zero delay has fired by the end of the next frame.
  DODelayedCall(0, [&] { ++calls; });
  Frames(1);
  EXPECT_EQ(calls, 2);
}

TEST_F(Tweens, PauseRestartAndAutoKill) {
  Transform* t = Make("t");
  int completes = 0;
  // Without auto-kill the handle outlives completion, which Restart below relies on.
  Tween tw = DOLocalMoveX(t, 1, 0.5f).SetEase(EaseType::Linear).SetAutoKill(false).OnComplete([&] { ++completes; });
  Frames(15);
  tw.Pause();
  float x = t->localPosition().x;
  Frames(30);
  EXPECT_EQ(t->localPosition().x, x);
  EXPECT_FALSE(tw.IsPlaying());
  tw.Play();
  Frames(30);
  EXPECT_EQ(t->localPosition().x, 1);
  EXPECT_EQ(completes, 1);
  EXPECT_TRUE(tw.IsActive());  // kept: no auto-kill
  EXPECT_FALSE(tw.IsPlaying());
  tw.Restart();
  // Checked before any frame is stepped, so Restart itself must write the start value.
  EXPECT_EQ(t->localPosition().x, 0);  // back to its first start value
  Frames(15);
  EXPECT_NEAR(t->localPosition().x, 0.5f, 0.02f);
  Frames(20);
  // A restarted tween reports its completion again.
  EXPECT_EQ(completes, 2);
}

TEST_F(Tweens, KillHelpersCountTargetsAndIds) {
  Transform* a = Make("a");
  Transform* b = Make("b");
  int bDone = 0;
  DOLocalMoveX(a, 1, 1);
  DOScale(a, 2.0f, 1);
  DOLocalMoveX(b, 1, 1).OnComplete([&] { ++bDone; });
  DOVirtualFloat(0, 1, 1, [](float) {}).SetId(7);
  EXPECT_EQ(TweenCount(), 4);
  EXPECT_EQ(DOKill(a), 2);
  EXPECT_EQ(DOKill(a), 0);
  EXPECT_EQ(DOKillById(7), 1);
  // Completing through the helper runs OnComplete and sets the end value at once, with no frame in
  // between.
  EXPECT_EQ(DOKill(b, true), 1);
  EXPECT_EQ(bDone, 1);
  EXPECT_EQ(b->localPosition().x, 1);
  DOLocalMoveX(b, 5, 1).OnKill([&] { ++bDone; });
  KillAllTweens();
  EXPECT_EQ(TweenCount(), 0);
  // bDone would be 2 if KillAllTweens ran the OnKill set just above.
  EXPECT_EQ(bDone, 1);  // no callbacks
}

TEST_F(Tweens, CallbacksMayKillCreateAndReplaceTweens) {
  Transform* t = Make("t");
  int chained = 0;
  // Declared before it is assigned so that the callback can capture it by reference; by the time
  // the callback runs it holds the handle.
  Tween first;
  first = DOLocalMoveX(t, 1, 0.1f).OnComplete([&] {
    first.Kill();  // already finishing: harmless
    DOLocalMoveY(t, 1, 0.1f).OnComplete([&] { ++chained; });
  });
  Tween self;
  self = DOLocalMoveZ(t, 1, 1).OnUpdate([&] {
    // Replaces the callback that is running at this moment. The next line still uses its capture,
    // so the running function must stay alive until it returns.
    self.OnUpdate([] {});
    self.Kill();
  });
  Seconds(0.5f);
  EXPECT_EQ(t->localPosition().x, 1);
  EXPECT_EQ(t->localPosition().y, 1);
  EXPECT_EQ(chained, 1);
  EXPECT_FALSE(self.IsActive());
  // Killed in its first update, z has moved by one frame's worth at most.
  EXPECT_LT(t->localPosition().z, 0.1f);
}

TEST_F(Tweens, ReusedSlotsDoNotReviveOldHandles) {
  Transform* t = Make("t");
  Tween old = DOLocalMoveX(t, 1, 1);
  old.Kill();
  Tween fresh = DOLocalMoveY(t, 1, 1);
  // Both handles share a slot, so the index alone cannot tell them apart; the old one must still
  // be seen as dead and its Kill must not reach the new tween.
  EXPECT_EQ(old.index(), fresh.index());
  EXPECT_FALSE(old.IsActive());
  old.Kill();
  EXPECT_TRUE(fresh.IsActive());
  Tween none;
  EXPECT_FALSE(none.IsActive());
  none.Kill(true);
}

TEST_F(Tweens, SceneUnloadKillsTweensWithoutALiveTarget) {
  Transform* keeper = Make("keeper");
  DontDestroyOnLoad(keeper->gameObject());
  int virtualCalls = 0;
  engine.RegisterScene(0, [] {});
  Tween kept = DOLocalMoveX(keeper, 1, 1);
  Tween loose = DOVirtualFloat(0, 1, 1, [&](float) { ++virtualCalls; });
  Tween scene = DOLocalMoveX(Make("scene object"), 1, 1);
  engine.LoadScene(0);
  // One frame carries out the load. The untargeted tween must be gone before it updates, as
  // virtualCalls stays at 0.
  Frames(1);
  EXPECT_TRUE(kept.IsActive());
  EXPECT_FALSE(loose.IsActive());
  EXPECT_FALSE(scene.IsActive());
  EXPECT_EQ(virtualCalls, 0);
}

TEST_F(Tweens, AMissingTransformIsNeverTouched) {
  int calls = 0;
  Tween t = DOMove(nullptr, Vec3(1), 1).OnComplete([&] { ++calls; }).OnKill([&] { ++calls; });
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(TweenCount(), 0);
  // Longer than the 1 s duration, so a tween made in spite of the null would have completed by
  // now.
  Frames(70);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(DOKill(nullptr), 0);
}

// Uses TEST rather than the fixture, so no engine is created. Queries and kills then do nothing,
// while creating a tween throws.
TEST(TweensWithoutEngine, HandlesAreInertAndCreationFailsClearly) {
  Tween none;
  EXPECT_FALSE(none.IsActive());
  none.Kill(true);
  EXPECT_EQ(TweenCount(), 0);
  EXPECT_EQ(DOKill(nullptr), 0);
  EXPECT_THROW(DOVirtualFloat(0, 1, 1, [](float) {}), std::logic_error);
}

}  // namespace
}  // namespace tv::test
