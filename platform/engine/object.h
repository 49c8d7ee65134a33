#pragma once
// Identity for everything the scene can destroy. Each Object owns a slot in one process-wide table;
// destroying it bumps the slot's generation, so every Ref<T> that pointed at it reads as none from
// then on. Fields that may outlive their target hold a Ref<T>; raw pointers live inside one call.

#include <cstdint>
#include <functional>
#include <type_traits>
#include <unordered_map>

namespace tv {

struct Handle {
  uint32_t index = 0;       // 0 is never a live slot
  uint32_t generation = 0;
  bool operator==(const Handle&) const = default;
  explicit operator bool() const { return index != 0; }
};

struct HandleHash {
  size_t operator()(const Handle& h) const noexcept {
    return std::hash<uint64_t>()((uint64_t(h.generation) << 32) | h.index);
  }
};

class Object;
namespace detail {
struct ObjectSlot {
  Object* object = nullptr;
  uint32_t generation = 1;
};
// The table's slots as of its last growth: handles resolve inline, without a call per lookup.
inline const ObjectSlot* g_objectSlots = nullptr;
inline uint32_t g_objectSlotCount = 0;
}  // namespace detail

class Object {
 public:
  Object();
  // A copy is a new object with a new identity; nothing of the handle is copied.
  Object(const Object&);
  Object& operator=(const Object&) { return *this; }
  virtual ~Object();

  Handle handle() const { return handle_; }
  // The live object behind a handle, or nullptr once it is destroyed.
  static Object* Resolve(Handle h) {
    if (h.index == 0 || h.index >= detail::g_objectSlotCount) return nullptr;
    const detail::ObjectSlot& s = detail::g_objectSlots[h.index];
    return s.generation == h.generation ? s.object : nullptr;
  }
  // Number of live objects in the table (tests and leak checks).
  static size_t LiveCount();

 private:
  friend class Engine;
  // Ends the identity before the memory goes: every handle reads as none from here on, while raw
  // pointers held inside the current call stay valid until the engine frees the object.
  void Retire();

  Handle handle_;
  bool retired_ = false;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : h_(p ? static_cast<const Object*>(p)->handle() : Handle{}) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(other.get()) {}

  // nullptr once the object is destroyed (or if it never was set).
  T* get() const {
    Object* o = Object::Resolve(h_);
    return o ? static_cast<T*>(o) : nullptr;
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }

  Handle handle() const { return h_; }
  void Reset() { h_ = {}; }

 private:
  Handle h_;
};

// Old-to-new object map built while a template or object tree is copied. Components use it in
// RemapRefs to point their references at the copies instead of the originals.
class CloneMap {
 public:
  void Add(const Object* from, Object* to) { map_[from->handle()] = to; }
  Object* Find(Handle from) const {
    auto it = map_.find(from);
    return it == map_.end() ? nullptr : it->second;
  }
  // Rewrites r if it points into the copied tree; references outside the tree are kept.
  template <class T>
  void Remap(Ref<T>& r) const {
    if (Object* to = Find(r.handle())) r = Ref<T>(static_cast<T*>(to));
  }
  // The same for a raw pointer field that is only ever set inside the copied tree or left alone.
  template <class T>
  void Remap(T*& p) const {
    if (!p) return;
    if (Object* to = Find(static_cast<const Object*>(p)->handle())) p = static_cast<T*>(to);
  }
  template <class Container>
  void RemapAll(Container& refs) const {
    for (auto& r : refs) Remap(r);
  }

 private:
  std::unordered_map<Handle, Object*, HandleHash> map_;
};

}  // namespace tv
