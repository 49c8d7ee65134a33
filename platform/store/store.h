#pragma once
// The player's key-value store: case-sensitive text keys holding a 32-bit integer or a text.
//
// A key holds one type at a time: writing the other type replaces the value. Reads never fail:
// an absent int reads 0, an absent text reads "", and reading a key through the other type gives
// that type's default (an int key read as text is "", a text key read as an int is 0). Writes are
// visible to the next read at once. Save() is the flush: everything written so far is on
// persistent storage when it returns (a no-op for the in-memory store).

#include <cstdint>
#include <string>
#include <unordered_map>
#include <variant>

namespace tv {

class Store {
 public:
  virtual ~Store() = default;

  virtual int GetInt(const std::string& key) = 0;
  virtual void SetInt(const std::string& key, int value) = 0;
  virtual std::string GetString(const std::string& key) = 0;
  virtual void SetString(const std::string& key, const std::string& value) = 0;
  // Whether the key was ever written (and not deleted).
  virtual bool HasKey(const std::string& key) = 0;
  virtual void Save() = 0;
  // For tests and tools only: the game never deletes keys.
  virtual void DeleteKey(const std::string& key) = 0;
  // True when writes reach a file (false for the in-memory store and for a fallback).
  virtual bool persistent() const { return false; }
};

// The typed value table both stores keep in memory.
class KeyValues {
 public:
  using Value = std::variant<int32_t, std::string>;

  int GetInt(const std::string& key) const;
  std::string GetString(const std::string& key) const;
  bool Has(const std::string& key) const { return map_.count(key) != 0; }
  void Set(const std::string& key, Value v) { map_[key] = std::move(v); }
  bool Erase(const std::string& key) { return map_.erase(key) != 0; }
  const Value* Find(const std::string& key) const;
  size_t size() const { return map_.size(); }
  void Clear() { map_.clear(); }

 private:
  std::unordered_map<std::string, Value> map_;
};

// Keys in memory only: tests, throw-away runs, and the fallback when no file can be used.
class MemoryStore final : public Store {
 public:
  int GetInt(const std::string& key) override { return values_.GetInt(key); }
  void SetInt(const std::string& key, int value) override { values_.Set(key, int32_t(value)); }
  std::string GetString(const std::string& key) override { return values_.GetString(key); }
  void SetString(const std::string& key, const std::string& value) override { values_.Set(key, value); }
  bool HasKey(const std::string& key) override { return values_.Has(key); }
  void Save() override {}
  void DeleteKey(const std::string& key) override { values_.Erase(key); }
  void Clear() { values_.Clear(); }

 private:
  KeyValues values_;
};

}  // namespace tv
