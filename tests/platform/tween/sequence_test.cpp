/*
 * Plays sequences frame by frame and checks where their parts land in time and what they do to
 * transforms. The fixture's probes record when a child first and last updates, and the span check
 * compares that with the planned times. Most tests build a sequence, step a number of frames and
 * read positions, rotations or callback counts. Time runs at 60 frames a second, so 30 frames are
 * half a second, and events are seen in the first frame that reaches them.
 */
#include <map>
#include <string>
#include <vector>

#include "tween_fixture.h"

namespace tv::test {
namespace {

using ::testing::ElementsAre;

class Sequences : public TweenTest {
 protected:
  // A child that records the scene time of its first and last update.
  Tween Probe(const std::string& name, float duration) {
    // try_emplace inserts the -1 markers only on the first update and afterwards returns the
    // existing entry. The start is therefore set once, while the end is overwritten until the last
    // update. The callback holds the fixture's pointer, so a probe must not run after the fixture
    // is gone.
    return DOVirtualFloat(0, 1, duration, [this, name](float) {
             auto& span = spans.try_emplace(name, -1.0f, -1.0f).first->second;
             if (span.first < 0) span.first = float(Time::time());
             span.second = float(Time::time());
           })
        .SetEase(EaseType::Linear);
  }
  // An event at time x is seen somewhere from x to one frame later. The checks express that window
  // as its middle, x + kFrame / 2, plus or minus half a frame and a little rounding.
  void ExpectSpan(const std::string& name, float start, float end) {
    ASSERT_TRUE(spans.count(name)) << name << " never ran";
    // The first update lands in the frame that crosses the start; the last at the end.
    EXPECT_NEAR(spans[name].first, start + kFrame / 2, kFrame / 2 + 1e-4f) << name;
    EXPECT_NEAR(spans[name].second, end + kFrame / 2, kFrame / 2 + 1e-4f) << name;
  }
  std::map<std::string, std::pair<float, float>> spans;
};

TEST_F(Sequences, AppendJoinInsertIntervalsAndCallbacksPlaceTheirParts) {
  std::vector<std::pair<std::string, float>> calls;
  Sequence s = DOSequence();
  // Append and Join build a at 0 to 0.5, then b and c from 0.75 after the gap, while d goes to
  // 0.1. PrependInterval shifts all of these by 0.5. "end" lands at 1.75 and "early" at 0.2. The
  // final Prepend shifts everything by another 0.25: a starts at 0.75, b at 1.5, d at 0.85,
  // "early" at 0.45 and "end" at 2.0. Order matters: a prepend moves only what is already there.
  s.Append(Probe("a", 0.5f))
      .AppendInterval(0.25f)
      .Append(Probe("b", 0.5f))
      .Join(Probe("c", 0.25f))
      .Insert(0.1f, Probe("d", 0.2f))
      .PrependInterval(0.5f)
      .AppendCallback([&] { calls.push_back({"end", float(Time::time())}); })
      .InsertCallback(0.2f, [&] { calls.push_back({"early", float(Time::time())}); })
      .Prepend(Probe("p", 0.25f));
  EXPECT_FLOAT_EQ(s.Duration(), 2.0f);
  Seconds(2.5f);
  ExpectSpan("p", 0, 0.25f);
  ExpectSpan("a", 0.75f, 1.25f);
  ExpectSpan("b", 1.5f, 2.0f);
  ExpectSpan("c", 1.5f, 1.75f);
  ExpectSpan("d", 0.85f, 1.05f);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].first, "early");
  EXPECT_NEAR(calls[0].second, 0.45f + kFrame / 2, kFrame / 2 + 1e-4f);
  EXPECT_EQ(calls[1].first, "end");
  EXPECT_NEAR(calls[1].second, 2.0f + kFrame / 2, kFrame / 2 + 1e-4f);
  // A finished sequence is killed by default, so its handle goes inactive.
  EXPECT_FALSE(s.IsActive());
}

