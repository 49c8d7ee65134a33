// Routine frames are kept for reuse while an engine runs; a closed engine holds none of them.

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "tests/alloc/counting_allocator.h"
#include "tests/platform/engine/probe.h"

using tv::test::ScopedAllocationCounter;

namespace {

tv::Routine WaitAFrame() { co_await tv::NextFrame(); }

// A fight's worth of short routines, all ended: their frames are kept for the next ones.
void Fight(int routines) {
  tv::Engine e;
  tvtest::Script* s = tvtest::AddScript("fight");
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < routines; ++i) s->StartRoutine(WaitAFrame());
    e.StepFrames(3);
  }
}

TEST(RoutineFrames, AClosedEngineHandsItsKeptFramesBackToTheHeap) {
  Fight(1);  // what a process makes once, on its first engine and script
  ScopedAllocationCounter count;
  Fight(600);
  EXPECT_GE(count.allocations(), 600u);
  EXPECT_EQ(count.deallocations(), count.allocations());
}

}  // namespace
