// The value semantics both stores share: defaults, has-key, one type per key, writes seen at once.

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "platform/store/sqlite_store.h"
#include "platform/store/store.h"
#include "tests/platform/store/store_test_util.h"

namespace {

// One store implementation under test: the name becomes the suffix of the test names, and make
// builds a new instance for each test.
struct StoreKind {
  const char* name;
  // Receives the test's own directory. The memory store ignores it, the SQLite one puts its files
  // there.
  std::function<std::unique_ptr<tv::Store>(const std::filesystem::path&)> make;
};

class StoreSemantics : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override { store = GetParam().make(dir.path()); }
  // Declared before the store on purpose: members are destroyed in reverse order, so the store
  // closes its files before the directory is deleted.
  tvtest::TempDir dir;
  std::unique_ptr<tv::Store> store;
};

TEST_P(StoreSemantics, AbsentKeysReadAsDefaults) {
  EXPECT_EQ(store->GetInt("Coin"), 0);
  EXPECT_EQ(store->GetString("DailySpinTimerEndDate"), "");
  EXPECT_FALSE(store->HasKey("Coin"));
}

// No Save is called between a write and its read, so a store that buffers writes must still answer
// from the newest value.
TEST_P(StoreSemantics, WritesAreVisibleAtOnceAndKeysAreCaseSensitive) {
  store->SetInt("Coin", 100);
  EXPECT_TRUE(store->HasKey("Coin"));
  EXPECT_EQ(store->GetInt("Coin"), 100);
  EXPECT_FALSE(store->HasKey("coin"));
  store->SetInt("Coin", 0);  // a key that holds 0 still exists
  EXPECT_TRUE(store->HasKey("Coin"));
  EXPECT_EQ(store->GetInt("Coin"), 0);
  store->SetString("Date", "12/24/2026 09:00:00");
  EXPECT_EQ(store->GetString("Date"), "12/24/2026 09:00:00");
  store->SetString("Empty", "");
  EXPECT_TRUE(store->HasKey("Empty"));
}

// Reading a key as the other type gives that type's default, just as if the key were absent. Each
// Set replaces the old type too, so after the last SetInt the text "42" is gone and not merely
// hidden.
TEST_P(StoreSemantics, AKeyHoldsOneTypeAtATime) {
  store->SetInt("K", 7);
  EXPECT_EQ(store->GetString("K"), "");  // an int key read as text
  store->SetString("K", "42");
  EXPECT_EQ(store->GetInt("K"), 0);  // text is never parsed
  EXPECT_EQ(store->GetString("K"), "42");
  store->SetInt("K", -3);
  EXPECT_EQ(store->GetInt("K"), -3);
  EXPECT_EQ(store->GetString("K"), "");
}

TEST_P(StoreSemantics, ExtremeIntsAndOddKeysRoundTrip) {
  store->SetInt("min", std::numeric_limits<int>::min());
  store->SetInt("max", std::numeric_limits<int>::max());
  // Used both as key and as value: the quotes would break a statement glued together from strings,
  // so this passes only if the text is handled purely as data.
  const std::string nasty = "it's\"; DROP TABLE prefs; --";
  store->SetString(nasty, nasty);
  store->SetInt("ключ ✓", 5);
  EXPECT_EQ(store->GetInt("min"), std::numeric_limits<int>::min());
  EXPECT_EQ(store->GetInt("max"), std::numeric_limits<int>::max());
  EXPECT_EQ(store->GetString(nasty), nasty);
  EXPECT_EQ(store->GetInt("ключ ✓"), 5);
  store->DeleteKey("max");
  EXPECT_FALSE(store->HasKey("max"));
  EXPECT_EQ(store->GetInt("max"), 0);
}

// Runs every StoreSemantics test once per kind, so a difference in behaviour between the two
// stores shows up as a failure under one name only.
INSTANTIATE_TEST_SUITE_P(
    Stores, StoreSemantics,
    ::testing::Values(StoreKind{"Memory", [](const std::filesystem::path&) -> std::unique_ptr<tv::Store> {
                                  return std::make_unique<tv::MemoryStore>();
                                }},
                      StoreKind{"Sqlite", [](const std::filesystem::path& d) -> std::unique_ptr<tv::Store> {
                                  return tv::SqliteStore::Open(d, nullptr);
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
