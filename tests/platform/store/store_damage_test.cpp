// A damaged store on disk: every key that can still be read is carried into a fresh store before
// the old file is set aside, every kind of damage is reported in one line, a read-only data
// directory plays on the stored progress, and the files are private to the player.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "platform/store/page_scan.h"
#include "platform/store/sqlite_store.h"
#include "tests/platform/store/store_test_util.h"

namespace fs = std::filesystem;

namespace {

const tv::SqliteStore::Options kSalvageOrder{.keysFirst = {"LEVEL", "Coin"}};

using tvtest::ReadFile;
using tvtest::WriteFile;
int Mode(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// A store of the game's two most precious keys and 600 others, spread over many pages.
void FillStore(const fs::path& dir) {
  auto store = tv::SqliteStore::Open(dir, nullptr);
  ASSERT_TRUE(store);
  store->SetInt("LEVEL", 41);
  store->SetInt("Coin", 1234);
  for (int i = 0; i < 600; ++i) store->SetString("key" + std::to_string(i), std::string(40, char('a' + i % 26)));
  store->Save();
}

int CountKeys(tv::Store& s) {
  int n = 0;
  for (int i = 0; i < 600; ++i) n += s.GetString("key" + std::to_string(i)) == std::string(40, char('a' + i % 26));
  return n;
}

TEST(StoreDamage, EveryKeyStillReadableIsCarriedIntoTheFreshStore) {
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    int atLeast;  // of the 600 ordinary keys (a leaf page holds about 75)
  };
  const Case cases[] = {
      {"a zeroed table page", [](std::string& b) { std::fill_n(b.begin() + 5 * 4096, 4096, '\0'); }, 520},
      {"garbage over a table page", [](std::string& b) { std::fill_n(b.begin() + 6 * 4096 + 8, 3000, '\x5a'); }, 520},
      {"an unreadable header", [](std::string& b) { std::fill_n(b.begin(), 100, '\x33'); }, 590},
      {"garbled format bytes", [](std::string& b) { b[18] = b[19] = '\x7f'; }, 590},  // "unsupported file format"
      {"a cut file", [](std::string& b) { b.resize(b.size() / 2); }, 200},
      {"the last three pages zeroed", [](std::string& b) { std::fill_n(b.end() - 3 * 4096, 3 * 4096, '\0'); }, 440},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tvtest::TempDir dir;
    FillStore(dir.path());
    std::string bytes = ReadFile(dir.path() / "prefs.db");
    ASSERT_GT(bytes.size(), 8u * 4096);
    c.damage(bytes);
    WriteFile(dir.path() / "prefs.db", bytes);

    std::string report;
    auto store = tv::SqliteStore::Open(dir.path(), &report, kSalvageOrder);
    ASSERT_TRUE(store);
    EXPECT_EQ(report.find('\n'), std::string::npos) << report;
    EXPECT_LT(report.size(), 600u) << report;
    EXPECT_NE(report.find("moved the old file aside"), std::string::npos) << report;
    EXPECT_NE(report.find("(LEVEL and Coin among them)"), std::string::npos) << report;
    EXPECT_EQ(store->GetInt("LEVEL"), 41);
    EXPECT_EQ(store->GetInt("Coin"), 1234);
    EXPECT_GE(CountKeys(*store), c.atLeast);
    store.reset();
    // The carried keys are on disk in the fresh file.
    EXPECT_EQ(tv::SqliteStore::Open(dir.path(), nullptr)->GetInt("Coin"), 1234);
  }
}

TEST(StoreDamage, AnEmptyFileIsReported) {
  tvtest::TempDir dir;
  WriteFile(dir.path() / "prefs.db", "");
  std::string report;
  auto store = tv::SqliteStore::Open(dir.path(), &report);
  ASSERT_TRUE(store);
  EXPECT_NE(report.find("prefs.db is empty (0 bytes, no log)"), std::string::npos) << report;
  store->SetInt("Coin", 5);
  store.reset();
  report = "x";
  EXPECT_EQ(tv::SqliteStore::Open(dir.path(), &report)->GetInt("Coin"), 5);
  EXPECT_EQ(report, "");
}

// Writes keys from a child process that is then killed, so they stay in the log.
void WriteAndDie(const fs::path& dir, int keys) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto store = tv::SqliteStore::Open(dir, nullptr);
    if (!store) _exit(2);
    for (int i = 0; i < keys; ++i) store->SetInt("k" + std::to_string(i), i);
    _exit(0);  // never closes the store: no checkpoint
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(StoreDamage, ADamagedLogIsReportedAndKept) {
  tvtest::TempDir dir;
  WriteAndDie(dir.path(), 20);
  const fs::path wal = dir.path() / "prefs.db-wal";
  std::string log = ReadFile(wal);
  ASSERT_GT(log.size(), 32u + 5 * (24 + 4096));
  EXPECT_EQ(tv::CheckWal(log).lostFrames, 0);
  const size_t frame3 = 32 + 2 * (24 + 4096) + 24 + 100;
  log[frame3] = char(log[frame3] ^ 0x40);
  WriteFile(wal, log);
  EXPECT_GT(tv::CheckWal(log).lostFrames, 10);

  std::string report;
  auto store = tv::SqliteStore::Open(dir.path(), &report);
  ASSERT_TRUE(store);
  EXPECT_NE(report.find("prefs.db-wal is damaged ("), std::string::npos) << report;
  EXPECT_NE(report.find("frames unreadable)"), std::string::npos) << report;
  EXPECT_EQ(report.find('\n'), std::string::npos);
  bool copyKept = false;
  for (const auto& e : fs::directory_iterator(dir.path()))
    copyKept = copyKept || (e.path().filename().string().starts_with("prefs.db-wal.damaged-") && ReadFile(e.path()) == log);
  EXPECT_TRUE(copyKept);

  // A log cut short by a killed process is not damage.
  tvtest::TempDir other;
  WriteAndDie(other.path(), 3);
  report = "x";
  ASSERT_TRUE(tv::SqliteStore::Open(other.path(), &report));
  EXPECT_EQ(report, "");
}

TEST(StoreDamage, AReadOnlyDataDirectoryPlaysOnTheStoredProgress) {
  tvtest::TempDir dir;
  {
    auto store = tv::SqliteStore::Open(dir.path(), nullptr);
    store->SetInt("LEVEL", 9);
    store->SetInt("Coin", 321);
    store->SetString("DailySpinTimerEndDate", "12/24/2026 10:00:00");
  }
  ::chmod(dir.path().c_str(), 0555);
  ::chmod((dir.path() / "prefs.db").c_str(), 0444);
  // As root, permissions do not stop writes: the check runs in a child that gives up root.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (getuid() == 0 && setuid(65534) != 0) _exit(10);
    std::string report;
    auto store = tv::OpenPrefsStore(dir.path(), &report);
    if (store->persistent()) _exit(11);
    if (store->GetInt("LEVEL") != 9 || store->GetInt("Coin") != 321) _exit(12);
    if (store->GetString("DailySpinTimerEndDate") != "12/24/2026 10:00:00") _exit(13);
    if (report.find("read-only data directory") == std::string::npos) _exit(14);
    if (report.find("progress will not be saved") == std::string::npos) _exit(15);
    store->SetInt("Coin", 1);  // plays on in memory
    if (store->GetInt("Coin") != 1) _exit(16);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ::chmod(dir.path().c_str(), 0700);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(tv::SqliteStore::Open(dir.path(), nullptr)->GetInt("Coin"), 321);  // nothing written
}

TEST(StoreDamage, TheFilesArePrivate) {
  tvtest::TempDir dir;
  const fs::path nested = dir.path() / "share" / "tarnvale";
  {
    auto store = tv::SqliteStore::Open(nested, nullptr);
    ASSERT_TRUE(store);
    store->SetInt("Coin", 1);
    EXPECT_EQ(Mode(nested / "prefs.db"), 0600);
    EXPECT_EQ(Mode(nested / "prefs.db-wal"), 0600);
  }
  EXPECT_EQ(Mode(dir.path() / "share"), 0700);
  EXPECT_EQ(Mode(nested), 0700);
  // A file left readable by others is made private on the next open.
  ::chmod((nested / "prefs.db").c_str(), 0644);
  ASSERT_TRUE(tv::SqliteStore::Open(nested, nullptr));
  EXPECT_EQ(Mode(nested / "prefs.db"), 0600);
}

}  // namespace
