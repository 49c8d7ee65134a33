#include "platform/engine/object.h"

#include <vector>

namespace tv {
namespace {

struct Slot {
  Object* object = nullptr;
  uint32_t generation = 1;
};

struct Table {
  std::vector<Slot> slots{Slot{}};  // slot 0 stays empty so a zero handle is none
  std::vector<uint32_t> free;
  size_t live = 0;
};

// Never freed: objects held by other statics may be destroyed after this file's statics are.
Table& table() {
  static Table* t = new Table;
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

Object* Object::Resolve(Handle h) {
  if (h.index == 0) return nullptr;
  const Table& t = table();
  if (h.index >= t.slots.size()) return nullptr;
  const Slot& s = t.slots[h.index];
  return s.generation == h.generation ? s.object : nullptr;
}

size_t Object::LiveCount() { return table().live; }

}  // namespace tv