TEST_F(Sequences, ConsecutiveMovesChainFromWhereTheLastEnded) {
  // Back and forth on x, forever: set to the end, then to the start and back.
  Transform* t = Make("spike");
  t->SetLocalPosition(Vec3(2, 1, 0));
  Sequence s = DOSequence();
  s.Append(DOLocalMoveX(t, -2, 0.5f).SetEase(EaseType::Linear))
      .Append(DOLocalMoveX(t, 2, 0.5f).SetEase(EaseType::Linear))
      .SetLoops(-1);
  // Pairs of frame and expected x. A cycle takes 60 frames: from 2 down to -2 at frame 30 and back
  // at 60. Frame 600, ten cycles on, shows that no drift builds up.
  const std::vector<std::pair<int, float>> expected = {{15, 0}, {30, -2}, {45, 0}, {60, 2}, {75, 0}, {90, -2}, {600, 2}};
  int frame = 0;
  for (auto [at, x] : expected) {
    Frames(at - frame);
    frame = at;
    EXPECT_NEAR(t->localPosition().x, x, 1e-3f) << "frame " << at;
    // The x move must write only its own axis.
    EXPECT_EQ(t->localPosition().y, 1);
  }
  EXPECT_TRUE(s.IsActive());
  EXPECT_EQ(TweenCount(), 1);  // the children play inside it, not on their own
}

TEST_F(Sequences, RelativeAppliesToEveryChild) {
  Transform* a = Make("a", Vec3(5, 0, 0));
  Transform* b = Make("b", Vec3(5, 0, 0));
  // SetRelative comes after the Appends yet still reaches both children: 5 + 1 + 1 = 7. Without it
  // both moves aim at the absolute 1, so b ends there.
  DOSequence().Append(DOLocalMoveX(a, 1, 0.25f)).Append(DOLocalMoveX(a, 1, 0.25f)).SetRelative();
  DOSequence().Append(DOLocalMoveX(b, 1, 0.25f)).Append(DOLocalMoveX(b, 1, 0.25f));
  Seconds(1);
  EXPECT_EQ(a->localPosition().x, 7);
  EXPECT_EQ(b->localPosition().x, 1);
}

TEST_F(Sequences, RelativeSwingOfLocalAxisTurnsAndComesBack) {
  Transform* t = Make("swing");
  Sequence s = DOSequence();
  s.Append(DOLocalRotate(t, Vec3(0), 0.1f, RotateMode::LocalAxisAdd).SetEase(EaseType::Flash))
      .Append(DOLocalRotate(t, Vec3(0, 0, -180), 2, RotateMode::LocalAxisAdd).SetEase(EaseType::Flash))
      .Append(DOLocalRotate(t, Vec3(0), 0.1f, RotateMode::LocalAxisAdd).SetEase(EaseType::Flash))
      .Append(DOLocalRotate(t, Vec3(0, 0, 180), 2, RotateMode::LocalAxisAdd).SetEase(EaseType::Flash))
      .Append(DOLocalRotate(t, Vec3(0), 0.1f, RotateMode::LocalAxisAdd).SetEase(EaseType::Flash))
      .SetLoops(-1)
      .SetRelative();
  // One cycle lasts 0.1 + 2 + 0.1 + 2 + 0.1 = 4.3 s. At 2.2 s the -180 turn and the pause after it
  // are done. At 4.4 s the +180 has undone it and the next cycle's opening pause is running. Ten
  // more cycles return to the same phase, which would expose an error that adds up.
  Seconds(2.2f);
  EXPECT_LT(AngleBetween(t->localRotation(), AngleAxis(-180, Vec3(0, 0, 1))), 0.5f);
  Seconds(2.2f);
  EXPECT_LT(AngleBetween(t->localRotation(), QuatIdentity()), 0.5f);
  Seconds(4.3f * 10);
  EXPECT_LT(AngleBetween(t->localRotation(), QuatIdentity()), 0.5f);
}

