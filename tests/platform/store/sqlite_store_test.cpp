// prefs.db on disk: durability across restarts, killed processes and flushes; a corrupt, locked,
// missing or unusable location never crashes and is reported.

#include "platform/store/sqlite_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "tests/platform/store/store_test_util.h"

namespace fs = std::filesystem;

namespace {

// Directory iteration has no fixed order, so the names are sorted. A name sorts before the same
// name with a suffix, so for one stamp the database comes first, ahead of its "-shm" and "-wal"
// companions, and callers may take element 0 as the old database.
std::vector<fs::path> SetAside(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().starts_with("prefs.db.corrupt-")) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

using tvtest::ReadFile;
using tvtest::WriteFile;

// A second connection to the same file, as another process would hold it.
struct OtherConnection {
  sqlite3* db = nullptr;
  // SQLite opens lazily: success here only means a handle exists. The file is first read or locked
  // when Exec runs a statement.
  explicit OtherConnection(const fs::path& file) { EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK); }
  // Closing rolls back an unfinished transaction and drops its locks, so the scope of this object
  // bounds how long the file stays held.
  ~OtherConnection() { sqlite3_close(db); }
  int Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
};

// Tests that meet a lock on purpose give up after 50 ms on open and 10 ms per write, instead of
// waiting out the default timeouts.
constexpr tv::SqliteStore::Options kQuick{.openBusyTimeoutMs = 50, .writeBusyTimeoutMs = 10};

// The inner scope destroys the first store, so the second one can only know what reached the disk.
// "Swap" goes from text to int to show that the later write replaces the stored type as well as
// the value.
TEST(SqliteStore, ValuesAndTypesSurviveARestart) {
  tvtest::TempDir dir;
  {
    auto store = tv::SqliteStore::Open(dir.path(), nullptr);
    ASSERT_TRUE(store);
    store->SetInt("Coin", 0);
    store->SetInt("LEVEL", 12);
    store->SetString("DailySpinTimerEndDate", "01/02/2027 10:11:12");
    store->SetString("Swap", "text first");
    store->SetInt("Swap", 9);
    store->SetInt("Gone", 1);
    store->DeleteKey("Gone");
  }
  std::string report;
  auto store = tv::SqliteStore::Open(dir.path(), &report);
  ASSERT_TRUE(store);
  EXPECT_EQ(report, "");
  EXPECT_TRUE(store->HasKey("Coin"));  // 0 is a value: first-launch seeding must not run again
  EXPECT_EQ(store->GetInt("LEVEL"), 12);
  EXPECT_EQ(store->GetString("DailySpinTimerEndDate"), "01/02/2027 10:11:12");
  EXPECT_EQ(store->GetInt("Swap"), 9);
  EXPECT_EQ(store->GetString("Swap"), "");
  EXPECT_FALSE(store->HasKey("Gone"));
}

// The child writes and then hangs with its store open, so no destructor or Save can help the data
// reach the disk. The pipe orders the two processes: its byte is sent only after the last SetInt
// has returned, so the kill cannot land before the writes.
TEST(SqliteStore, WritesSurviveAKilledProcess) {
  tvtest::TempDir dir;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto store = tv::SqliteStore::Open(dir.path(), nullptr);
    // _exit leaves without running the test framework's teardown in the forked copy.
    if (!store) _exit(2);
    store->SetInt("Keys", 2);
    store->SetString("Name", "killed");
    store->SetInt("Keys", 3);
    char c = 'x';
    (void)!write(ready[1], &c, 1);
    pause();  // never closes the store: the parent kills us here
    _exit(0);
  }
  // With the parent's write end closed, a child that exits early makes the read below return 0, so
  // the test fails instead of blocking forever.
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // Death by signal proves the child was still paused with the store open, rather than gone
  // through _exit.
  ASSERT_TRUE(WIFSIGNALED(status));

  auto store = tv::SqliteStore::Open(dir.path(), nullptr);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->GetInt("Keys"), 3);
  EXPECT_EQ(store->GetString("Name"), "killed");
}

