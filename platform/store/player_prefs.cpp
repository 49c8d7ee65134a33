// Static store calls routed to the running engine's store, or to one process-wide MemoryStore.

#include "platform/store/player_prefs.h"

#include "platform/engine/engine.h"
#include "platform/store/store.h"

namespace tv {

MemoryStore& PlayerPrefs::fallback() {
  static MemoryStore store;
  return store;
}

void PlayerPrefs::ResetFallback() { fallback().Clear(); }

Store& PlayerPrefs::store() {
  if (Engine* e = Engine::Current())
    if (Store* s = e->store()) return *s;
  return fallback();
}

int PlayerPrefs::GetInt(const std::string& key) { return store().GetInt(key); }
void PlayerPrefs::SetInt(const std::string& key, int value) { store().SetInt(key, value); }
std::string PlayerPrefs::GetString(const std::string& key) { return store().GetString(key); }
void PlayerPrefs::SetString(const std::string& key, const std::string& value) { store().SetString(key, value); }
bool PlayerPrefs::HasKey(const std::string& key) { return store().HasKey(key); }
void PlayerPrefs::Save() { store().Save(); }
void PlayerPrefs::DeleteKey(const std::string& key) { store().DeleteKey(key); }

}  // namespace tv
