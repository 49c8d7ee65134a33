#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "game/flow/static_state.h"
#include "game/flow/ui_manager.h"
#include "game/squad/squad_shared.h"
#include "game/squad/runner.h"

namespace {

// Every class of game/ that defines a ResetStatics is in the registry the game start walks, so no
// component's process-wide state is left over from an earlier game in the same process.
TEST(StaticState, EveryClassWithAResetIsRegistered) {
  const std::vector<std::string> owners = game::StaticResetOwners();
  const std::set<std::string> registered(owners.begin(), owners.end());
  const std::regex definition(R"(\b(\w+)::ResetStatics\(\)\s*\{)");
  int found = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator("game")) {
    if (e.path().extension() != ".cpp") continue;
    std::stringstream text;
    text << std::ifstream(e.path()).rdbuf();
    const std::string s = text.str();
    for (std::sregex_iterator it(s.begin(), s.end(), definition), end; it != end; ++it) {
      ++found;
      EXPECT_TRUE(registered.count((*it)[1].str())) << (*it)[1].str() << " (" << e.path().string() << ") has statics "
                                                    << "but no game::RegisterStaticReset";
    }
  }
  EXPECT_GE(found, 10);  // the scan saw the game's sources
}

TEST(StaticState, OneWalkResetsTheStaticsOfEveryFolder) {
  Corvane::UIManager::gameState = Corvane::UIManager::GameState::GAME;
  Runner::isKeyCollected = true;
  SquadShared::splashParticlesPlayed = true;
  game::ResetStatics();
  EXPECT_EQ(Corvane::UIManager::gameState, Corvane::UIManager::GameState::MENU);
  EXPECT_FALSE(Runner::isKeyCollected);
  EXPECT_FALSE(SquadShared::splashParticlesPlayed);
}

TEST(StaticState, ARegistrationNeedsAFunctionAndAUniqueName) {
  EXPECT_THROW(game::RegisterStaticReset("Nobody", nullptr), std::logic_error);
  EXPECT_THROW(game::RegisterStaticReset("Runner", [] {}), std::logic_error);
}

}  // namespace
