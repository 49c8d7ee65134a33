// Static store calls routed to the running engine's store, or to one process-wide MemoryStore,
// with every value checked against its key's rule.

#include "platform/store/player_prefs.h"

#include <algorithm>
#include <limits>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/store/store.h"

namespace tv {

namespace {

// Constant-initialised, so the game may install its rules from a static initialiser.
KeyRuleLookup g_rules = nullptr;

// The clamp works in 64 bits and narrows afterwards, so a sum past the int range is cut instead of
// wrapping: with a range of 0..100, 3000000000 gives 100. min must not exceed max, as std::clamp
// requires.
int32_t Clamp(const KeyRule& r, int64_t v) { return int32_t(std::clamp<int64_t>(v, r.min, r.max)); }
// Used for values already known to be out of range. For 1..5, a held 9 becomes 5 with clamp set
// and 0 without it.
int32_t IntoRange(const KeyRule& r, int64_t v) { return r.clamp ? Clamp(r, v) : 0; }

}  // namespace

void PlayerPrefs::SetKeyRules(KeyRuleLookup lookup) { g_rules = lookup; }

const KeyRule* PlayerPrefs::RuleOf(std::string_view key) { return g_rules ? g_rules(key) : nullptr; }

MemoryStore& PlayerPrefs::fallback() {
  static MemoryStore store;
  return store;
}

void PlayerPrefs::ResetFallback() { fallback().Clear(); }

// Looked up again on every call, so a change of engine or store takes effect at the next call.
Store& PlayerPrefs::store() {
  if (Engine* e = Engine::Current())
    if (Store* s = e->store()) return *s;
  return fallback();
}

// The repair goes straight to `s`, which need not be the store that store() returns. A key whose
// rule says text is not range-checked here.
int PlayerPrefs::GetInt(Store& s, const std::string& key) {
  const int v = s.GetInt(key);
  const KeyRule* r = RuleOf(key);
  if (!r || r->text || (v >= r->min && v <= r->max)) return v;
  const int fixed = IntoRange(*r, v);
  Log::Error("store: \"{}\" held {}, outside {}..{}; it now holds {}", key, v, r->min, r->max, fixed);
  s.SetInt(key, fixed);
  return fixed;
}

// The length counts bytes, and a text that is too long is dropped whole, not cut to maxLength.
std::string PlayerPrefs::GetString(Store& s, const std::string& key) {
  std::string v = s.GetString(key);
  const KeyRule* r = RuleOf(key);
  if (!r || !r->text || v.size() <= r->maxLength) return v;
  Log::Error("store: \"{}\" held a text of {} bytes, longer than {}; it now holds the empty text", key, v.size(),
             r->maxLength);
  s.SetString(key, "");
  return {};
}

int PlayerPrefs::GetInt(const std::string& key) { return GetInt(store(), key); }
std::string PlayerPrefs::GetString(const std::string& key) { return GetString(store(), key); }

void PlayerPrefs::SetInt(const std::string& key, int value) {
  const KeyRule* r = RuleOf(key);
  if (r && !r->text && (value < r->min || value > r->max)) {
    const int fixed = IntoRange(*r, value);
    Log::Error("store: writing {} to \"{}\", outside {}..{}; wrote {}", value, key, r->min, r->max, fixed);
    value = fixed;
  }
  store().SetInt(key, value);
}

void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
  const KeyRule* r = RuleOf(key);
  if (r && r->text && value.size() > r->maxLength) {
    Log::Error("store: writing a text of {} bytes to \"{}\", longer than {}; wrote the empty text", value.size(), key,
               r->maxLength);
    store().SetString(key, "");
    return;
  }
  store().SetString(key, value);
}

// GetInt repairs the stored value first, so the sum starts inside the range. The ends of the range
// stop it even when the rule has clamp off, and nothing is logged: with 0..100, 98 plus 5 stores
// and returns 100.
int PlayerPrefs::AddInt(const std::string& key, int delta) {
  const int64_t sum = int64_t(GetInt(key)) + int64_t(delta);
  const KeyRule* r = RuleOf(key);
  const int value = r && !r->text ? Clamp(*r, sum)
                                  : int(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                            std::numeric_limits<int32_t>::max()));
  store().SetInt(key, value);
  return value;
}

bool PlayerPrefs::HasKey(const std::string& key) { return store().HasKey(key); }
void PlayerPrefs::Save() { store().Save(); }
void PlayerPrefs::DeleteKey(const std::string& key) { store().DeleteKey(key); }

}  // namespace tv