TEST_F(Sequences, RestartLoopsRewindIncrementalLoopsBuildOn) {
  // Four additive swings netting +10 degrees per cycle.
  Transform* hammer = Make("hammer");
  Transform* inc = Make("inc");
  std::vector<float> atLoopEnd, atLoopStart;
  Sequence s = DOSequence();
  for (float by : {90.0f, -45.0f, -25.0f, -10.0f})
    s.Append(DOLocalRotate(hammer, Vec3(by, 0, 0), 0.7f, RotateMode::LocalAxisAdd).SetEase(EaseType::Flash));
  s.SetLoops(-1).OnStepComplete([&] { atLoopEnd.push_back(AngleBetween(hammer->localRotation(), QuatIdentity())); });
  DOSequence().Append(DOLocalMoveX(inc, 1, 0.25f).SetRelative()).SetLoops(3, LoopType::Incremental);
  // A cycle is 4 * 0.7 = 2.8 s, or 168 frames, so 169 is one frame into the second. The next 168
  // frames pass its end too, which gives the two recorded loop ends.
  Frames(169);
  atLoopStart.push_back(AngleBetween(hammer->localRotation(), QuatIdentity()));
  Frames(168);
  ASSERT_EQ(atLoopEnd.size(), 2u);
  EXPECT_NEAR(atLoopEnd[0], 10, 0.05f);
  EXPECT_NEAR(atLoopEnd[1], 10, 0.05f);  // not 20: each cycle starts over
  // One frame into the second cycle: the first swing's flash has climbed from zero again.
  EXPECT_NEAR(atLoopStart[0], 90 * 3 * (169 * kFrame - 2.8f) / 0.7f, 0.1f);
  // Each incremental loop starts from where the last ended: three loops of +1 make 3.
  EXPECT_EQ(inc->localPosition().x, 3);
}

TEST_F(Sequences, YoyoPlaysTheWholeSequenceBackwards) {
  Transform* t = Make("t");
  int completes = 0;
  std::vector<float> callbackAt;
  DOSequence()
      .Append(DOLocalMoveX(t, 1, 0.5f).SetEase(EaseType::Linear))
      .Append(DOLocalMoveY(t, 1, 0.5f).SetEase(EaseType::Linear))
      .InsertCallback(0.25f, [&] { callbackAt.push_back(float(Time::time())); })
      .SetLoops(2, LoopType::Yoyo)
      .OnComplete([&] { ++completes; });
  // The timeline is 1 s long, and on the way back its position is 2 minus the elapsed time. At
  // 0.75 s and at 1.25 s it stands at 0.75, with y half done, so both checks expect the same
  // point. At 1.75 s it stands at 0.25, with x half undone. The callback at 0.25 is crossed at
  // 0.25 s and again at 1.75 s.
  Frames(45);
  EXPECT_THAT(t->localPosition(), Near3(Vec3(1, 0.5f, 0), 1e-3f));
  Frames(30);  // 1.25 s: 0.75 into the backward pass
  EXPECT_THAT(t->localPosition(), Near3(Vec3(1, 0.5f, 0), 1e-3f));
  Frames(30);  // 1.75 s
  EXPECT_THAT(t->localPosition(), Near3(Vec3(0.5f, 0, 0), 1e-3f));
  Frames(20);
  EXPECT_EQ(t->localPosition(), Vec3(0));
  EXPECT_EQ(completes, 1);
  // Crossed once each way.
  ASSERT_EQ(callbackAt.size(), 2u);
  EXPECT_NEAR(callbackAt[1], 1.75f, 2 * kFrame);
}

TEST_F(Sequences, InstantChildrenShowTheirStartWhenPlayedBack) {
  Transform* t = Make("t");
  std::vector<Vec3> ends;
  // The move with no duration jumps x to 5 at once. It occupies no time on the timeline, so
  // playing back to 0 must undo it explicitly for the second loop end to read (0, 0, 0).
  DOSequence()
      .Append(DOLocalMoveX(t, 5, 0))
      .Append(DOLocalMoveY(t, 1, 0.5f))
      .SetLoops(2, LoopType::Yoyo)
      .OnStepComplete([&] { ends.push_back(t->localPosition()); });
  Frames(1);
  EXPECT_EQ(t->localPosition().x, 5);
  Seconds(1.2f);
  EXPECT_THAT(ends, ElementsAre(Vec3(5, 1, 0), Vec3(0, 0, 0)));
}

TEST_F(Sequences, EaseWarpsTheWholeTimeline) {
  Transform* t = Make("t");
  DOSequence()
      .Append(DOLocalMoveX(t, 1, 0.5f).SetEase(EaseType::Linear))
      .Append(DOLocalMoveX(t, 2, 0.5f).SetEase(EaseType::Linear))
      .SetEase(EaseType::InQuad);
  // InQuad maps 0.5 to 0.25, which is half way through the first linear move, so x is 0.5. The
  // children keep their own easing inside the warped time.
  Frames(30);  // half the time, a quarter of the timeline
  EXPECT_NEAR(t->localPosition().x, 0.5f, 1e-3f);
  Frames(31);
  EXPECT_EQ(t->localPosition().x, 2);
}

