#pragma once
// Timed routines: C++20 coroutines owned by a component.
//
//   Routine Blink() {
//     while (true) {
//       light->SetActive(false);
//       co_await WaitSeconds(0.5f);       // scaled time: stops at time scale 0
//       light->SetActive(true);
//       co_await NextFrame();
//     }
//   }
//   StartRoutine(Blink());
//
// A started routine runs at once up to its first wait. Waits resume after Update, except EndOfFrame
// which resumes after rendering. Every wait lasts at least until the next frame, except EndOfFrame
// awaited before the end-of-frame phase, which resumes at the end of the same frame. Awaiting another
// Routine runs it as a nested step and resumes when it ends. A routine ends when it returns, when it
// is stopped by handle, or when its owner is destroyed or its object deactivated.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/object.h"

namespace tv {

class Component;
struct RoutineState;

class Routine {
 public:
  struct promise_type {
    RoutineState* state = nullptr;
    std::coroutine_handle<> continuation;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    // Frames come from per-size free lists kept by the thread while an engine runs (a fight starts
    // and ends thousands of short routines a second) and handed back to the heap when the thread's
    // last engine closes; sanitizer builds take them from the heap one by one.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  ~Routine();

  // Awaiting a routine from inside another runs it as a nested step.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept;
  void await_resume();

  Handle release() {
    Handle h = h_;
    h_ = {};
    return h;
  }
  explicit operator bool() const { return bool(h_); }

 private:
  Handle h_;
};

enum class WaitKind : uint8_t { None, NextFrame, Seconds, Realtime, EndOfFrame, Until };

// 128 bytes on two cache lines: what a phase reads of every routine it looks at comes first.
struct alignas(64) RoutineState {
  uint64_t id = 0;  // 0: a free slot of the scheduler's pool
  std::coroutine_handle<> leaf;
  Handle owner;  // the component that started it
  uint64_t minFrame = 0;
  double wakeAt = 0;
  WaitKind wait = WaitKind::None;
  // The scheduler's bookkeeping: its slot in the pool, whether it waits in the list of ended ones.
  uint32_t slot = 0;
  bool done = false;
  bool stopped = false;
  bool running = false;
  bool ended = false;
  Routine::Handle root;

  std::function<bool()> until;
  std::exception_ptr error;
  // Its place in its owner's list (cut when the owner goes first).
  Component* ownerComponent = nullptr;
  RoutineState* prevOfOwner = nullptr;
  RoutineState* nextOfOwner = nullptr;
};

// A component's routines, for stopping them all without looking at anyone else's. Copies start
// with none: a copied component owns no routine of its original.
struct OwnedRoutines {
  RoutineState* first = nullptr;
  OwnedRoutines() = default;
  OwnedRoutines(const OwnedRoutines&) {}
  OwnedRoutines& operator=(const OwnedRoutines&) { return *this; }
  // The component goes: its routines (already stopped by then) forget it.
  ~OwnedRoutines();
};

struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

// Awaitables.
struct WaitAwaiterBase {
  bool await_ready() const noexcept { return false; }
  void await_resume() const noexcept {}
};
struct NextFrame : WaitAwaiterBase {
  void await_suspend(Routine::Handle h) const;
};
struct WaitSeconds : WaitAwaiterBase {
  explicit WaitSeconds(float s) : seconds(s) {}
  float seconds;
  void await_suspend(Routine::Handle h) const;
};
struct WaitSecondsRealtime : WaitAwaiterBase {
  explicit WaitSecondsRealtime(float s) : seconds(s) {}
  float seconds;
  void await_suspend(Routine::Handle h) const;
};
struct EndOfFrame : WaitAwaiterBase {
  void await_suspend(Routine::Handle h) const;
};
struct WaitUntil : WaitAwaiterBase {
  explicit WaitUntil(std::function<bool()> p) : pred(std::move(p)) {}
  std::function<bool()> pred;
  void await_suspend(Routine::Handle h);
};
struct WaitWhile : WaitAwaiterBase {
  explicit WaitWhile(std::function<bool()> p) : pred(std::move(p)) {}
  std::function<bool()> pred;
  void await_suspend(Routine::Handle h);
};

// The scheduler, owned by the engine.
//
// An exception that escapes a routine ends that routine only. Thrown while the routine is being
// started, it reaches the caller of Start; thrown while it is resumed, the rest of the phase still
// runs and the engine rethrows the first such exception once the frame is over (TakeError).
class RoutineScheduler {
 public:
  RoutineScheduler();
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;
  RoutineHandle Start(Component* owner, Routine r);
  void Stop(RoutineHandle h);
  // Stops h only if `owner` started it (a copied component holding its original's handle cannot
  // stop the original's routine).
  void Stop(RoutineHandle h, const Component* owner);
  void StopAllOf(const Component* owner);
  bool IsRunning(RoutineHandle h) const;
  size_t Count() const;

