#pragma once
// Typed events between components that do not know each other.
//
// An event is a plain struct. A component that wants it subscribes with itself as the owner; the
// subscription ends by itself when the owner is destroyed (or its object is), so no handler ever
// runs on a component that is gone and nobody has to unsubscribe:
//
//   struct KeyCollected {};                           // declared by the folder that raises it
//   struct BossListEmpty { bool empty = true; };      // a question: handlers fill in the answer
//
//   void KeyCounter::Awake() {
//     tv::EventHub::Get().On<KeyCollected>(this, [this](KeyCollected&) { ++keys; });
//   }
//   tv::Raise(KeyCollected{});                        // every live subscriber, in subscription order
//   if (tv::Raise(BossListEmpty{}).empty) ...         // no subscriber: the default answer
//
// The running engine owns the hub; it outlives scene loads, so a component kept across loads keeps
// its subscriptions while those of the old scene's objects end with them. Raising is synchronous:
// every handler has run when Raise returns. A handler subscribed during a raise joins from the next
// raise of that event; raises may nest.

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/object.h"

namespace tv {

class Component;

class EventHub {
 public:
  // The running engine's hub (throws without a running engine).
  static EventHub& Get();
  // Nullptr without a running engine.
  static EventHub* Current();

  template <class E, class F>
  void On(const Component* owner, F&& handler) {
    static_assert(std::is_invocable_v<F&, E&>, "a handler takes the event by reference");
    Subscribe(Id<E>(), owner, [h = std::forward<F>(handler)](void* e) mutable { h(*static_cast<E*>(e)); });
  }

  template <class E>
  E& Raise(E& event) {
    Dispatch(Id<E>(), &event);
    return event;
  }

  // Live subscriptions of an event.
  template <class E>
  int Count() const {
    return CountLive(Id<E>());
  }

  // Drops every subscription (the engine's teardown).
  void Clear() { lists_.clear(); }

 private:
  struct Entry {
    Ref<Component> owner;
    std::shared_ptr<std::function<void(void*)>> fn;
  };

  static int NextId();
  template <class E>
  static int Id() {
    static const int id = NextId();
    return id;
  }

  void Subscribe(int id, const Component* owner, std::function<void(void*)> fn);
  void Dispatch(int id, void* event);
  int CountLive(int id) const;

  std::vector<std::vector<Entry>> lists_;
  int raising_ = 0;
  bool dirty_ = false;
};

// Raises on the running engine's hub and returns the event as the handlers left it; without a
// running engine nothing is called.
template <class E>
E Raise(E event) {
  if (EventHub* hub = EventHub::Current()) hub->Raise(event);
  return event;
}

}  // namespace tv
