#pragma once
// The store as game code reaches it: static calls routed to the running engine's store
// (Engine::SetStore). With no engine running, or an engine without a store, the calls go to one
// process-wide MemoryStore, so a test can use the game's components without setting anything up;
// ResetFallback() empties that store between tests.
//
// Key rules. The game names every key it keeps, with its type and the range of values it may
// hold, in one table (SetKeyRules). Every read and write here consults it: a stored value outside
// its key's range (edited by hand, left by an older build, or damaged) is brought into range (to
// the nearest value inside it, or to 0 for keys whose other values mean nothing), written back, and
// reported in one log line naming the key, so no caller ever sees it. A text longer than its key allows reads as the empty text. Keys without a rule are
// passed through unchanged.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tv {

class Store;
class MemoryStore;

struct KeyRule {
  bool text = false;    // a text key (else a 32-bit int key)
  int32_t min = 0;      // int keys: the values the key may hold
  int32_t max = 0;
  bool clamp = true;    // out of range: the nearest end of the range (false: 0, the absent value)
  size_t maxLength = 0;  // text keys: the longest text, in bytes
};
// The rule of a key, or null for a key without one.
using KeyRuleLookup = const KeyRule* (*)(std::string_view key);

class PlayerPrefs {
 public:
  static int GetInt(const std::string& key);
  static void SetInt(const std::string& key, int value);
  static std::string GetString(const std::string& key);
  static void SetString(const std::string& key, const std::string& value);
  static bool HasKey(const std::string& key);
  // The flush: durable on return.
  static void Save();
  // Tests and tools only.
  static void DeleteKey(const std::string& key);

  // The checked read of one key from a given store (tools that hold a store of their own).
  static int GetInt(Store& store, const std::string& key);
  static std::string GetString(Store& store, const std::string& key);
  // Adds `delta` to a stored int, stopping at the ends of its range (or of the int's range for a
  // key without a rule) instead of overflowing; returns the value written.
  static int AddInt(const std::string& key, int delta);

  static void SetKeyRules(KeyRuleLookup lookup);
  static const KeyRule* RuleOf(std::string_view key);

  // The store the calls above reach right now.
  static Store& store();
  static MemoryStore& fallback();
  static void ResetFallback();
};

}  // namespace tv
