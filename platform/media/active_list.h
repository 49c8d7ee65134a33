#pragma once
// The enabled, active instances of one media component kind, in creation order, for the front-end
// to draw and for Camera::main(). Components join in OnEnable and leave in OnDisable and in their
// destructor (an engine torn down without hooks leaves nothing dangling). Templates never join.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tv {

// A creation stamp: copies get a fresh one, so "creation order" holds for instantiated objects too.
uint64_t NextMediaSerial();

template <class T>
class ActiveList {
 public:
  static const std::vector<T*>& items() { return list(); }
  static void Add(T* item) {
    auto& l = list();
    if (std::find(l.begin(), l.end(), item) != l.end()) return;
    auto at = std::upper_bound(l.begin(), l.end(), item,
                               [](const T* a, const T* b) { return a->serial() < b->serial(); });
    l.insert(at, item);
  }
  static void Remove(T* item) { std::erase(list(), item); }

 private:
  static std::vector<T*>& list() {
    static std::vector<T*> l;
    return l;
  }
};

}  // namespace tv