  // Frame phases.
  void ResumeTimed();       // after Update
  void ResumeEndOfFrame();  // after render
  // Frees the frames of finished and stopped routines. Does nothing while a routine runs or a phase
  // walks the list; the phase sweeps when it is over.
  void Sweep();
  void Clear();

  bool inEndOfFramePhase() const { return inEndOfFrame_; }
  // True while any routine body is executing or a phase is walking the list.
  bool busy() const { return runningDepth_ > 0 || walking_; }
  // The first exception that escaped a resumed routine since the last call, or null.
  std::exception_ptr TakeError();

 private:
  // A routine in one of the wait lists, by slot; the id tells a stale entry (the routine ended and
  // its slot went to another) from a live one.
  struct Entry {
    uint64_t id;
    uint32_t slot;
  };
  struct Sleeper {
    double wakeAt;
    uint64_t id;
    uint32_t slot;
  };
  void Resume(RoutineState& s);
  void ResumeCaught(RoutineState& s);
  // Puts a routine that has just waited (or ended) where the phase that wakes it looks.
  void File(RoutineState& s);
  void MarkEnded(RoutineState& s);
  RoutineState* Live(const Entry& e) const;
  // Walking `list` at k: the states and frames are far apart in memory, so the state 16 places
  // ahead and the frame (`frame` of the state) 8 places ahead are fetched.
  template <class Frame>
  void FetchAhead(const std::vector<Entry>& list, size_t k, Frame RoutineState::*frame) const;
  RoutineState& NewState();
  void Free(RoutineState& s);

  // Every routine, in slots reused once freed; the order of a phase is the order of ids, which is
  // the order routines were started.
  static constexpr size_t kStatesPerBlock = 256;
  std::vector<RoutineState*> slots_;
  std::vector<std::unique_ptr<RoutineState[]>> blocks_;
  std::vector<uint32_t> freeSlots_;
  // Waits checked every frame (next frame, a condition, real time), in id order.
  std::vector<Entry> everyFrame_;
  std::vector<Entry> everyFrameScratch_;
  // Waits on scaled time, so a phase looks only at those due: a ring of buckets of 1/64 s for the
  // next 16 seconds, a heap on the wake-up time beyond. A bucket is a list of chunks from one pool,
  // which keeps its memory: once the pool has grown to the most routines ever waiting together,
  // waiting allocates nothing.
  static constexpr int kBuckets = 1024;
  static constexpr double kBucketsPerSecond = 64;
  static constexpr uint32_t kNone = UINT32_MAX;
  struct Chunk {
    uint32_t next = kNone;
    uint32_t count = 0;
    Sleeper entries[42];
  };
  std::vector<Chunk> chunks_;
  uint32_t freeChunks_ = kNone;
  std::vector<uint32_t> buckets_;  // first chunk of each bucket
  std::vector<Sleeper> kept_;      // a bucket's entries not due yet, while it is taken
  int64_t nextBucket_ = 0;         // every bucket before it is empty
  std::vector<Sleeper> sleepers_;
  void AddToBucket(int64_t bucket, const Sleeper& z);
  void TakeBucket(int64_t bucket, double time, bool all);
  void TakeDue(double time);
  std::vector<Entry> due_;
  std::vector<Entry> candidates_;
  std::vector<Entry> endOfFrame_;
  std::vector<Entry> endOfFrameScratch_;
  // Finished and stopped routines whose frames the next sweep frees.
  std::vector<Entry> ended_;
  std::vector<Entry> sweeping_;
  uint64_t lastId_ = 0;
  bool inEndOfFrame_ = false;
  bool walking_ = false;
  int runningDepth_ = 0;
  std::exception_ptr error_;
};

}  // namespace tv