TEST(SqliteStore, SaveMovesEveryWriteIntoTheDatabaseFile) {
  // Until a flush the newest writes may sit in the -wal log; after Save the database file alone
  // (copied without its log) holds them.
  tvtest::TempDir dir, copyDir;
  auto store = tv::SqliteStore::Open(dir.path(), nullptr);
  ASSERT_TRUE(store);
  store->SetInt("Keys", 4);
  // Opening the copy can leave a log and shared-memory file beside it. Both are removed on each
  // call, so that what is read comes from the database file alone and not from an earlier copy's
  // log.
  auto copyMainFile = [&] {
    fs::copy_file(dir.path() / "prefs.db", copyDir.path() / "prefs.db", fs::copy_options::overwrite_existing);
    fs::remove(copyDir.path() / "prefs.db-wal");
    fs::remove(copyDir.path() / "prefs.db-shm");
    return tv::SqliteStore::Open(copyDir.path(), nullptr);
  };
  // The control case: before Save the key is missing from the bare file, which gives the check
  // after Save its meaning. The temporary store closes at the end of the statement, before the
  // next copy overwrites its file.
  EXPECT_FALSE(copyMainFile()->HasKey("Keys"));
  store->Save();
  EXPECT_EQ(copyMainFile()->GetInt("Keys"), 4);
}

TEST(SqliteStore, ACorruptFileIsSetAsideAndAFreshStoreWorks) {
  tvtest::TempDir dir;
  // One page of a repeated byte has no SQLite header, so it cannot be opened as a database.
  const std::string garbage(4096, '\x5a');
  WriteFile(dir.path() / "prefs.db", garbage);
  WriteFile(dir.path() / "prefs.db-wal", "junk log");

  std::string report;
  auto store = tv::SqliteStore::Open(dir.path(), &report);
  ASSERT_TRUE(store);
  EXPECT_NE(report.find((dir.path() / "prefs.db").string()), std::string::npos) << report;
  EXPECT_NE(report.find("moved the old file aside"), std::string::npos) << report;
  EXPECT_EQ(report.find('\n'), std::string::npos);

  auto aside = SetAside(dir.path());  // the file, then its -shm and -wal under the same stamp
  // Two entries are certain, the database and its log; a "-shm" file may add a third.
  ASSERT_GE(aside.size(), 2u);
  EXPECT_EQ(ReadFile(aside[0]), garbage);
  EXPECT_EQ(ReadFile(aside[0].string() + "-wal"), "junk log");
  EXPECT_NE(report.find(aside[0].string()), std::string::npos);
  EXPECT_NE(ReadFile(dir.path() / "prefs.db-wal"), "junk log");  // the fresh store never reads the old log

  EXPECT_FALSE(store->HasKey("Coin"));  // play goes on from the defaults
  store->SetInt("Coin", 55);
  // The store is closed before the reopen, which must report nothing: the damage is dealt with
  // once, and the fresh file is an ordinary store from then on.
  store.reset();
  report.clear();
  store = tv::SqliteStore::Open(dir.path(), &report);
  EXPECT_EQ(report, "");
  EXPECT_EQ(store->GetInt("Coin"), 55);
}

TEST(SqliteStore, ADatabaseOfAnotherShapeIsSetAsideToo) {
  tvtest::TempDir dir;
  {
    OtherConnection other(dir.path() / "prefs.db");
    // SQLite itself finds nothing wrong with this file. Only the columns of prefs differ, so a
    // check for corruption alone would let it through.
    ASSERT_EQ(other.Exec("CREATE TABLE prefs (a INTEGER, b INTEGER)"), SQLITE_OK);
  }
  std::string report;
  auto store = tv::SqliteStore::Open(dir.path(), &report);
  ASSERT_TRUE(store);
  EXPECT_NE(report.find("moved the old file aside"), std::string::npos) << report;
  store->SetInt("LEVEL", 1);
  EXPECT_EQ(store->GetInt("LEVEL"), 1);
}

