#pragma once
// The store as game code reaches it: static calls routed to the running engine's store
// (Engine::SetStore). With no engine running, or an engine without a store, the calls go to one
// process-wide MemoryStore, so a test can use the game's components without setting anything up;
// ResetFallback() empties that store between tests.

#include <string>

namespace tv {

class Store;
class MemoryStore;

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

  // The store the calls above reach right now.
  static Store& store();
  static MemoryStore& fallback();
  static void ResetFallback();
};

}  // namespace tv
