#pragma once
// The player's store in the browser: the page's localStorage, one item per key.
//
// Each key of the game is kept as the item "tarnvale:<key>", its value written as "i:<int>" or
// "s:<text>" (UTF-8), so the keys are the desktop store's keys and a person can read them in the
// browser's storage panel. Every write goes straight to localStorage, which the browser keeps on
// disk across reloads and closed tabs; reads come from the copy loaded at open, as on the desktop.
// A write the browser refuses (storage full, storage switched off) is kept in memory, retried on
// the next write and on Save(), and reported once; without any localStorage the game plays on in
// memory and says so.

#include <memory>
#include <set>
#include <string>

#include "platform/store/store.h"

namespace web {

class BrowserStore final : public tv::Store {
 public:
  static constexpr const char* kPrefix = "tarnvale:";

  // Loads every key kept on this page's origin. `report` (may be null) receives a one-line account
  // of anything that went wrong (no storage, unreadable items), or is left empty.
  static std::unique_ptr<BrowserStore> Open(std::string* report);

  int GetInt(const std::string& key) override { return values_.GetInt(key); }
  void SetInt(const std::string& key, int value) override;
  std::string GetString(const std::string& key) override { return values_.GetString(key); }
  void SetString(const std::string& key, const std::string& value) override;
  bool HasKey(const std::string& key) override { return values_.Has(key); }
  void Save() override;
  void DeleteKey(const std::string& key) override;
  bool persistent() const override { return available_; }

  size_t pendingWrites() const { return pending_.size(); }

 private:
  BrowserStore() = default;
  void Write(const std::string& key);
  bool WriteItem(const std::string& key);
  void RetryPending();

  tv::KeyValues values_;
  std::set<std::string> pending_;  // written here, refused by the browser so far
  bool available_ = false;
  bool writeErrorReported_ = false;
};

}  // namespace web
