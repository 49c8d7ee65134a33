// prefs.db: the player's keys in one SQLite file (see sqlite_store.h for the guarantees).

#include "platform/store/sqlite_store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cassert>
#include <chrono>
#include <ctime>
#include <limits>
#include <system_error>

#include "platform/engine/log.h"

namespace tv {

namespace fs = std::filesystem;

namespace {

enum class OpenStatus { Ok, Corrupt, Locked, Failed };

OpenStatus Classify(int code) {
  switch (code & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return OpenStatus::Corrupt;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return OpenStatus::Locked;
    default:
      return OpenStatus::Failed;
  }
}

// Runs a statement with no parameters and returns the first column of its first row, if any.
int RunPragma(sqlite3* db, const char* sql, std::string* firstValue) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) {
    if (firstValue) {
      const unsigned char* t = sqlite3_column_text(st, 0);
      *firstValue = t ? reinterpret_cast<const char*>(t) : "";
    }
    while (rc == SQLITE_ROW) rc = sqlite3_step(st);
  }
  sqlite3_finalize(st);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string UtcStamp() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

void AddReport(std::string* report, const std::string& line) {
  if (!report) return;
  if (!report->empty()) *report += "; ";
  *report += line;
}

}  // namespace

struct SqliteStore::Statements {
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* erase = nullptr;
  ~Statements() {
    sqlite3_finalize(upsert);
    sqlite3_finalize(erase);
  }
};

SqliteStore::SqliteStore(sqlite3* db, fs::path path, const Options& options)
    : db_(db), path_(std::move(path)), options_(options), owner_(std::this_thread::get_id()) {}

SqliteStore::~SqliteStore() {
  stmts_.reset();
  // The last connection to close checkpoints the log into the database file.
  if (db_) sqlite3_close_v2(db_);
}

bool SqliteStore::Load(std::string* error) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT key, value, typeof(value) FROM prefs", -1, &st, nullptr);
  if (rc != SQLITE_OK) {
    *error = sqlite3_errmsg(db_);
    return false;
  }
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const unsigned char* k = sqlite3_column_text(st, 0);
    if (!k) continue;
    std::string key(reinterpret_cast<const char*>(k), size_t(sqlite3_column_bytes(st, 0)));
    switch (sqlite3_column_type(st, 1)) {
      case SQLITE_INTEGER:
      case SQLITE_FLOAT: {
        // A value edited by hand beyond 32 bits is clamped rather than wrapped.
        sqlite3_int64 v = sqlite3_column_int64(st, 1);
        v = std::clamp<sqlite3_int64>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
        values_.Set(key, int32_t(v));
        break;
      }
      case SQLITE_TEXT:
      case SQLITE_BLOB: {
        const void* b = sqlite3_column_blob(st, 1);
        int n = sqlite3_column_bytes(st, 1);
        values_.Set(key, std::string(b ? static_cast<const char*>(b) : "", size_t(n)));
        break;
      }
      default:
        break;  // NULL: as if absent
    }
  }
  if (rc != SQLITE_DONE) *error = sqlite3_errmsg(db_);
  sqlite3_finalize(st);
  return rc == SQLITE_DONE;
}

