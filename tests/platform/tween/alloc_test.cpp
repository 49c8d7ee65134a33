// Counts every heap allocation in this binary so the tween update can be held to none.
#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/tween/tween_manager.h"
#include "tween_fixture.h"

namespace {
// Atomic because the replaced operators serve every thread in the binary, including any the test
// framework starts.
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t n) {
  ++g_allocations;
  // malloc(0) may return null, which would look like exhausted memory, so an empty request asks
  // for one byte.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Forwards to the single-object form, which does the counting, so an array counts once.
void* operator new[](std::size_t n) { return operator new(n); }
// The nothrow form must hand null back to the caller instead of throwing.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  ++g_allocations;
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return operator new(n, std::nothrow); }
// Memory from the replaced operator new comes from malloc, so each matching delete has to use
// free. New and delete must be replaced together.
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace tv::test {
namespace {

class TweenAllocations : public TweenTest {};

// Starts 50 endless tweens, warms up the pool, then counts allocations over 600 frames in which
// short tweens keep starting and ending.
TEST_F(TweenAllocations, SteadyStateUpdatesAndRecycledTweensAllocateNothing) {
  std::vector<Transform*> objs;
  for (int i = 0; i < 40; ++i) objs.push_back(Make("o" + std::to_string(i)));
  int ticks = 0;
  float sink = 0;
  for (int i = 0; i < 10; ++i) {
    Transform* t = objs[size_t(i)];
    DOLocalRotate(t, Vec3(0, 360, 0), 0.5f, RotateMode::FastBeyond360).SetLoops(-1).OnStepComplete([&ticks] { ++ticks; });
    DOPunchScale(t, Vec3(0.1f), 0.6f, 4).SetLoops(-1).SetEase(EaseType::Flash);
    DOLocalJump(objs[size_t(i + 10)], Vec3(0, 3, 0), 5, 2, 2).SetLoops(-1).SetEase(EaseType::InQuad);
    // The sequence counts as one tween and its two moves live inside it, so each round adds five:
    // 10 rounds make the 50 checked at the end.
    Sequence s = DOSequence();
    s.Append(DOLocalMoveX(objs[size_t(i + 20)], -2, 0.3f))
        .Append(DOLocalMoveX(objs[size_t(i + 20)], 2, 0.3f))
        .AppendCallback([&ticks] { ++ticks; })
        .SetLoops(-1, LoopType::Yoyo);
    DOVirtualFloat(0, 1, 0.4f, [&sink](float v) { sink += v; }).SetLoops(-1, LoopType::Incremental);
  }
  TweenManager& m = engine.Module<TweenManager>();
  // Warm up: one short-lived tween shape, created and finished, leaves its slot for reuse.
  for (int i = 0; i < 5; ++i) {
    // At 60 frames a second 0.05 s is 3 frames and the sequence lasts 0.1 s, or 6. The 12 frames
    // per round let both finish and free their slots.
    DOLocalMoveY(objs[30], float(i), 0.05f);
    Sequence q = DOSequence();
    q.Append(DOLocalMoveZ(objs[31], 1, 0.05f)).Join(DOScale(objs[31], 2.0f, 0.05f)).AppendInterval(0.05f);
    for (int f = 0; f < 12; ++f) m.OnTweens(kFrame, kFrame);
  }
  const size_t pool = m.poolSize();
  const long before = g_allocations.load();
  for (int f = 0; f < 600; ++f) {
    // The gap of 10 frames outlasts the 3-frame tween, so its slot is free again each time and the
    // pool need not grow.
    if (f % 10 == 0) DOLocalMoveY(objs[30], float(f), 0.05f);  // recycled slot, no callback
    if (f % 20 == 0) {  // a short sequence of the same shape, again and again
      Sequence q = DOSequence();
      q.Append(DOLocalMoveZ(objs[31], 1, 0.05f)).Join(DOScale(objs[31], 2.0f, 0.05f)).AppendInterval(0.05f);
    }
    m.OnTweens(kFrame, kFrame);
  }
  EXPECT_EQ(g_allocations.load() - before, 0);
  EXPECT_EQ(m.poolSize(), pool);
  // Guards against an empty success: the loops and callbacks must really have been running while
  // nothing was allocated.
  EXPECT_GT(ticks, 100);
  EXPECT_EQ(TweenCount(), 50);
}

}  // namespace
}  // namespace tv::test
