// The typed value table shared by the stores.

#include "platform/store/store.h"

namespace tv {

const KeyValues::Value* KeyValues::Find(const std::string& key) const {
  auto it = map_.find(key);
  return it == map_.end() ? nullptr : &it->second;
}

int KeyValues::GetInt(const std::string& key) const {
  const Value* v = Find(key);
  if (!v) return 0;
  if (const int32_t* i = std::get_if<int32_t>(v)) return *i;
  return 0;  // a text key read as an int
}

std::string KeyValues::GetString(const std::string& key) const {
  const Value* v = Find(key);
  if (!v) return {};
  if (const std::string* s = std::get_if<std::string>(v)) return *s;
  return {};  // an int key read as text
}

}  // namespace tv
