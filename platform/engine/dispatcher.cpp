/*
 * Post appends jobs to one vector under the mutex; Drain swaps that vector out and runs the jobs
 * with the mutex released, so a job may itself call Post without deadlock.
 */
#include "platform/engine/dispatcher.h"

#include <iterator>

namespace tv {
namespace {
std::mutex g_mutex;
std::vector<std::function<void()>> g_queue;
std::vector<std::function<void()>> g_running;
}  // namespace

void MainThreadDispatcher::Post(std::function<void()> fn) {
  std::lock_guard lock(g_mutex);
  g_queue.push_back(std::move(fn));
}

size_t MainThreadDispatcher::Drain() {
  {
    std::lock_guard lock(g_mutex);
    if (g_queue.empty()) return 0;
    g_running.swap(g_queue);
  }
  const size_t n = g_running.size();
  size_t i = 0;
  try {
    for (; i < n; ++i) g_running[i]();
  } catch (...) {
    // Nothing posted is lost or run twice: the rest go back to the front of the queue.
    std::lock_guard lock(g_mutex);
    // The + 1 skips the job that threw: with 5 jobs and a throw at index 2, jobs 3 and 4 return
    // ahead of newer posts.
    g_queue.insert(g_queue.begin(), std::make_move_iterator(g_running.begin() + long(i) + 1),
                   std::make_move_iterator(g_running.end()));
    g_running.clear();
    throw;
  }
  g_running.clear();
  return n;
}

void MainThreadDispatcher::Clear() {
  std::lock_guard lock(g_mutex);
  g_queue.clear();
}

size_t MainThreadDispatcher::Pending() {
  std::lock_guard lock(g_mutex);
  return g_queue.size();
}

}  // namespace tv