TEST_F(Sequences, CallbacksFireEveryLoopAndChildCallbacksRun) {
  int mid = 0, childDone = 0, steps = 0;
  Sequence s = DOSequence();
  s.Append(DOVirtualFloat(0, 1, 0.25f, [](float) {}).OnComplete([&] { ++childDone; }))
      .AppendCallback([&] { ++mid; })
      .AppendInterval(0.25f)
      .InsertCallback(0, [&] { ++mid; })
      .SetLoops(3)
      .OnStepComplete([&] { ++steps; });
  // Three loops of 0.5 s finish within the 2 s. Two callbacks per loop make 6, including the one
  // at time 0, which must fire again at each loop start. The child's OnComplete also runs once per
  // loop although the child is replayed rather than created anew.
  Seconds(2);
  EXPECT_EQ(mid, 6);
  EXPECT_EQ(childDone, 3);
  EXPECT_EQ(steps, 3);
}

TEST_F(Sequences, ChildrenDelayAndLoopsTakeTheirPlace) {
  Sequence s = DOSequence();
  s.Append(Probe("looped", 0.25f).SetLoops(2, LoopType::Yoyo).SetDelay(0.1f)).Append(Probe("after", 0.2f));
  // Inside a sequence a child's delay and loops are part of its length: 0.1 + 2 * 0.25 = 0.6, then
  // 0.2 for the next child.
  EXPECT_FLOAT_EQ(s.Duration(), 0.8f);
  Tween forever = Probe("forever", 0.3f).SetLoops(-1);
  Sequence t = DOSequence();
  t.Append(forever);
  EXPECT_FLOAT_EQ(t.Duration(), 0.3f);  // counts once inside a sequence
  Seconds(1);
  ExpectSpan("looped", 0.1f, 0.6f);
  ExpectSpan("after", 0.6f, 0.8f);
  // The endless child was cut to a single run, so it does not keep its sequence alive.
  EXPECT_FALSE(t.IsActive());
}

TEST_F(Sequences, NestedSequencesPlayInTheirSlot) {
  Transform* t = Make("t");
  std::vector<Vec3> ends;
  Sequence inner = DOSequence();
  inner.Append(DOLocalMoveX(t, 1, 0.25f).SetEase(EaseType::Linear)).Append(DOLocalMoveX(t, 0, 0.25f).SetEase(EaseType::Linear));
  Sequence outer = DOSequence();
  outer.AppendInterval(0.5f).Append(inner).Append(DOLocalMoveY(t, 1, 0.5f)).SetLoops(2).OnStepComplete([&] {
    ends.push_back(t->localPosition());
  });
  // The inner sequence takes 0.5 s in its slot: 0.5 + 0.5 + 0.5 = 1.5.
  EXPECT_FLOAT_EQ(outer.Duration(), 1.5f);
  // Frame 45 is 0.75 s, half way through the inner sequence, where x turns at 1. The next 90
  // frames are exactly one outer loop, so x must match again and y must be back at 0.
  Frames(45);
  EXPECT_NEAR(t->localPosition().x, 1, 1e-3f);
  EXPECT_EQ(t->localPosition().y, 0);
  Frames(90);  // second loop: y rewound, x replaying
  EXPECT_THAT(t->localPosition(), Near3(Vec3(1, 0, 0), 1e-3f));
  Frames(60);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0], Vec3(0, 1, 0));
  EXPECT_EQ(ends[1], Vec3(0, 1, 0));
  EXPECT_FALSE(outer.IsActive());
}

