// Multicast events with handlers added and removed while the event is raised.

#include <gtest/gtest.h>

#include "platform/engine/event.h"

using namespace tv;

TEST(Event, HandlersRemovedWhileRaisingAreNotCalledAddedOnesWaitForTheNextRaise) {
  Event<int> ev;
  std::vector<std::string> log;
  EventToken selfRemoving = 0, later = 0;
  selfRemoving = ev.Add([&](int v) {
    log.push_back("once" + std::to_string(v));
    ev.Remove(selfRemoving);
  });
  ev.Add([&](int v) {
    log.push_back("remover" + std::to_string(v));
    ev.Remove(later);
    if (v == 1) ev.Add([&](int w) { log.push_back("added" + std::to_string(w)); });
  });
  later = ev.Add([&](int v) { log.push_back("later" + std::to_string(v)); });

  ev(1);
  EXPECT_EQ(log, (std::vector<std::string>{"once1", "remover1"}));
  log.clear();
  ev(2);
  EXPECT_EQ(log, (std::vector<std::string>{"remover2", "added2"}));
  EXPECT_EQ(ev.ListenerCount(), 2u);
  EXPECT_TRUE(ev.HasListeners());
  ev.Clear();
  EXPECT_FALSE(ev.HasListeners());
  ev(3);
  EXPECT_EQ(log.size(), 2u);
}

TEST(Event, HandlerKeepsItsStateWhileItAddsManyOthers) {
  struct Ctx {
    Event<> ev;
    std::vector<int> got;
  } ctx;
  Ctx* c = &ctx;
  int id = 7;
  // A lambda this small lives inside its std::function; if the list moved it while it ran, `c` and
  // `id` would be read from freed memory after the loop.
  ctx.ev.Add([c, id] {
    for (int i = 0; i < 200; ++i) c->ev.Add([] {});
    c->got.push_back(id);
  });
  auto& ev = ctx.ev;
  auto& got = ctx.got;
  ev();
  EXPECT_EQ(got, (std::vector<int>{7}));
  EXPECT_EQ(ev.ListenerCount(), 201u);
}

TEST(Event, OwnerRemovesAllItsHandlersAndAThrowingHandlerLeavesTheEventUsable) {
  Event<> ev;
  int a = 0, b = 0;
  int ownerA, ownerB;
  ev.Add([&] { ++a; }, &ownerA);
  ev.Add([&] { ++a; }, &ownerA);
  EventToken thrower = ev.Add([] { throw 1; });
  ev.Add([&] { ++b; }, &ownerB);
  EXPECT_THROW(ev(), int);
  ev.Remove(thrower);
  ev.RemoveOwner(&ownerA);
  ev();
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(ev.ListenerCount(), 1u);
  // A nested raise from a handler sees the same list.
  int depth = 0;
  Event<> nested;
  nested.Add([&] {
    if (++depth < 3) nested();
  });
  nested();
  EXPECT_EQ(depth, 3);
}
