/*
 * Keeps the game's saved keys in localStorage behind an in-memory copy. Opening tests the storage,
 * then copies the prefixed items into values_, which answers the reads from then on. A change goes
 * into values_ first and is then pushed out through Write and WriteItem, which take the value back
 * from values_. Keys the browser refuses wait by name in pending_, and later writes and Save try
 * them again. The EM_JS functions catch the browser's exceptions and turn them into 0, so the C++
 * side tests return values alone.
 */
#include "platform/web/browser_store.h"

#include <emscripten.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/engine/log.h"
#include "platform/store/sqlite_store.h"

namespace web {
namespace {

EM_JS(int, tv_store_available, (), {
  try {
    // Merely reading window.localStorage can throw when storage is blocked, so it sits inside the
    // try.
    var s = window.localStorage;
    var probe = 'tarnvale-storage-probe';
    s.setItem(probe, '1');
    s.removeItem(probe);
    return 1;
  } catch (e) {
    return 0;
  }
});

// Every item with the prefix, as "name\0value\0name\0value\0" in one malloc'ed buffer (the caller
// frees it), or null when there is none.
EM_JS(char*, tv_store_read_all, (const char* prefixPtr), {
  var prefix = UTF8ToString(prefixPtr);
  var parts = [];
  try {
    var s = window.localStorage;
    for (var i = 0; i < s.length; ++i) {
      var k = s.key(i);
      // Other scripts on the same origin share this storage, so items without the prefix are
      // passed over.
      if (k === null || k.indexOf(prefix) !== 0) continue;
      var v = s.getItem(k);
      if (v === null) continue;
      parts.push(k.substring(prefix.length), v);
    }
  } catch (e) {
    return 0;
  }
  if (!parts.length) return 0;
  var total = 1;
  for (var j = 0; j < parts.length; ++j) total += lengthBytesUTF8(parts[j]) + 1;
  var buf = _malloc(total);
  var at = buf;
  for (var n = 0; n < parts.length; ++n) {
    // For "gold" and "i:5" the buffer is 5 + 4 + 1 = 10 bytes: two strings with their terminators
    // and the closing zero.
    stringToUTF8(parts[n], at, total - (at - buf));
    at += lengthBytesUTF8(parts[n]) + 1;
  }
  HEAPU8[at] = 0;
  return buf;
});

EM_JS(int, tv_store_set, (const char* keyPtr, const char* valuePtr, int valueLength), {
  try {
    window.localStorage.setItem(UTF8ToString(keyPtr), UTF8ToString(valuePtr, valueLength));
    return 1;
  } catch (e) {
    return 0;
  }
});

EM_JS(int, tv_store_remove, (const char* keyPtr), {
  try {
    // Removing an item that does not exist is no error in localStorage, so deleting a key that was
    // never stored succeeds.
    window.localStorage.removeItem(UTF8ToString(keyPtr));
    return 1;
  } catch (e) {
    return 0;
  }
});

void AddReport(std::string* r, const std::string& line) {
  if (!r->empty()) *r += "; ";
  *r += line;
}

// "i:-12" -> -12; false for anything else (empty, trailing text, out of 32-bit range).
bool ParseInt(const std::string& text, int32_t& out) {
  if (text.empty()) return false;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would spoil
  // the test below.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  // "12x" stops at the x and a lone "-" converts nothing, so both leave end on a character and are
  // refused; 2147483648 parses but fails the range test.
  if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  out = int32_t(v);
  return true;
}

}  // namespace

std::unique_ptr<BrowserStore> BrowserStore::Open(std::string* report) {
  std::string local;
  // With no report asked for, the text is still collected locally, because the log lines below
  // print it.
  std::string* r = report ? report : &local;
  r->clear();
  std::unique_ptr<BrowserStore> store(new BrowserStore());
  store->available_ = tv_store_available() != 0;
  if (!store->available_) {
    AddReport(r, "this browser gives the page no localStorage: playing on in memory, progress will not be saved");
    tv::Log::Error("store: {}", *r);
    return store;
  }
  int unreadable = 0;
  std::string firstUnreadable;
  if (char* all = tv_store_read_all(kPrefix)) {
    const char* at = all;
    // The loop ends at the extra zero byte behind the last pair.
    while (*at) {
      std::string key = at;
      at += key.size() + 1;
      std::string value = at;
      at += value.size() + 1;
      int32_t i = 0;
      if (value.rfind("s:", 0) == 0) {
        store->values_.Set(key, value.substr(2));
      } else if (value.rfind("i:", 0) == 0 && ParseInt(value.substr(2), i)) {
        store->values_.Set(key, i);
      } else {
        if (!unreadable++) firstUnreadable = key;
      }
    }
    // Pairs with the _malloc in tv_store_read_all, which shares the C heap.
    std::free(all);
  }
  if (unreadable) {
    // Left as they are in the browser: the next write of the key replaces them.
    AddReport(r, std::to_string(unreadable) + " stored item(s) cannot be read (the first: \"" + firstUnreadable +
                     "\") and are skipped");
    tv::Log::Error("store: {}", *r);
  }
  return store;
}

// Stores what values_ holds now, not what it held when the write was first asked for. A key absent
// from values_ becomes a removal, so pending_ needs names only: a refused set followed by
// DeleteKey is retried as a delete.
bool BrowserStore::WriteItem(const std::string& key) {
  const std::string item = kPrefix + key;
  const tv::KeyValues::Value* v = values_.Find(key);
  if (!v) return tv_store_remove(item.c_str()) != 0;
  std::string text;
  if (const int32_t* i = std::get_if<int32_t>(v))
    text = "i:" + std::to_string(*i);
  else
    text = "s:" + std::get<std::string>(*v);
  return tv_store_set(item.c_str(), text.data(), int(text.size())) != 0;
}

void BrowserStore::RetryPending() {
  for (auto it = pending_.begin(); it != pending_.end();) {
    // Stops at the first refusal; that key and those after it stay queued.
    if (!WriteItem(*it)) return;
    it = pending_.erase(it);
  }
}

void BrowserStore::Write(const std::string& key) {
  if (!available_) return;
  RetryPending();
  // While older keys are still refused, the new one is queued without an attempt. The set holds a
  // key once, however often it changes meanwhile.
  if (!pending_.empty() || !WriteItem(key)) {
    pending_.insert(key);
    if (!writeErrorReported_) {
      writeErrorReported_ = true;
      tv::Log::Error("store: the browser refused to store \"{}\" (storage full or switched off); the value is kept "
                     "and the write retried",
                     key);
    }
  }
}

void BrowserStore::SetInt(const std::string& key, int value) {
  values_.Set(key, int32_t(value));
  Write(key);
}

void BrowserStore::SetString(const std::string& key, const std::string& value) {
  values_.Set(key, value);
  Write(key);
}

void BrowserStore::DeleteKey(const std::string& key) {
  // Erasing before Write is what makes WriteItem choose the removal.
  values_.Erase(key);
  Write(key);
}

void BrowserStore::Save() {
  if (available_) RetryPending();
}

}  // namespace web

namespace tv {

// The browser build's store: localStorage in place of prefs.db (there is no data directory).
std::unique_ptr<Store> OpenPrefsStore(const std::filesystem::path&, std::string* report, const SqliteStore::Options&) {
  // The path and the SQLite options are ignored here; just the report is passed on.
  return web::BrowserStore::Open(report);
}

}  // namespace tv