bool SqliteStore::Prepare(std::string* error) {
  stmts_ = std::make_unique<Statements>();
  if (sqlite3_prepare_v3(db_,
                         "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
                         "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                         -1, SQLITE_PREPARE_PERSISTENT, &stmts_->upsert, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v3(db_, "DELETE FROM prefs WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT,
                         &stmts_->erase, nullptr) != SQLITE_OK) {
    *error = sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

namespace {

struct Attempt {
  OpenStatus status = OpenStatus::Failed;
  std::string error;
  std::unique_ptr<SqliteStore> store;
};

}  // namespace

// Opening in steps, each of which may find the file locked or not a database.
class SqliteStoreOpener {
 public:
  static Attempt Try(const fs::path& path, const SqliteStore::Options& options) {
    Attempt a;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
      a.status = Classify(rc);
      a.error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
      sqlite3_close_v2(db);
      return a;
    }
    std::unique_ptr<SqliteStore> store(new SqliteStore(db, path, options));
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, options.openBusyTimeoutMs);

    // On a failed open the connection closes; SQLite would then remove the -wal and -shm files
    // it found, so they are kept for setting aside with the database they belong to.
    struct KeepLog {
      sqlite3* db;
      bool keep = true;
      ~KeepLog() {
        int one = 1;
        if (keep) sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &one);
      }
    } keepLog{db};
    auto fail = [&](int code) {
      a.status = Classify(code);
      a.error = sqlite3_errmsg(db);
      return std::move(a);
    };
    std::string mode;
    if ((rc = RunPragma(db, "PRAGMA journal_mode=WAL", &mode)) != SQLITE_OK) return fail(rc);
    if (mode != "wal") {
      a.status = OpenStatus::Locked;
      a.error = "could not switch to the WAL journal (journal mode stays " + mode + ")";
      return a;
    }
    if ((rc = RunPragma(db, "PRAGMA synchronous=NORMAL", nullptr)) != SQLITE_OK) return fail(rc);
    std::string check;
    if ((rc = RunPragma(db, "PRAGMA quick_check", &check)) != SQLITE_OK) return fail(rc);
    if (check != "ok") {
      a.status = OpenStatus::Corrupt;
      a.error = "integrity check failed: " + check;
      return a;
    }
    if ((rc = RunPragma(db, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value)",
                        nullptr)) != SQLITE_OK)
      return fail(rc);
    std::string err;
    if (!store->Load(&err) || !store->Prepare(&err)) {
      int code = sqlite3_errcode(db);
      a.status = code == SQLITE_OK || Classify(code) == OpenStatus::Failed ? OpenStatus::Corrupt : Classify(code);
      a.error = "not a prefs database: " + err;
      return a;
    }
    sqlite3_busy_timeout(db, options.writeBusyTimeoutMs);
    keepLog.keep = false;
    a.status = OpenStatus::Ok;
    a.store = std::move(store);
    return a;
  }

  // Moves the database and its -wal/-shm aside; the connection to it must be closed.
  static bool MoveAside(const fs::path& path, fs::path* movedTo, std::string* error) {
    const std::string base = path.string() + ".corrupt-" + UtcStamp();
    fs::path target = base;
    std::error_code ec;
    for (int n = 2; fs::exists(target, ec); ++n) target = base + "-" + std::to_string(n);
    fs::rename(path, target, ec);
    if (ec) {
      *error = ec.message();
      return false;
    }
    for (const char* suffix : {"-wal", "-shm"}) {
      fs::path side = path.string() + suffix;
      if (fs::exists(side, ec)) fs::rename(side, target.string() + suffix, ec);
    }
    *movedTo = target;
    return true;
  }
};

static std::unique_ptr<SqliteStore> OpenImpl(const fs::path& dir, std::string* report,
                                             const SqliteStore::Options& options) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    if (!fs::create_directories(dir, ec) && !fs::is_directory(dir)) {
      AddReport(report, "cannot create the data directory " + dir.string() + " for " +
                            SqliteStore::kFileName + ": " + (ec ? ec.message() : "not a directory"));
      return nullptr;
    }
    ::chmod(dir.c_str(), 0700);
  }
  const fs::path path = dir / SqliteStore::kFileName;
  Attempt a = SqliteStoreOpener::Try(path, options);
  if (a.status == OpenStatus::Corrupt) {
    a.store.reset();  // closes the connection before the file is touched
    fs::path movedTo;
    std::string err;
    if (!SqliteStoreOpener::MoveAside(path, &movedTo, &err)) {
      AddReport(report, path.string() + " is not a usable database (" + a.error + ") and could not be moved aside: " + err);
      return nullptr;
    }
    AddReport(report, path.string() + " is not a usable database (" + a.error + "); moved it aside to " +
                          movedTo.string() + " and started a fresh one");
    a = SqliteStoreOpener::Try(path, options);
  }
  switch (a.status) {
    case OpenStatus::Ok:
      return std::move(a.store);
    case OpenStatus::Locked:
      AddReport(report, path.string() + " is locked by another process (waited " +
                            std::to_string(options.openBusyTimeoutMs) + " ms: " + a.error + "); left it untouched");
      return nullptr;
    default:
      AddReport(report, "cannot open " + path.string() + ": " + a.error);
      return nullptr;
  }
}

