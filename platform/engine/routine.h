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

enum class WaitKind { None, NextFrame, Seconds, Realtime, EndOfFrame, Until };

struct RoutineState {
  uint64_t id = 0;
  Routine::Handle root;
  std::coroutine_handle<> leaf;
  Handle owner;  // the component that started it
  WaitKind wait = WaitKind::None;
  double wakeAt = 0;
  uint64_t minFrame = 0;
  std::function<bool()> until;
  bool done = false;
  bool stopped = false;
  bool running = false;
  std::exception_ptr error;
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
  void Resume(RoutineState& s);
  void ResumeCaught(RoutineState& s);
  std::vector<std::unique_ptr<RoutineState>> states_;
  std::vector<std::unique_ptr<RoutineState>> swept_;  // Sweep's scratch list
  uint64_t lastId_ = 0;
  bool inEndOfFrame_ = false;
  bool walking_ = false;
  int runningDepth_ = 0;
  std::exception_ptr error_;
};

}  // namespace tv
