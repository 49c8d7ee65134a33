#pragma once
// Work posted from other threads to run on the main thread, drained once per frame right after any
// pending scene load. Post is safe from any thread; Drain runs on the main thread only.

#include <functional>
#include <mutex>
#include <vector>

namespace tv {

class MainThreadDispatcher {
 public:
  static void Post(std::function<void()> fn);
  // Runs everything posted so far, in posting order. Returns how many ran. Work posted while
  // draining waits for the next drain. If a job throws, the jobs after it stay queued for the next
  // drain and the exception reaches the caller.
  static size_t Drain();
  static size_t Pending();
  // Drops everything queued (an engine shutting down; tests).
  static void Clear();
};

}  // namespace tv