std::unique_ptr<SqliteStore> SqliteStore::Open(const fs::path& dir, std::string* report) {
  return Open(dir, report, Options{});
}

std::unique_ptr<SqliteStore> SqliteStore::Open(const fs::path& dir, std::string* report, const Options& options) {
  std::string local;
  std::string* r = report ? report : &local;
  r->clear();
  auto store = OpenImpl(dir, r, options);
  if (!r->empty()) Log::Error("store: {}", *r);
  return store;
}

std::unique_ptr<Store> OpenPrefsStore(const fs::path& dir, std::string* report, const SqliteStore::Options& options) {
  std::string local;
  std::string* r = report ? report : &local;
  r->clear();
  if (auto store = OpenImpl(dir, r, options)) {
    if (!r->empty()) Log::Error("store: {}", *r);
    return store;
  }
  AddReport(r, "playing on with an in-memory store: progress will not be saved");
  Log::Error("store: {}", *r);
  return std::make_unique<MemoryStore>();
}

void SqliteStore::CheckThread() const {
  assert(std::this_thread::get_id() == owner_ && "SqliteStore is used on the thread that opened it only");
}

bool SqliteStore::WriteValue(const std::string& key, const KeyValues::Value* value) {
  sqlite3_stmt* st = value ? stmts_->upsert : stmts_->erase;
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_STATIC);
  if (value) {
    if (const int32_t* i = std::get_if<int32_t>(value)) {
      sqlite3_bind_int(st, 2, *i);
    } else {
      const std::string& s = std::get<std::string>(*value);
      sqlite3_bind_text(st, 2, s.data(), int(s.size()), SQLITE_STATIC);
    }
  }
  const int rc = sqlite3_step(st);
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  if (rc == SQLITE_DONE) return true;
  if (!writeErrorReported_) {
    writeErrorReported_ = true;
    Log::Error("store: writing \"{}\" to {} failed ({}); the value is kept and the write retried", key,
               path_.string(), sqlite3_errstr(rc));
  }
  return false;
}

void SqliteStore::Write(const std::string& key) {
  if (WriteValue(key, values_.Find(key)))
    pending_.erase(key);
  else
    pending_[key] = true;
  if (!pending_.empty()) RetryPending();
}

void SqliteStore::RetryPending() {
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (WriteValue(it->first, values_.Find(it->first)))
      it = pending_.erase(it);
    else
      return;  // still refused: keep the rest for later
  }
  if (writeErrorReported_ && pending_.empty()) {
    writeErrorReported_ = false;
    Log::Info("store: {} accepts writes again; nothing was lost", path_.string());
  }
}

int SqliteStore::GetInt(const std::string& key) {
  CheckThread();
  return values_.GetInt(key);
}

std::string SqliteStore::GetString(const std::string& key) {
  CheckThread();
  return values_.GetString(key);
}

bool SqliteStore::HasKey(const std::string& key) {
  CheckThread();
  return values_.Has(key);
}

void SqliteStore::SetInt(const std::string& key, int value) {
  CheckThread();
  values_.Set(key, int32_t(value));
  Write(key);
}

void SqliteStore::SetString(const std::string& key, const std::string& value) {
  CheckThread();
  values_.Set(key, value);
  Write(key);
}

void SqliteStore::DeleteKey(const std::string& key) {
  CheckThread();
  values_.Erase(key);
  Write(key);
}

void SqliteStore::Save() {
  CheckThread();
  RetryPending();
  int logFrames = 0, done = 0;
  const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_FULL, &logFrames, &done);
  if (rc != SQLITE_OK || !pending_.empty())
    Log::Error("store: flushing {} did not complete ({}, {} writes waiting)", path_.string(), sqlite3_errstr(rc),
               pending_.size());
}

}  // namespace tv