TEST_F(Sequences, KillingASequenceKillsItsChildrenCompletingSnapsThemAll) {
  Transform* a = Make("a");
  Transform* b = Make("b");
  int kills = 0, cb = 0;
  Tween child = DOLocalMoveX(a, 1, 1).OnKill([&] { ++kills; });
  Sequence s = DOSequence();
  s.Append(child).OnKill([&] { ++kills; });
  Sequence t = DOSequence();
  t.Append(DOLocalMoveX(b, 1, 1)).Append(DOLocalMoveY(b, 2, 1)).AppendCallback([&] { ++cb; });
  Frames(10);
  float x = a->localPosition().x;
  // A plain Kill freezes a where it is. Kill(true) first carries t to its end, so both of its
  // moves reach their targets and the callback still due runs once.
  s.Kill();
  t.Kill(true);
  Frames(10);
  EXPECT_EQ(a->localPosition().x, x);
  EXPECT_FALSE(child.IsActive());
  // One kill is reported by the child and one by its sequence.
  EXPECT_EQ(kills, 2);
  EXPECT_EQ(b->localPosition(), Vec3(1, 2, 0));
  EXPECT_EQ(cb, 1);
  EXPECT_EQ(TweenCount(), 0);
}

TEST_F(Sequences, TakeTheTargetOfTheirChildren) {
  Transform* t = Make("t");
  Transform* u = Make("u");
  Sequence s = DOSequence();
  s.Append(DOLocalMoveX(t, 1, 1)).SetLoops(-1);
  Sequence keep = DOSequence();
  keep.Append(DOLocalMoveX(u, 1, 1)).SetLoops(-1);
  Frames(1);
  // The sequence was given no target itself; it took the one of its child. That is how DOKill and
  // the destruction of the object find it.
  EXPECT_EQ(s.target(), t);
  // Counts the sequence as one, without its child, and leaves the sequence on t alone.
  EXPECT_EQ(DOKill(u), 1);
  EXPECT_FALSE(keep.IsActive());
  int calls = 0;
  s.OnUpdate([&] { ++calls; });
  Destroy(t->gameObject());
  Frames(2);
  EXPECT_FALSE(s.IsActive());
  EXPECT_EQ(calls, 1);  // the frame of the destroy, never after
}

TEST_F(Sequences, ChildrenWaitForTheSequenceAndLateAdditionsAreIgnored) {
  Transform* t = Make("t");
  Sequence s = DOSequence();
  s.Append(DOLocalMoveX(t, 1, 0.5f)).SetDelay(0.5f);
  // The delay is 30 frames. After 20 the child must not have moved; after 40 the sequence is under
  // way and closed to new children.
  Frames(20);
  EXPECT_EQ(t->localPosition().x, 0);  // the sequence's delay holds the child too
  Frames(20);
  Tween late = DOLocalMoveY(t, 1, 0.25f);
  s.Append(late);  // too late: it plays on its own instead
  // The sequence's own delay is not part of its Duration, unlike a child's delay, which its parent
  // counts.
  EXPECT_FLOAT_EQ(s.Duration(), 0.5f);
  Frames(30);
  EXPECT_EQ(t->localPosition(), Vec3(1, 1, 0));
  // A tween cannot go into two sequences, nor a sequence into itself.
  Tween once = DOLocalMoveZ(t, 1, 0.5f);
  Sequence a = DOSequence();
  Sequence b = DOSequence();
  a.Append(once);
  // Both appends are refused without an error: once already belongs to a, and b cannot hold
  // itself. So b stays empty with length 0, and the chain goes on.
  b.Append(once).Append(b);
  EXPECT_FLOAT_EQ(b.Duration(), 0);
  EXPECT_FLOAT_EQ(a.Duration(), 0.5f);
}

TEST_F(Sequences, RestartReplaysFromTheFirstStartValues) {
  Transform* t = Make("t");
  int completes = 0;
  Sequence s = DOSequence();
  // Auto-kill is turned off because a finished sequence would otherwise be gone and Restart would
  // have nothing to replay.
  s.Append(DOLocalMoveX(t, 1, 0.25f)).Append(DOLocalMoveY(t, 1, 0.25f)).SetAutoKill(false).OnComplete([&] {
    ++completes;
  });
  Seconds(1);
  EXPECT_EQ(t->localPosition(), Vec3(1, 1, 0));
  s.Restart();
  // Checked before another frame runs: Restart itself puts the start values back, undoing both
  // moves.
  EXPECT_EQ(t->localPosition(), Vec3(0));
  Seconds(1);
  EXPECT_EQ(t->localPosition(), Vec3(1, 1, 0));
  EXPECT_EQ(completes, 2);
}

}  // namespace
}  // namespace tv::test
