// Stored values outside their key's range never reach the game: they are brought into range with
// one log line naming the key, and no arithmetic on a stored value overflows.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "game/economy/player_manager.h"
#include "game/flow/prefs_manager.h"
#include "game/level/road_manager.h"
#include "game/services/remote_config_controller.h"
#include "platform/engine/log.h"
#include "platform/store/player_prefs.h"
#include "platform/ui/graphic.h"
#include "support/game_fixture.h"

namespace {

namespace Keys = Corvane::Keys;
using Corvane::kMaxCount;

// Collects the log lines of a test so that it can count the corrections made to a key. Each test
// starts the game itself, after storing the values it needs.
class StoredRangesTest : public testsupport::GameSceneTest {
 protected:
  void SetUp() override {
    // Installed before the game starts, so corrections made during the start are counted too.
    tv::Log::SetCapture([this](const std::string& line) { lines.push_back(line); });
  }
  void TearDown() override {
    // The capture holds a pointer to this fixture, so it has to go before the fixture does; a
    // later log line would otherwise write into a destroyed vector.
    tv::Log::SetCapture(nullptr);
    GameSceneTest::TearDown();
  }
  int LinesNaming(const std::string& key) {
    int n = 0;
    // The quotes are part of the search so that a short key such as Coin isn't found inside a
    // longer name. A line counts once, however often it names the key.
    for (const std::string& l : lines) n += l.find("\"" + key + "\"") != std::string::npos;
    return n;
  }
  std::vector<std::string> lines;
};

// A stored value and what reading it must give; equal numbers mark a value already in range, which
// must log nothing.
struct RangeCase {
  const char* key;
  int stored;
  int read;
};

TEST_F(StoredRangesTest, OutOfRangeValuesAreBroughtIntoRangeOnceWithOneLine) {
  const RangeCase cases[] = {
      {Keys::kCoin, INT_MAX, kMaxCount},         {Keys::kCoin, -5, 0},
      {Keys::kLevel, INT_MIN, 0},                {Keys::kKeys, INT_MAX, kMaxCount},
      {Keys::kPlayerCount, INT_MAX, Corvane::kMaxSquadUpgrades},
      {Keys::kTerms, 2, 1},                      {Keys::kSounds, -1, 0},
      {Keys::kColorNumber, 9, 0},  // unknown colours mean nothing: back to none, not to colour 8
      {Keys::kShieldBooster, 7, 7},              {Keys::kBannerAd, 1234, 1234},  // in range: as is
  };
  StartGame(false);
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.stored));
    // Some keys come up in more than one case, so lines left from an earlier case would spoil the
    // count.
    lines.clear();
    SetInt(c.key, c.stored);
    // The first read corrects the value, writes it back and logs. The second finds it in range,
    // which is why a single line is expected after two reads.
    EXPECT_EQ(tv::PlayerPrefs::GetInt(c.key), c.read);
    EXPECT_EQ(tv::PlayerPrefs::GetInt(c.key), c.read);
    EXPECT_EQ(Int(c.key), c.read) << "the value in range is written back";
    EXPECT_EQ(LinesNaming(c.key), c.stored == c.read ? 0 : 1);
  }
}

TEST_F(StoredRangesTest, AnOversizedTextReadsEmpty) {
  StartGame(false);
  // 1 << 20 is 1048576 characters. Such a text is read as empty rather than cut short, while a
  // date of normal length comes back unchanged.
  store.SetString(Keys::kDailySpinTimerEndDate, std::string(1 << 20, '7'));
  EXPECT_EQ(tv::PlayerPrefs::GetString(Keys::kDailySpinTimerEndDate), "");
  EXPECT_EQ(LinesNaming(Keys::kDailySpinTimerEndDate), 1);
  store.SetString(Keys::kDailySpinTimerEndDate, "12/24/2026 10:00:00");
  EXPECT_EQ(tv::PlayerPrefs::GetString(Keys::kDailySpinTimerEndDate), "12/24/2026 10:00:00");
}

// An absent number reads as 0, so a range without 0 would treat a key that was never written as
// out of range. Text keys have no numeric range and are passed over.
TEST_F(StoredRangesTest, EveryRangeHoldsTheAbsentValue) {
  for (const Corvane::StoredKey& k : Corvane::StoredKeys()) {
    SCOPED_TRACE(k.name);
    if (k.rule.text) continue;
    EXPECT_LE(k.rule.min, 0);
    EXPECT_GE(k.rule.max, 0);
  }
}

// Each of these overflowed a signed int before (undefined behaviour; in practice a negative count).
TEST_F(StoredRangesTest, RewardsAndPickupsOnAHugeStoredCountStopAtTheTop) {
  // Three counters start at the top of int and are brought down to kMaxCount; each is then raised
  // once through its own game path and must stay there.
  SetInt(Keys::kTerms, 1);
  SetInt(Keys::kCoin, INT_MAX);
  SetInt(Keys::kKeys, INT_MAX);
  SetInt(Keys::kLevel, INT_MAX);
  StartGame();
  FirstFrame();
  RemoteConfigController* rc = RemoteConfigController::instance.get();
  ASSERT_NE(rc, nullptr);
  rc->IncreaseTotalCoins(50);
  EXPECT_EQ(Int(Keys::kCoin), kMaxCount);
  StepSeconds(1.1f);
  EXPECT_EQ(rc->menuCoinsText->text, std::to_string(kMaxCount));
  rc->AssignKeysValues();
  EXPECT_EQ(Int(Keys::kKeys), kMaxCount);
  // The label shows the stored level plus one, so kMaxCount + 1 must still fit in an int.
  EXPECT_EQ(Find("LevelNoStart")->GetComponent<tv::Text>()->text, "Level " + std::to_string(kMaxCount + 1));
  Corvane::RoadManager::instance->IncreaseLevelIndex();
  EXPECT_EQ(Int(Keys::kLevel), kMaxCount);
}

TEST_F(StoredRangesTest, AHugeSquadUpgradeLevelBuildsABoundedSquad) {
  SetInt(Keys::kTerms, 1);
  SetInt(Keys::kPlayerCount, INT_MAX);  // built runners until memory ran out
  StartGame();
  FirstFrame();
  PlayerManager* pm = PlayerManager::instance.get();
  ASSERT_NE(pm, nullptr);
  // The bound allows one runner for each upgrade and one more.
  EXPECT_LE(pm->squadRunners->transform()->childCount(), Corvane::kMaxSquadUpgrades + 1);
  EXPECT_EQ(Int(Keys::kPlayerCount), Corvane::kMaxSquadUpgrades);
  // The first read writes the corrected count back, so later reads during the start log nothing.
  EXPECT_EQ(LinesNaming(Keys::kPlayerCount), 1);
}

}  // namespace
