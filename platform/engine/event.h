#pragma once
// Multicast event: a list of handlers called in the order they were added. Add returns a token for
// Remove; a handler may also be tagged with an owner so all of an owner's handlers go at once.
// While the event is being raised, a handler added joins from the next raise and a handler removed
// is not called again, not even later in the same raise. Raising allocates nothing.

#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace tv {

using EventToken = uint64_t;

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  EventToken Add(Handler h, const void* owner = nullptr) {
    EventToken id = ++lastId_;
    entries_.push_back(Entry{id, owner, std::move(h), true});
    return id;
  }
  void Remove(EventToken id) {
    for (auto& e : entries_)
      if (e.id == id) e.alive = false;
    Compact();
  }
  void RemoveOwner(const void* owner) {
    for (auto& e : entries_)
      if (owner && e.owner == owner) e.alive = false;
    Compact();
  }
  void Clear() {
    for (auto& e : entries_) e.alive = false;
    Compact();
  }
  bool HasListeners() const {
    for (const auto& e : entries_)
      if (e.alive) return true;
    return false;
  }
  size_t ListenerCount() const {
    size_t n = 0;
    for (const auto& e : entries_) n += e.alive ? 1 : 0;
    return n;
  }

  void Invoke(Args... args) {
    struct Depth {
      Event& e;
      ~Depth() {
        --e.depth_;
        e.Compact();
      }
    } guard{*this};
    ++depth_;
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
      if (entries_[i].alive) entries_[i].fn(args...);
    }
  }
  void operator()(Args... args) { Invoke(args...); }

 private:
  struct Entry {
    EventToken id;
    const void* owner;
    Handler fn;
    bool alive;
  };
  void Compact() {
    if (depth_ > 0) return;
    std::erase_if(entries_, [](const Entry& e) { return !e.alive; });
  }

  // A deque keeps every handler in place while one of them adds another mid-raise (a vector could
  // move the handler that is running).
  std::deque<Entry> entries_;
  EventToken lastId_ = 0;
  int depth_ = 0;
};

}  // namespace tv
