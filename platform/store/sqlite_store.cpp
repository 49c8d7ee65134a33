// prefs.db: the player's keys in one SQLite file (see sqlite_store.h for the guarantees).

#include "platform/store/sqlite_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <ctime>
#include <limits>
#include <system_error>

#include "platform/engine/log.h"
#include "platform/store/page_scan.h"

namespace tv {

namespace fs = std::filesystem;

namespace {

// Each state leads OpenImpl a different way: Corrupt salvages the keys and moves the file aside,
// Locked leaves the file where it is, and Failed may still end in a read-only snapshot.
enum class OpenStatus { Ok, Corrupt, Locked, Failed };

// The low byte of an extended result code is its primary code, so the detail above it is masked
// off: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY, which gives Locked.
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
  // The remaining rows are stepped through as well, so an error that appears after the first row
  // is still returned. Without a row, firstValue keeps what it held.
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

// `text` on one line: control characters (the newlines of an integrity report) become spaces,
// runs of spaces one, and a long text is cut.
std::string OneLine(std::string_view text, size_t max = 160) {
  // Spaces at the start are dropped and a run keeps its first one, so "a\n\n b" becomes "a b".
  std::string out;
  for (char c : text) {
    const char d = (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? ' ' : c;
    if (d == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += d;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  // The dots come on top of the limit, so the result can be max + 3 bytes long.
  if (out.size() > max) out = out.substr(0, max) + "...";
  return out;
}

void AddReport(std::string* report, const std::string& line) {
  if (!report) return;
  if (!report->empty()) *report += "; ";
  *report += OneLine(line, 2000);
}

// A file that cannot be opened gives the empty string, just like an empty file. The limit, 256 MiB
// by default, is tested before each block of 64 KiB.
std::string ReadBytes(const fs::path& p, size_t limit = size_t(256) << 20) {
  std::string out;
  FILE* f = std::fopen(p.c_str(), "rb");
  if (!f) return out;
  char buf[65536];
  size_t n;
  while (out.size() < limit && (n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

// Takes away the rights of group and others and keeps the owner's, so 0644 becomes 0600. A missing
// file makes stat fail and is passed over, which lets callers name -wal and -shm files that may
// not exist.
void SetFileModePrivate(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) == 0 && (st.st_mode & 077) != 0) ::chmod(p.c_str(), st.st_mode & 0700);
}

using Salvaged = std::map<std::string, KeyValues::Value>;

// Integers are clamped to 32 bits, text and blobs are copied byte for byte, and other types leave
// `out` as it was. SQLite returns a null pointer for an empty blob, hence the fallback to "".
void TakeValue(sqlite3_stmt* st, int col, const std::string& key, Salvaged& out) {
  switch (sqlite3_column_type(st, col)) {
    case SQLITE_INTEGER:
      out[key] = int32_t(std::clamp<sqlite3_int64>(sqlite3_column_int64(st, col), std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
      break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      const void* b = sqlite3_column_blob(st, col);
      out[key] = std::string(b ? static_cast<const char*>(b) : "", size_t(sqlite3_column_bytes(st, col)));
      break;
    }
    default:
      break;
  }
}

// Rows of `sql` (key, value) into `out`, keys already there kept; true when the scan reached its end.
bool ReadRows(sqlite3* db, const char* sql, Salvaged& out) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st);
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const unsigned char* k = sqlite3_column_text(st, 0);
    if (!k) continue;
    const std::string key(reinterpret_cast<const char*>(k), size_t(sqlite3_column_bytes(st, 0)));
    // Keeping the keys already there makes the order of the calls a priority: what an earlier
    // source delivered wins over a later scan. Rows read before an error stay in `out` even though
    // the result is false.
    if (!out.count(key)) TakeValue(st, 1, key, out);
  }
  sqlite3_finalize(st);
  return rc == SQLITE_DONE;
}

// Every row SQLite still hands out of a damaged file: the given keys one by one (through the key's
// index, then without it), then scans of the table and of the index up to their first unreadable
// page.
void SalvageWithSqlite(sqlite3* db, const std::vector<std::string>& keysFirst, Salvaged& out) {
  for (const std::string& key : keysFirst) {
    // The first statement can use the index that the primary key brings with it; NOT INDEXED
    // forces a walk through the table, which can still find the row when the index is damaged. A
    // clean "no such row" from the first ends the search for that key.
    for (const char* sql : {"SELECT value FROM prefs WHERE key = ?1", "SELECT value FROM prefs NOT INDEXED WHERE key = ?1"}) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        break;
      }
      // SQLITE_STATIC makes no copy of the key, which is fine because the statement is finalized
      // before `key` goes away.
      sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_STATIC);
      const int rc = sqlite3_step(st);
      if (rc == SQLITE_ROW) TakeValue(st, 0, key, out);
      sqlite3_finalize(st);
      if (rc == SQLITE_ROW || rc == SQLITE_DONE) break;
    }
  }
  ReadRows(db, "SELECT key, value FROM prefs NOT INDEXED", out);
  // Index order visits the rows in another sequence than the table scan, so it can reach rows
  // lying behind the page that stopped the first scan.
  ReadRows(db, "SELECT key, value FROM prefs ORDER BY key", out);
}

}  // namespace