TEST(SqliteStore, ALockedFileIsReportedAndLeftAlone) {
  tvtest::TempDir dir;
  OtherConnection other(dir.path() / "prefs.db");
  // CREATE TABLE commits first, then the open exclusive transaction with its uncommitted row holds
  // the lock until this connection closes at the end of the test.
  ASSERT_EQ(other.Exec("PRAGMA locking_mode=EXCLUSIVE; CREATE TABLE t (x); BEGIN EXCLUSIVE; INSERT INTO t VALUES (1)"),
            SQLITE_OK);

  std::string report;
  auto store = tv::SqliteStore::Open(dir.path(), &report, kQuick);
  EXPECT_FALSE(store);
  EXPECT_NE(report.find("prefs.db is locked"), std::string::npos) << report;
  // A lock is temporary and the data behind it is good, so the file must not be renamed the way a
  // corrupt one is.
  EXPECT_TRUE(SetAside(dir.path()).empty());

  // Open returns null here, while OpenPrefsStore always has to give the caller something playable:
  // a store in memory that says through persistent() that it will not last.
  auto fallback = tv::OpenPrefsStore(dir.path(), &report, kQuick);
  ASSERT_TRUE(fallback);
  EXPECT_FALSE(fallback->persistent());
  EXPECT_NE(report.find("in-memory"), std::string::npos) << report;
  fallback->SetInt("Coin", 3);
  EXPECT_EQ(fallback->GetInt("Coin"), 3);
}

TEST(SqliteStore, AWriteRefusedByALockIsKeptAndWrittenLater) {
  tvtest::TempDir dir;
  auto store = tv::SqliteStore::Open(dir.path(), nullptr, kQuick);
  ASSERT_TRUE(store);
  store->SetInt("Coin", 1);
  {
    OtherConnection other(dir.path() / "prefs.db");
    ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);  // holds the write lock
    // The write waits at most 10 ms for the lock and then stays queued. Reads must already show 2,
    // although the file still holds 1.
    store->SetInt("Coin", 2);
    EXPECT_EQ(store->GetInt("Coin"), 2);
    EXPECT_EQ(store->pendingWrites(), 1u);
    other.Exec("ROLLBACK");
  }
  // Save retries the queue now that the lock is gone. Reopening afterwards shows that 2 is in the
  // file and was not just served from this store's memory.
  store->Save();
  EXPECT_EQ(store->pendingWrites(), 0u);
  store.reset();
  EXPECT_EQ(tv::SqliteStore::Open(dir.path(), nullptr)->GetInt("Coin"), 2);
}

TEST(SqliteStore, AMissingDirectoryIsCreatedPrivate) {
  tvtest::TempDir dir;
  // Two levels are missing, so Open has to create the parent as well as the directory itself.
  const fs::path nested = dir.path() / "share" / "tarnvale";
  std::string report;
  auto store = tv::SqliteStore::Open(nested, &report);
  ASSERT_TRUE(store);
  EXPECT_EQ(report, "");
  EXPECT_TRUE(fs::exists(nested / "prefs.db"));
  struct stat st {};
  ASSERT_EQ(stat(nested.c_str(), &st), 0);
  // The mask drops the file-type bits of st_mode and leaves the permissions: owner only.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(SqliteStore, AnUnusableLocationFallsBackToMemory) {
  tvtest::TempDir dir;
  WriteFile(dir.path() / "not-a-dir", "x");  // a file where the directory should be
  std::string report;
  // Open only reports the failure, naming the path, and returns null; the fallback to memory is
  // made by OpenPrefsStore below.
  EXPECT_FALSE(tv::SqliteStore::Open(dir.path() / "not-a-dir", &report));
  EXPECT_NE(report.find("not-a-dir"), std::string::npos) << report;

  auto store = tv::OpenPrefsStore(dir.path() / "not-a-dir", &report);
  ASSERT_TRUE(store);
  EXPECT_FALSE(store->persistent());
  EXPECT_NE(report.find("progress will not be saved"), std::string::npos) << report;
}

}  // namespace
