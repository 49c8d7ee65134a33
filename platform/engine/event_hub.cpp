#include "platform/engine/event_hub.h"

#include <stdexcept>

#include "platform/engine/engine.h"

namespace tv {

EventHub& EventHub::Get() { return Engine::Get().events(); }

EventHub* EventHub::Current() {
  Engine* e = Engine::Current();
  return e ? &e->events() : nullptr;
}

int EventHub::NextId() {
  static int next = 0;
  return next++;
}

void EventHub::Subscribe(int id, const Component* owner, std::function<void(void*)> fn) {
  if (!owner) throw std::invalid_argument("EventHub::On needs an owner component");
  if (size_t(id) >= lists_.size()) lists_.resize(size_t(id) + 1);
  lists_[size_t(id)].push_back(Entry{Ref<Component>(const_cast<Component*>(owner)),
                                     std::make_shared<std::function<void(void*)>>(std::move(fn))});
}

void EventHub::Dispatch(int id, void* event) {
  if (size_t(id) >= lists_.size()) return;
  // Those subscribed from a handler wait for the next raise; the list may grow (and move) meanwhile,
  // so each entry is read by index and its function held while it runs.
  const size_t n = lists_[size_t(id)].size();
  ++raising_;
  for (size_t i = 0; i < n; ++i) {
    Entry& entry = lists_[size_t(id)][i];
    if (!entry.owner) {
      dirty_ = true;
      continue;
    }
    std::shared_ptr<std::function<void(void*)>> fn = entry.fn;
    (*fn)(event);
  }
  if (--raising_ == 0 && dirty_) {
    dirty_ = false;
    for (std::vector<Entry>& list : lists_) std::erase_if(list, [](const Entry& e) { return !e.owner; });
  }
}

int EventHub::CountLive(int id) const {
  if (size_t(id) >= lists_.size()) return 0;
  int n = 0;
  for (const Entry& e : lists_[size_t(id)]) n += e.owner ? 1 : 0;
  return n;
}

}  // namespace tv