// Finalizing a null statement does nothing, so this also cleans up after a Prepare that got only
// one of the two ready.
struct SqliteStore::Statements {
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* erase = nullptr;
  ~Statements() {
    sqlite3_finalize(upsert);
    sqlite3_finalize(erase);
  }
};

// Takes over the connection, which the destructor closes, and remembers the opening thread for
// CheckThread.
SqliteStore::SqliteStore(sqlite3* db, fs::path path, const Options& options)
    : db_(db), path_(std::move(path)), options_(options), owner_(std::this_thread::get_id()) {}

SqliteStore::~SqliteStore() {
  // The statements must go first: sqlite3_close_v2 puts off the real close while any statement is
  // open, and the final checkpoint with it.
  stmts_.reset();
  // The last connection to close checkpoints the log into the database file.
  if (db_) sqlite3_close_v2(db_);
}

// Copies the whole table into values_, which answers all later reads; after this the database is
// used for writing.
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
      // A real number is cut to its whole part by SQLite's conversion, so 2.7 loads as 2.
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
  // The message is taken before the finalize, while it still describes the failed step.
  if (rc != SQLITE_DONE) *error = sqlite3_errmsg(db_);
  sqlite3_finalize(st);
  return rc == SQLITE_DONE;
}

// Both statements live as long as the store and are reused by WriteValue; the persistent flag
// tells SQLite to expect that. The upsert changes the value of an existing key in place.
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

