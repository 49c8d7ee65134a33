#include "platform/engine/dispatcher.h"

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
  size_t n = g_running.size();
  for (auto& fn : g_running) fn();
  g_running.clear();
  return n;
}

size_t MainThreadDispatcher::Pending() {
  std::lock_guard lock(g_mutex);
  return g_queue.size();
}

}  // namespace tv
