#pragma once
// Counting allocator for allocation tests. counting_allocator.cpp replaces the global operator
// new and delete (every form) for the whole alloc_tests binary; this header lets a test count what
// one stretch of code allocates:
//
//   tv::test::ScopedAllocationCounter count;
//   engine.StepFrames(60);
//   EXPECT_EQ(count.allocations(), 0u);
//
// Counts are per thread (the main thread's frame is what matters; worker threads do not disturb
// it), and counters nest. To find where allocations come from, call SetTrace(true): every
// allocation counted on this thread prints a backtrace to stderr (without allocating).

#include <cstddef>

namespace tv::test {

class ScopedAllocationCounter {
 public:
  ScopedAllocationCounter();
  ~ScopedAllocationCounter();
  ScopedAllocationCounter(const ScopedAllocationCounter&) = delete;
  ScopedAllocationCounter& operator=(const ScopedAllocationCounter&) = delete;

  // Allocations (and their bytes) made on this thread since construction or the last Restart().
  size_t allocations() const;
  size_t bytes() const;
  // Frees on this thread in the same span (deletes of null pointers are not counted).
  size_t deallocations() const;
  void Restart();
  // Prints a backtrace for each allocation on this thread while this counter lives.
  void SetTrace(bool on);

 private:
  size_t startAllocs_, startBytes_, startFrees_;
  bool tracing_ = false;
};

// Allocations on this thread since the program started.
size_t ThreadAllocations();

}  // namespace tv::test
