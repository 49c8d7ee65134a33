#pragma once
// The player's store on disk: one SQLite file, prefs.db, in the data directory.
//
// One connection, opened and used on the main thread only. WAL journal with synchronous=NORMAL:
// every write is its own autocommitted statement, so it survives an orderly exit and a killed
// process at once; Save() runs a FULL checkpoint, which syncs the log and the database file, so a
// flush is durable against power loss on return. Reads come from an in-memory copy loaded at open,
// so a read never touches the disk and a write is visible at once even if the disk refuses it (a
// refused write is kept and retried on the next write and on Save, and reported once).
//
// Opening never crashes the game:
//   - a missing directory is created private (each folder it creates 0700); prefs.db and its log
//     are kept 0600;
//   - a file that is not a database, or fails its integrity check, is read for every key that can
//     still be read (through SQLite where it still answers, else straight from the file's pages and
//     its log), closed, and moved aside with its -wal and -shm files to
//     prefs.db.corrupt-<UTC timestamp> (never copied or deleted); a fresh prefs.db is opened and
//     the keys read are carried into it, the keys of Options::keysFirst first;
//   - a damaged log (-wal), whose writes SQLite would drop without a word, is reported and a copy
//     of it kept beside it before SQLite opens the file; an empty (0-byte) prefs.db with no log is
//     reported too;
//   - a file another process holds locked is waited for (busy timeout) and then left alone;
//   - a data directory that cannot be written: OpenPrefsStore plays on the stored progress in
//     memory (read, never written) and says so;
// each such event is one line naming the file and what happened (however long or multi-line the
// cause), logged with Log::Error and returned through `report`. Open returns nullptr when no usable
// file could be had (locked, unwritable directory, ...); OpenPrefsStore then falls back to a
// MemoryStore and says so.

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/store/store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tv {

class SqliteStore final : public Store {
 public:
  struct Options {
    // How long to wait for another process's lock while opening, and on each write after that.
    int openBusyTimeoutMs = 2000;
    int writeBusyTimeoutMs = 250;
    // Keys carried out of a damaged file before the others (the player's level and coins).
    std::vector<std::string> keysFirst;
  };

  static constexpr const char* kFileName = "prefs.db";

  // `report` (may be null) receives the one-line account of anything that went wrong, or is left
  // empty when the file opened cleanly.
  static std::unique_ptr<SqliteStore> Open(const std::filesystem::path& dir, std::string* report);
  static std::unique_ptr<SqliteStore> Open(const std::filesystem::path& dir, std::string* report,
                                           const Options& options);
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  int GetInt(const std::string& key) override;
  void SetInt(const std::string& key, int value) override;
  std::string GetString(const std::string& key) override;
  void SetString(const std::string& key, const std::string& value) override;
  bool HasKey(const std::string& key) override;
  void Save() override;
  void DeleteKey(const std::string& key) override;
  bool persistent() const override { return true; }

  const std::filesystem::path& path() const { return path_; }
  // Writes the disk refused so far and still waiting for a retry.
  size_t pendingWrites() const { return pending_.size(); }

 private:
  friend class SqliteStoreOpener;
  struct Statements;
  SqliteStore(sqlite3* db, std::filesystem::path path, const Options& options);
  bool Load(std::string* error);
  bool Prepare(std::string* error);
  bool WriteValue(const std::string& key, const KeyValues::Value* value);  // null: delete
  void Write(const std::string& key);
  void RetryPending();
  void CheckThread() const;

  sqlite3* db_ = nullptr;
  std::filesystem::path path_;
  Options options_;
  std::unique_ptr<Statements> stmts_;
  KeyValues values_;
  std::unordered_map<std::string, bool> pending_;  // key -> still to write (value read from values_)
  bool writeErrorReported_ = false;
  std::thread::id owner_;
};

// Creates `dir` and every missing folder above it with mode 0700; true when `dir` is a directory.
bool CreatePrivateDirectories(const std::filesystem::path& dir, std::string* error);

// The store the game runs on: prefs.db in `dir`, or, when that cannot be had, a MemoryStore (with
// the reason and "progress will not be saved" in `report` and in the log). Never returns null.
std::unique_ptr<Store> OpenPrefsStore(const std::filesystem::path& dir, std::string* report,
                                      const SqliteStore::Options& options = {});

}  // namespace tv