// `store` is set on Ok alone and `salvaged` is filled on Corrupt alone. `code` stays SQLITE_OK
// where the verdict comes from a result text, such as a failed check, and not from an error code.
struct Attempt {
  OpenStatus status = OpenStatus::Failed;
  int code = SQLITE_OK;
  std::string error;
  std::unique_ptr<SqliteStore> store;
  Salvaged salvaged;  // a damaged file: what SQLite could still read from it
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
      a.code = rc;
      // SQLite usually hands out a connection even when the open fails; it carries the message and
      // has to be closed. It is null when no memory was left for it.
      a.error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
      sqlite3_close_v2(db);
      return a;
    }
    // From here the store owns the connection, so each early return below closes it.
    std::unique_ptr<SqliteStore> store(new SqliteStore(db, path, options));
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, options.openBusyTimeoutMs);

    // On a failed open the connection closes; SQLite would then remove the -wal and -shm files
    // it found, so they are kept for setting aside with the database they belong to.
    struct KeepLog {
      // Declared after `store` and therefore destroyed before it, so the setting reaches a
      // connection that is still open.
      sqlite3* db;
      bool keep = true;
      ~KeepLog() {
        int one = 1;
        if (keep) sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &one);
      }
    } keepLog{db};
    auto fail = [&](int code) {
      a.status = Classify(code);
      a.code = code;
      // The message is saved before the salvage, whose own statements would replace it. The
      // salvage has to happen here because it needs this connection, which closes when Try
      // returns.
      a.error = sqlite3_errmsg(db);
      if (a.status == OpenStatus::Corrupt) SalvageWithSqlite(db, options.keysFirst, a.salvaged);
      return std::move(a);
    };
    // The first statements read the file's header and schema: a plain error there (an unsupported
    // file format from garbled version bytes) is damage, not a failure of the location.
    auto damaged = [](int code) { return (code & 0xff) == SQLITE_ERROR ? SQLITE_CORRUPT : code; };
    std::string mode;
    if ((rc = RunPragma(db, "PRAGMA journal_mode=WAL", &mode)) != SQLITE_OK) return fail(damaged(rc));
    if (mode != "wal") {
      a.status = OpenStatus::Locked;
      a.error = "could not switch to the WAL journal (journal mode stays " + mode + ")";
      return a;
    }
    // In WAL mode, NORMAL does not sync the log at each commit, so a power cut can take back
    // recent writes; the checkpoint in Save() is what makes them durable.
    if ((rc = RunPragma(db, "PRAGMA synchronous=NORMAL", nullptr)) != SQLITE_OK) return fail(rc);
    std::string check;
    if ((rc = RunPragma(db, "PRAGMA quick_check", &check)) != SQLITE_OK) return fail(damaged(rc));
    // A sound file yields the single row "ok"; otherwise the first row describes the damage.
    if (check != "ok") {
      a.status = OpenStatus::Corrupt;
      a.error = "integrity check failed: " + OneLine(check);
      SalvageWithSqlite(db, options.keysFirst, a.salvaged);
      return a;
    }
    // A file that passed the check but has no prefs table gets one here, a 0-byte file among them.
    if ((rc = RunPragma(db, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value)",
                        nullptr)) != SQLITE_OK)
      return fail(rc);
    std::string err;
    if (!store->Load(&err) || !store->Prepare(&err)) {
      int code = sqlite3_errcode(db);
      // A table of another shape fails with SQLITE_ERROR, which Classify calls Failed; it is
      // turned into Corrupt so that the file is moved aside. A lock met during loading stays
      // Locked.
      a.status = code == SQLITE_OK || Classify(code) == OpenStatus::Failed ? OpenStatus::Corrupt : Classify(code);
      a.error = "not a prefs database: " + OneLine(err);
      if (a.status == OpenStatus::Corrupt) SalvageWithSqlite(db, options.keysFirst, a.salvaged);
      return a;
    }
    // The opening timeout ends here; later writes wait for the shorter or longer time that the
    // options set for them.
    sqlite3_busy_timeout(db, options.writeBusyTimeoutMs);
    // On success a normal close may fold the log into the database and remove it.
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
    // The stamp counts in seconds, so a second move within the same second finds its name taken
    // and gets "-2", then "-3".
    for (int n = 2; fs::exists(target, ec); ++n) target = base + "-" + std::to_string(n);
    // The database goes first, so a refused rename returns with all three files still in place.
    fs::rename(path, target, ec);
    if (ec) {
      *error = ec.message();
      return false;
    }
    // SQLite finds a log by the database's name plus the suffix, so the side files take the new
    // name too and the moved set can still be opened together. A failure here does not change the
    // result.
    for (const char* suffix : {"-wal", "-shm"}) {
      fs::path side = path.string() + suffix;
      if (fs::exists(side, ec)) fs::rename(side, target.string() + suffix, ec);
    }
    *movedTo = target;
    return true;
  }
};

bool CreatePrivateDirectories(const fs::path& dir, std::string* error) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return true;
  fs::path built;
  // Walks down from the top: for "/a/b" it tests "/", "/a" and "/a/b" and creates those that are
  // not there. Directories that already exist keep their mode.
  for (const fs::path& part : dir) {
    built /= part;
    if (fs::is_directory(built, ec)) continue;
    // EEXIST is let through because another process may have just created the directory; if a
    // plain file holds the name instead, the last test reports it.
    if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) {
      if (error) *error = std::strerror(errno);
      return false;
    }
  }
  if (!fs::is_directory(dir, ec)) {
    if (error) *error = "not a directory";
    return false;
  }
  return true;
}

