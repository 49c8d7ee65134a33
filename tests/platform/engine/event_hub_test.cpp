/*
 * Checks that raising an event passes one object by reference through its handlers in subscription
 * order, then returns it so the caller can read counts or answers. Each subscription is tied to an
 * owner component and ends when that owner is destroyed. The tests that subscribe construct an
 * Engine first, because the hub can be reached only while one exists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/event_hub.h"

using namespace tv;

namespace {

struct Hit {
  int n = 0;
};
struct Question {
  bool answer = false;
};
struct Owner : Behaviour<Owner> {};

Owner* MakeOwner(const char* name) { return GameObject::Create(name)->AddComponent<Owner>(); }

TEST(EventHub, HandlersRunInOrderAndAnswerQuestionsWithADefaultWithoutSubscribers) {
  Engine engine;
  EXPECT_FALSE(Raise(Question{}).answer);  // nobody listens: the default stands
  std::vector<std::string> log;
  Owner* a = MakeOwner("a");
  Owner* b = MakeOwner("b");
  EventHub::Get().On<Hit>(a, [&](Hit& h) { log.push_back("a" + std::to_string(++h.n)); });
  EventHub::Get().On<Hit>(b, [&](Hit& h) { log.push_back("b" + std::to_string(++h.n)); });
  EventHub::Get().On<Question>(b, [](Question& q) { q.answer = true; });
  // Both handlers increment the same Hit: a takes n from 0 to 1, b from 1 to 2, and the raise
  // returns that 2.
  EXPECT_EQ(Raise(Hit{}).n, 2);
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "b2"}));
  EXPECT_TRUE(Raise(Question{}).answer);
}

TEST(EventHub, ASubscriptionEndsWithItsOwnerOrItsOwnersObject) {
  Engine engine;
  int calls = 0;
  Owner* byComponent = MakeOwner("component");
  Owner* byObject = MakeOwner("object");
  Owner* kept = MakeOwner("kept");
  for (Owner* o : {byComponent, byObject, kept}) EventHub::Get().On<Hit>(o, [&](Hit&) { ++calls; });
  EXPECT_EQ(EventHub::Get().Count<Hit>(), 3);
  Destroy(byComponent);
  Destroy(byObject->gameObject());
  engine.Step();  // destroyed at the end of the frame
  Raise(Hit{});
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(EventHub::Get().Count<Hit>(), 1);
}

TEST(EventHub, ASubscriberKeptAcrossALoadKeepsItsSubscriptionWhileTheOldScenesGo) {
  Engine engine;
  int kept = 0, scene = 0;
  engine.RegisterScene(0, [&] {
    EventHub::Get().On<Hit>(MakeOwner("scene object"), [&](Hit&) { ++scene; });
  });
  engine.LoadScene(0);
  Owner* survivor = MakeOwner("service");
  DontDestroyOnLoad(survivor->gameObject());
  EventHub::Get().On<Hit>(survivor, [&](Hit&) { ++kept; });
  engine.LoadScene(0);  // the old scene object goes, the new one subscribes again
  Raise(Hit{});
  EXPECT_EQ(kept, 1);
  // A handler left over from the first load would make this 2.
  EXPECT_EQ(scene, 1);
}

TEST(EventHub, RaisesNestAndASubscriptionMadeDuringARaiseJoinsTheNextOne) {
  Engine engine;
  Owner* o = MakeOwner("o");
  std::vector<std::string> log;
  EventHub& hub = EventHub::Get();
  hub.On<Hit>(o, [&](Hit& h) {
    log.push_back("hit");
    // Only a Hit arriving with n at 0 subscribes more handlers, so the second raise below can't
    // grow the list again.
    if (h.n++ == 0) {
      // Many subscriptions from inside the handler move the list; the raise must not notice.
      for (int i = 0; i < 64; ++i) hub.On<Hit>(o, [&](Hit&) { log.push_back("late"); });
      hub.On<Question>(o, [&](Question& q) {
        log.push_back("question");
        q.answer = true;
      });
      EXPECT_TRUE(Raise(Question{}).answer);  // a nested raise of another event
    }
  });
  Raise(Hit{});
  EXPECT_EQ(log, (std::vector<std::string>{"hit", "question"}));
  log.clear();
  // Starting at n = 1 skips the subscribing branch: one "hit" plus 64 "late" entries make 65.
  Raise(Hit{1});
  EXPECT_EQ(log.size(), 65u);
}

TEST(EventHub, NoEngineNoHandlers) {
  EXPECT_EQ(EventHub::Current(), nullptr);
  // Without a hub the event comes back unchanged, whereas Get throws.
  EXPECT_EQ(Raise(Hit{4}).n, 4);
  EXPECT_THROW(EventHub::Get(), std::logic_error);
}

}  // namespace
