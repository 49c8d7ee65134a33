// The static façade reaches the engine's store, or the process-wide memory store without one.

#include "platform/store/player_prefs.h"

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/store/store.h"

namespace {

TEST(PlayerPrefs, UsesTheEnginesStoreAndFallsBackWithoutOne) {
  tv::PlayerPrefs::ResetFallback();
  tv::PlayerPrefs::SetInt("Coin", 5);  // no engine: the fallback
  EXPECT_EQ(tv::PlayerPrefs::fallback().GetInt("Coin"), 5);
  {
    tv::Engine engine;
    tv::MemoryStore mine;
    engine.SetStore(&mine);
    EXPECT_FALSE(tv::PlayerPrefs::HasKey("Coin"));
    tv::PlayerPrefs::SetString("Name", "a");
    tv::PlayerPrefs::SetInt("Coin", 9);
    tv::PlayerPrefs::Save();
    EXPECT_EQ(mine.GetInt("Coin"), 9);
    EXPECT_EQ(mine.GetString("Name"), "a");
    engine.SetStore(nullptr);
    EXPECT_EQ(tv::PlayerPrefs::GetInt("Coin"), 5);  // an engine without a store: the fallback
  }
  EXPECT_EQ(tv::PlayerPrefs::GetInt("Coin"), 5);
  tv::PlayerPrefs::ResetFallback();
  EXPECT_FALSE(tv::PlayerPrefs::HasKey("Coin"));
}

}  // namespace