namespace {

struct OpenOutcome {
  std::unique_ptr<SqliteStore> store;
  bool readOnly = false;  // the directory or the file cannot be written, but the file can be read
};

// The keys a damaged file still holds: what SQLite could read, then what its pages and log hold.
Salvaged Salvage(Salvaged fromSqlite, const fs::path& path) {
  // Reads both files under their original names, so it must run before MoveAside. For a key found
  // both ways, the value SQLite delivered is kept.
  const std::string db = ReadBytes(path);
  const std::string wal = ReadBytes(path.string() + "-wal");
  for (auto& [key, value] : ScanPrefsPages(db, wal))
    if (!fromSqlite.count(key)) fromSqlite[key] = std::move(value);
  return fromSqlite;
}

void CarryInto(SqliteStore& store, const Salvaged& keys, const std::vector<std::string>& first) {
  auto put = [&](const std::string& key, const KeyValues::Value& v) {
    if (const int32_t* i = std::get_if<int32_t>(&v))
      store.SetInt(key, *i);
    else
      store.SetString(key, std::get<std::string>(v));
  };
  // Each put is a write of its own, so if the process stops midway, the keys in `first` are the
  // likeliest to have arrived. The second loop passes over them to avoid writing them twice.
  for (const std::string& key : first)
    if (auto it = keys.find(key); it != keys.end()) put(key, it->second);
  for (const auto& [key, v] : keys)
    if (std::find(first.begin(), first.end(), key) == first.end()) put(key, v);
  store.Save();
}

// Names at most the first two keys of `first`. With three keys carried, and of "a" and "b" just
// "a" among them, the text is "carried 3 readable keys (a among them; b unreadable) into a fresh
// store".
std::string SalvageSummary(const Salvaged& keys, const std::vector<std::string>& first) {
  std::string s = "carried " + std::to_string(keys.size()) + (keys.size() == 1 ? " readable key" : " readable keys");
  std::string found, missing;
  for (size_t i = 0; i < first.size() && i < 2; ++i) {
    std::string& list = keys.count(first[i]) ? found : missing;
    list += (list.empty() ? "" : " and ") + first[i];
  }
  if (!found.empty()) s += " (" + found + " among them" + (missing.empty() ? "" : "; " + missing + " unreadable") + ")";
  else if (!missing.empty()) s += " (" + missing + " unreadable)";
  return s + " into a fresh store";
}

// A new prefs.db appears whole: made private, with its table, under another name, then renamed into
// place, so a process killed while creating it leaves either no file or an empty store, never a
// 0-byte file (which is reported as damage). On failure nothing is left and SQLite creates the file.
void CreateEmptyStore(const fs::path& path) {
  const fs::path tmp = path.string() + ".new";
  std::error_code ec;
  // A leftover from an interrupted attempt has to go, since O_EXCL refuses an existing file.
  fs::remove(tmp, ec);
  // Creating the file here gives it mode 0600 from the start; SQLite then opens it without its
  // create flag.
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return;
  ::close(fd);
  sqlite3* db = nullptr;
  // With the DELETE journal the committed table sits in this one file. In WAL mode it could still
  // be in a log under the temporary name, which the rename would leave behind.
  bool ok = sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db,
                         "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; "
                         "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value)",
                         nullptr, nullptr, nullptr) == SQLITE_OK;
  // The close comes before the rename and runs even after a failed open; an error from it also
  // keeps the file from being put in place.
  ok = sqlite3_close(db) == SQLITE_OK && ok;
  if (ok) fs::rename(tmp, path, ec);
  if (!ok || ec) fs::remove(tmp, ec);
}

bool IsReadOnlyError(int code) {
  code &= 0xff;
  return code == SQLITE_READONLY || code == SQLITE_CANTOPEN || code == SQLITE_PERM || code == SQLITE_AUTH;
}

