// Every sound name the game's code plays must be in the sound manager's table (assets/game.json),
// and every clip of that table and of the timed players must have a clip of its own in the window's
// mixer: a name that silently plays nothing, or plays the generic blip, fails here.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "game/scene/game_data.h"
#include "support/game_fixture.h"
#if defined(TARNVALE_HAS_DESKTOP)
#include "platform/desktop/synth.h"
#endif

namespace {

namespace fs = std::filesystem;

// Names passed as literals to the sound manager, or raised as a PlaySound event, anywhere in game/.
std::set<std::string> NamesPlayedByTheCode() {
  const fs::path game = fs::path(TARNVALE_ASSETS_DIR).parent_path() / "game";
  const std::regex call(R"re(\b(?:play|stop|PlaySound|playSound)\s*(?:\(\s*"([^"]+)"\s*\)|\{\s*"([^"]+)"\s*\}))re");
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(game)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string src = text.str();
    for (std::sregex_iterator it(src.begin(), src.end(), call), end; it != end; ++it)
      names.insert((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
  }
  return names;
}

class SoundTableTest : public testsupport::GameSceneTest {
 protected:
  void SetUp() override { StartGame(false); }
  const scene::GameConfig& Config() { return game->config(); }
  std::set<std::string> TableNames() {
    std::set<std::string> out;
    for (const auto& s : Config().sounds) out.insert(s.name);
    return out;
  }
};

TEST_F(SoundTableTest, EveryNameTheGamePlaysIsInTheTable) {
  const std::set<std::string> played = NamesPlayedByTheCode();
  ASSERT_TRUE(played.count("Upgrade") && played.count("GameOver")) << "the scan finds the game's calls";
  const std::set<std::string> table = TableNames();
  for (const std::string& name : played) EXPECT_TRUE(table.count(name)) << "\"" << name << "\" is played but not authored";
  // And the whole set the game's design names, whether or not its caller is built yet.
  for (const char* name : {"ClashEnemy", "RunnerDead", "DoorOpen", "CheeringCrowd", "WinComplete", "GameOver", "Shield",
                           "Rocket", "ArrowHit", "Upgrade", "CoinCollect"})
    EXPECT_TRUE(table.count(name)) << name;
}

#if defined(TARNVALE_HAS_DESKTOP)
TEST_F(SoundTableTest, EveryAuthoredClipHasItsOwnRecipeInTheMixer) {
  const std::vector<std::string>& known = desktop::KnownSoundNames();
  auto has = [&](const std::string& clip) { return std::find(known.begin(), known.end(), clip) != known.end(); };
  std::set<std::string> clips;
  for (const auto& s : Config().sounds) {
    EXPECT_TRUE(has(s.clip)) << s.name << ": clip \"" << s.clip << "\" would play the generic blip";
    EXPECT_TRUE(clips.insert(s.clip).second) << s.name << " shares its clip";
    // The game counts a sound as playing for its authored length: the clip heard lasts as long.
    EXPECT_NEAR(s.length, desktop::SynthesizeClip(s.clip)->seconds(), 0.05) << s.name;
  }
  ASSERT_TRUE(Config().soundPlayers.count("fireworks") && Config().soundPlayers.count("bossFight"));
  for (const auto& [name, player] : Config().soundPlayers) {
    std::vector<std::string> all = player.clips;
    if (!player.clip.empty()) all.push_back(player.clip);
    for (const std::string& c : all) {
      EXPECT_TRUE(has(c)) << name << ": " << c;
      EXPECT_NEAR(player.length, desktop::SynthesizeClip(c)->seconds(), 0.05) << name << ": " << c;
    }
  }
}
#endif

}  // namespace
