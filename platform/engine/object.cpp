#include "platform/engine/object.h"

#include <vector>

namespace tv {
namespace {

using Slot = detail::ObjectSlot;

struct Table {
  std::vector<Slot> slots{Slot{}};  // slot 0 stays empty so a zero handle is none
  // Points Resolve at the slots; called whenever the vector may have moved.
  void Publish() {
    detail::g_objectSlots = slots.data();
    detail::g_objectSlotCount = uint32_t(slots.size());
  }
  std::vector<uint32_t> free;
  size_t live = 0;
};

// Never freed: objects held by other statics may be destroyed after this file's statics are.
Table& table() {
  static Table* t = [] {
    auto* fresh = new Table;
    fresh->Publish();
    return fresh;
  }();
  return *t;
}

Handle Register(Object* o) {
  Table& t = table();
  uint32_t index;
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
  } else {
    index = static_cast<uint32_t>(t.slots.size());
    t.slots.push_back(Slot{});
    t.Publish();
  }
  t.slots[index].object = o;
  ++t.live;
  return Handle{index, t.slots[index].generation};
}

}  // namespace

Object::Object() : handle_(Register(this)) {}
Object::Object(const Object&) : handle_(Register(this)) {}

Object::~Object() { Retire(); }

void Object::Retire() {
  if (retired_) return;
  retired_ = true;
  Table& t = table();
  Slot& s = t.slots[handle_.index];
  s.object = nullptr;
  ++s.generation;
  t.free.push_back(handle_.index);
  --t.live;
}

size_t Object::LiveCount() { return table().live; }

}  // namespace tv