OpenOutcome OpenImpl(const fs::path& dir, std::string* report, const SqliteStore::Options& options) {
  OpenOutcome out;
  std::string err;
  if (!CreatePrivateDirectories(dir, &err)) {
    AddReport(report, "cannot create the data directory " + dir.string() + " for " + SqliteStore::kFileName + ": " + err);
    return out;
  }
  const fs::path path = dir / SqliteStore::kFileName;
  const fs::path walPath = path.string() + "-wal";
  std::error_code ec;
  const bool existed = fs::exists(path, ec);
  // The directory must be writable as well, because SQLite creates the log and its index beside
  // the database.
  if (existed && (::access(dir.c_str(), W_OK) != 0 || ::access(path.c_str(), W_OK) != 0)) {
    out.readOnly = ::access(path.c_str(), R_OK) == 0;
    if (!out.readOnly) AddReport(report, "cannot read or write " + path.string());
    return out;
  }
  if (!existed) {
    CreateEmptyStore(path);
  } else if (fs::file_size(path, ec) == 0 && !ec && (!fs::exists(walPath, ec) || fs::file_size(walPath, ec) == 0)) {
    AddReport(report, path.string() + " is empty (0 bytes, no log): nothing stored could be read; starting from the defaults");
  }
  // Done before the open, since SQLite gives the -wal and -shm files it creates the mode of the
  // database file.
  SetFileModePrivate(path);
  SetFileModePrivate(walPath);
  SetFileModePrivate(path.string() + "-shm");

  // A log SQLite would silently drop (in part or whole) is reported, and kept, before it opens.
  if (fs::exists(walPath, ec)) {
    const std::string wal = ReadBytes(walPath);
    // The log is examined now because opening and closing the database can recover, checkpoint or
    // remove it, after which the dropped frames could no longer be counted or copied.
    const WalCheck w = CheckWal(wal);
    // A log merely cut short after its last commit is not reported: it takes a broken header, or
    // frames of the same generation behind a damaged one.
    if (w.present && (!w.headerOk || w.lostFrames > 0)) {
      const fs::path copy = walPath.string() + ".damaged-" + UtcStamp();
      std::ofstream(copy, std::ios::binary) << wal;
      SetFileModePrivate(copy);
      AddReport(report, walPath.string() + " is damaged (" +
                            (w.headerOk ? std::to_string(w.lostFrames) + " of its " + std::to_string(w.frames) +
                                              " frames unreadable"
                                        : std::string("its header is unreadable")) +
                            "): the writes in it after the damage are lost; kept a copy at " + copy.string());
    }
  }

  Attempt a = SqliteStoreOpener::Try(path, options);
  if (a.status == OpenStatus::Corrupt) {
    a.store.reset();  // closes the connection before the file is read or touched
    // The order matters: salvage while the files have their old names, move them aside, then
    // create and open a fresh store at the freed path. If the move fails, no new store is made and
    // the damaged file stays.
    const Salvaged keys = Salvage(std::move(a.salvaged), path);
    fs::path movedTo;
    if (!SqliteStoreOpener::MoveAside(path, &movedTo, &err)) {
      AddReport(report, path.string() + " is not a usable database (" + a.error + ") and could not be moved aside: " + err);
      return out;
    }
    CreateEmptyStore(path);
    // Kept apart because the second attempt overwrites `a`, while the report still has to tell
    // what was wrong with the old file.
    const std::string why = a.error;
    a = SqliteStoreOpener::Try(path, options);
    // If the fresh store does not open either, the salvaged keys are not written anywhere; the old
    // file stays under its new name, which the report gives.
    if (a.status == OpenStatus::Ok) CarryInto(*a.store, keys, options.keysFirst);
    AddReport(report, path.string() + " is not a usable database (" + why + "); " +
                          (a.status == OpenStatus::Ok ? SalvageSummary(keys, options.keysFirst) + " and moved"
                                                      : std::string("moved")) +
                          " the old file aside to " + movedTo.string());
  }
  switch (a.status) {
    case OpenStatus::Ok:
      // Try has switched the database to WAL, so side files may exist now that did not when the
      // modes were first set.
      SetFileModePrivate(walPath);
      SetFileModePrivate(path.string() + "-shm");
      out.store = std::move(a.store);
      return out;
    case OpenStatus::Locked:
      AddReport(report, path.string() + " is locked by another process (waited " +
                            std::to_string(options.openBusyTimeoutMs) + " ms: " + a.error + "); left it untouched");
      return out;
    default:
      // access() can allow a write that SQLite is then refused; an existing file that can be read
      // still serves as a read-only source.
      if (existed && IsReadOnlyError(a.code) && ::access(path.c_str(), R_OK) == 0) {
        out.readOnly = true;
        return out;
      }
      AddReport(report, "cannot open " + path.string() + ": " + a.error);
      return out;
  }
}

// The stored keys of a file that may be read but not written: through SQLite read-only (with the
// log when one can be shared), else SQLite taking the file as unchanging (when there is no log to
// miss), else its pages and log read directly.
std::unique_ptr<MemoryStore> ReadOnlySnapshot(const fs::path& path, size_t* count) {
  std::error_code ec;
  const fs::path wal = path.string() + "-wal";
  // A log's header takes 32 bytes, so a longer one may hold writes that the database file lacks.
  const bool logHasWrites = fs::exists(wal, ec) && fs::file_size(wal, ec) > 32;
  Salvaged rows;
  bool loaded = false;
  for (const char* mode : {"?mode=ro", "?immutable=1"}) {
    // With immutable=1 SQLite ignores the log, so this mode is left out when the log may hold
    // newer values; the direct page scan then takes over.
    if (loaded || (logHasWrites && std::string_view(mode) == "?immutable=1")) continue;
    sqlite3* db = nullptr;
    const std::string uri = "file:" + path.string() + mode;
    // Rows from a first mode that broke off must go, or ReadRows would keep them ahead of the
    // second mode's values.
    rows.clear();
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK)
      loaded = ReadRows(db, "SELECT key, value FROM prefs", rows);
    sqlite3_close_v2(db);
  }
  if (!loaded) rows = ScanPrefsPages(ReadBytes(path), ReadBytes(wal));
  auto store = std::make_unique<MemoryStore>();
  for (const auto& [k, v] : rows) {
    if (const int32_t* i = std::get_if<int32_t>(&v))
      store->SetInt(k, *i);
    else
      store->SetString(k, std::get<std::string>(v));
  }
  *count = rows.size();
  return store;
}

}  // namespace

