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
  // Runs everything posted so far, in posting order. Returns how many ran.
  static size_t Drain();
  static size_t Pending();
};

}  // namespace tv
