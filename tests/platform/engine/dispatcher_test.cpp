// Work posted from other threads runs on the main thread, in order, once.

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "platform/engine/dispatcher.h"
#include "platform/engine/engine.h"

using namespace tv;

TEST(Dispatcher, PostsFromSeveralThreadsAllRunInEachThreadsOrder) {
  Engine e;
  constexpr int kThreads = 4, kEach = 2000;
  std::vector<std::vector<int>> seen(kThreads);  // touched only on the main thread
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([t, &seen] {
      for (int i = 0; i < kEach; ++i) MainThreadDispatcher::Post([t, i, &seen] { seen[t].push_back(i); });
    });
  // Drain while the workers still post: nothing may be lost or run twice.
  while (MainThreadDispatcher::Pending() < 10) std::this_thread::yield();
  e.Step();
  for (auto& w : workers) w.join();
  e.Step();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), size_t(kEach)) << "thread " << t;
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[t][i], i);
  }
  EXPECT_EQ(MainThreadDispatcher::Pending(), 0u);
}

TEST(Dispatcher, WorkPostedWhileDrainingWaitsAndAThrowingJobLosesNothing) {
  MainThreadDispatcher::Clear();
  std::vector<int> ran;
  MainThreadDispatcher::Post([&] {
    ran.push_back(1);
    MainThreadDispatcher::Post([&] { ran.push_back(4); });
  });
  MainThreadDispatcher::Post([&] { throw std::runtime_error("job failed"); });
  MainThreadDispatcher::Post([&] { ran.push_back(3); });
  EXPECT_THROW(MainThreadDispatcher::Drain(), std::runtime_error);
  EXPECT_EQ(ran, (std::vector<int>{1}));
  EXPECT_EQ(MainThreadDispatcher::Drain(), 2u);
  EXPECT_EQ(ran, (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(MainThreadDispatcher::Drain(), 0u);

  // An engine going away drops what was posted for it.
  {
    Engine e;
    MainThreadDispatcher::Post([&] { ran.push_back(5); });
  }
  Engine e;
  e.Step();
  EXPECT_EQ(ran.size(), 3u);
}