std::unique_ptr<SqliteStore> SqliteStore::Open(const fs::path& dir, std::string* report) {
  return Open(dir, report, Options{});
}

// The report is cleared first and stays empty if nothing went wrong. A null `report` is replaced
// by a local one, so the problems still reach the log. The result is null when no writable store
// could be opened.
std::unique_ptr<SqliteStore> SqliteStore::Open(const fs::path& dir, std::string* report, const Options& options) {
  std::string local;
  std::string* r = report ? report : &local;
  r->clear();
  OpenOutcome o = OpenImpl(dir, r, options);
  if (o.readOnly) AddReport(r, "cannot write " + (dir / kFileName).string() + " (read-only)");
  if (!r->empty()) Log::Error("store: {}", *r);
  return std::move(o.store);
}

// Unlike SqliteStore::Open, this returns a store in every case: the SQLite one, a memory copy of a
// file that cannot be written, or an empty memory store. The last two lose their changes when the
// process ends.
std::unique_ptr<Store> OpenPrefsStore(const fs::path& dir, std::string* report, const SqliteStore::Options& options) {
  std::string local;
  std::string* r = report ? report : &local;
  r->clear();
  OpenOutcome o = OpenImpl(dir, r, options);
  if (o.store) {
    if (!r->empty()) Log::Error("store: {}", *r);
    return std::move(o.store);
  }
  if (o.readOnly) {
    size_t n = 0;
    auto snapshot = ReadOnlySnapshot(dir / SqliteStore::kFileName, &n);
    AddReport(r, (dir / SqliteStore::kFileName).string() + " cannot be written (read-only data directory): playing with the " +
                     std::to_string(n) + " stored keys read from it, but progress will not be saved");
    Log::Error("store: {}", *r);
    return snapshot;
  }
  AddReport(r, "playing on with an in-memory store: progress will not be saved");
  Log::Error("store: {}", *r);
  return std::make_unique<MemoryStore>();
}

// An assert, so the test is gone in builds with NDEBUG.
void SqliteStore::CheckThread() const {
  assert(std::this_thread::get_id() == owner_ && "SqliteStore is used on the thread that opened it only");
}

// A null value deletes the row. Outside a transaction each step commits by itself, so a true
// result means SQLite has accepted this one write.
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
  // The reset ends the statement and, with the bindings cleared, it no longer points at the
  // caller's key and text, which SQLITE_STATIC left uncopied.
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  if (rc == SQLITE_DONE) return true;
  // Logged once per run of failures; RetryPending clears the flag when the last waiting write has
  // gone through.
  if (!writeErrorReported_) {
    writeErrorReported_ = true;
    Log::Error("store: writing \"{}\" to {} failed ({}); the value is kept and the write retried", key,
               path_.string(), sqlite3_errstr(rc));
  }
  return false;
}

// Writes what values_ holds for the key, so callers change values_ first. pending_ keeps just the
// key: if 5 is refused and 7 is set afterwards, the retry writes 7.
void SqliteStore::Write(const std::string& key) {
  if (WriteValue(key, values_.Find(key)))
    pending_.erase(key);
  else
    pending_[key] = true;
  if (!pending_.empty()) RetryPending();
}

void SqliteStore::RetryPending() {
  // Stops at the first refusal, because each attempt on a locked database can wait for the whole
  // busy timeout.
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

// Memory changes before the database, so a read right after a refused write still sees the new
// value.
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
  // With the key gone from values_, Write passes on a null value and the row is deleted; a refused
  // delete waits in pending_ like any other write.
  values_.Erase(key);
  Write(key);
}

void SqliteStore::Save() {
  CheckThread();
  // Waiting writes go first so that the checkpoint covers them.
  RetryPending();
  int logFrames = 0, done = 0;
  // A full checkpoint waits for other users of the database within the busy timeout, syncs the
  // log, copies it into the database file and syncs that. A failure is logged and not returned,
  // and refused writes stay in pending_ for the next write or Save().
  const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_FULL, &logFrames, &done);
  if (rc != SQLITE_OK || !pending_.empty())
    Log::Error("store: flushing {} did not complete ({}, {} writes waiting)", path_.string(), sqlite3_errstr(rc),
               pending_.size());
}

}  // namespace tv
