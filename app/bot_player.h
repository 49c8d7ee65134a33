#pragma once
// Plays levels of the real game headless, the way a person at the phone would: taps the start
// control on the menu, slides the squad where its bot wants it, waits out the result screen and taps
// next or retry, closing any panel that pops up over the control it needs. The game is started
// through scene::GameBootstrap, exactly as the window starts it.
//
// Every level is played in a fresh launch of the game seeded with the run's seed plus the level's
// place in the run, so one level can be played again alone from the seed its result names.
//
// A level that goes nowhere (the state does not change for the stall limit: paused at a boss fight
// that never starts, a control that never appears) ends as stalled, with the state and the place it
// stalled in; the player then closes the game and starts it again, as a person would, and the next
// level begins from the stored keys.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/bot.h"
#include "app/bot_eyes.h"
#include "app/bot_hand.h"

namespace tv {
class Engine;
class Store;
}  // namespace tv
namespace scene {
class GameBootstrap;
}

namespace app {

struct BotPlayerSetup {
  std::string botName = "steady";
  uint64_t seed = 1;
  std::string dataDir;  // where prefs.db lives; ignored with memoryStore
  bool memoryStore = false;
  std::string assetsDir;  // empty: the game's own assets
  double stallSeconds = 120;
  int startLevel = 0;  // > 0: store "LEVEL" = startLevel - 1 before the first launch
  // Use boosters during runs: a rocket at a breakable obstacle within reach, an arrow volley at
  // spotted enemies, the shield when no arrow is left for them.
  bool useBoosters = false;
};

struct LevelResult {
  enum class Outcome { Complete, GameOver, Stalled };
  int level = 0;  // as the menu shows it: stored level + 1
  Outcome outcome = Outcome::Stalled;
  int runners = 0;      // at the result (or the stall)
  int coins = 0;        // coins the level paid, from the menu before it to the menu after it
  int coinBalance = 0;  // stored "Coin" after the level
  double seconds = 0;   // game time from the start tap to the result
  uint64_t frames = 0;  // frames over the same span
  uint64_t seed = 0;    // the game's seed for this level: sim --level N --seed S plays it again
  // At the fortress's end trigger: the runners that reached it and the boss group made for them
  // (-1: the squad never got there).
  int runnersAtFortress = -1;
  int bosses = -1;
  // Boosters used during the run.
  int rocketsUsed = 0, arrowsUsed = 0, shieldsUsed = 0;
  // Stalled only: the state it stood in, where the squad was, what was in the way.
  std::string stalledState;
  std::string stalledWhere;
  bool onRoad = false;  // stalled during the run: x and z say where the squad stood
  float x = 0, z = 0;
};

const char* OutcomeName(LevelResult::Outcome o);

// What the player is doing, for a progress display.
struct BotProgress {
  const char* state = "";
  float road = 0;  // 0 at the start line, 1 at the finish
};

class BotPlayer {
 public:
  // Starts the game; throws data::DataError for a bad data file, std::runtime_error for the store.
  explicit BotPlayer(BotPlayerSetup setup);
  ~BotPlayer();
  BotPlayer(const BotPlayer&) = delete;
  BotPlayer& operator=(const BotPlayer&) = delete;

  // Plays one level to its result screen and through next or retry (or to a stall).
  LevelResult PlayLevel(const std::function<void(const BotProgress&)>& onFrame = {});

  // Every frame stepped so far, menus and result screens included.
  uint64_t totalFrames() const { return totalFrames_; }
  double totalSeconds() const { return totalSeconds_; }

 private:
  enum class Phase { Menu, Run, Result, Leaving };
  void Launch(uint64_t seed);
  void UseBoosters();

  void Shutdown();
  void Step();
  // Taps the close control of a panel that covers the screen; true when it tapped one.
  bool CloseOverlay();
  tv::Store& store();

  BotPlayerSetup setup_;
  std::unique_ptr<Bot> bot_;
  std::unique_ptr<tv::Store> memoryStore_;  // kept across relaunches, as a disk file would be
  std::unique_ptr<tv::Engine> engine_;
  std::unique_ptr<scene::GameBootstrap> game_;
  BotEyes eyes_;
  BotHand hand_;
  int launches_ = 0;
  int levelsPlayed_ = 0;
  uint64_t totalFrames_ = 0;
  double totalSeconds_ = 0;
};

}  // namespace app
