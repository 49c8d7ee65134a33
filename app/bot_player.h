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
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/bot.h"
#include "app/bot_eyes.h"
#include "app/bot_hand.h"
#include "platform/services/ad_network.h"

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
  // The simulated ad network of every launch, as `play --ads` takes it ("fill=0.7,latency=0.5");
  // empty: the settings of assets/game.json. Its seed is mixed with each launch's seed (LaunchAds).
  std::string ads;
  // The chance (0 to 1) that the bot watches a rewarded video it is offered: the coins doubled on a
  // result screen, two more keys in the key box, the surprise gift box, one booster in the shop, a
  // spin of the colour wheel. It decides once per offer; otherwise it declines.
  double videoChance = 0;
  // Spends coins on the menu: the squad upgrade when the balance covers its price, else five of a
  // booster that has run out.
  bool useShop = false;
  // Spins the colour wheel on the menu while a free spin is there (with videoChance, also for a video).
  bool useWheel = false;
};

// What the player holds in the store: the figures a level's ledger follows.
struct Holdings {
  int coins = 0, keys = 0, rockets = 0, arrows = 0, shields = 0;
  int upgrades = 0, upgradePrice = 0;  // squad upgrades bought and the price of the next one
  int colour = 0;                      // the squad colour (0: never spun)
};

// One movement of the holdings: what the player was doing when the store changed (all changes of
// one frame together), the state it happened in and the changes, each a difference except colour.
struct LedgerEntry {
  std::string what;
  std::string state;
  Holdings change;  // differences; `colour` is the new colour, 0 when it did not change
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
  // Every state the game went through, from the menu before the run to the menu after it (a state
  // listed again each time it comes back), and the holdings' movements over the same span.
  std::vector<std::string> states;
  Holdings before, after;
  std::vector<LedgerEntry> ledger;
  // The bot's taps outside the run, in order, by what it meant ("key box", "next").
  std::vector<std::string> actions;
  // Ads shown from the launch before the level to its end, by kind ("interstitial" → 1; full-screen
  // ads as they open, banners as they show), and the rewarded videos offered to the bot, taken by it
  // (tapped), shown (a taken video the network had no ad for, or that failed to show, never plays)
  // and paid (their reward earned).
  std::map<std::string, int> adsShown;
  int videosOffered = 0, videosAccepted = 0, videosShown = 0, videosRewarded = 0;
  // Stalled only: the state it stood in, where the squad was, what was in the way.
  std::string stalledState;
  std::string stalledWhere;
  bool onRoad = false;  // stalled during the run: x and z say where the squad stood
  float x = 0, z = 0;
};

const char* OutcomeName(LevelResult::Outcome o);

// The ad network settings of one launch: `ads` with its seed (1 when it names none) mixed with the
// launch's seed, so every launch draws its own fills, as every start of the app on a phone does,
// and a level played again alone from its seed draws the same ones.
inline std::string LaunchAds(const std::string& ads, uint64_t launchSeed) {
  // The seed mixed by splitmix64 and kept inside the range the settings take.
  uint64_t z = tv::ads::NetworkSettings::Parse(ads, {}).seed ^ (launchSeed * 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  constexpr uint64_t kSeedRange = 9'000'000'000'000'000ULL;
  return (ads.empty() ? std::string() : ads + ",") + "seed=" + std::to_string(z % kSeedRange);
}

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

  // Closes the game between two levels (the next PlayLevel launches it again).
  void CloseGame() { Shutdown(); }

  // Every frame stepped so far, menus and result screens included.
  uint64_t totalFrames() const { return totalFrames_; }
  double totalSeconds() const { return totalSeconds_; }

 private:
  enum class Phase { Menu, Run, Result, Leaving };
  void Launch(uint64_t seed);
  void UseBoosters();

  // The menu, the result screens and the panels over them (bot_menus.cpp). Each returns true when
  // it acted this frame (a tap, or waiting for an ad, a video's reward or the wheel).
  bool WaitForAds();
  // With giftBoxOnly, only the surprise gift box (offered by next, it stays up over the new scene)
  // and a panel that covers it.
  bool ServePanels(bool giftBoxOnly);
  // Some panel lies over the gift box's controls.
  bool GiftBoxCovered();
  bool ServeMenu();
  // 0 nothing done, 1 acted, 2 tapped the control that leaves the result screen.
  int ServeResult(bool won, std::string* blocker);
  bool Tap(const char* name, const char* what, std::string* coveredBy = nullptr);
  bool Accept();  // one seeded decision on a video offer
  bool Settle();  // keeps still for a few frames (a tap lands, a reward comes a frame after its video)
  // The ledger: the store's figures, and the changes since the last call, put down under `doing_`.
  Holdings Hold();
  void Account(LevelResult& r);
  void NoteState(LevelResult& r, int state);
  // Ads shown since the last call, into the level's counts.
  void CountAds(LevelResult& r);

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
  std::mt19937_64 choices_;  // the bot's decisions on offers, seeded with each launch
  std::string doing_;        // what the bot is doing, for the ledger
  std::vector<std::string>* actions_ = nullptr;  // the level's list of taps
  Holdings held_;            // the figures at the last Account
  size_t adLogSeen_ = 0;     // ad network log lines counted so far in this launch
  // Offers decided in this launch: the result screen's double coins, the key box's video, the gift
  // box, the wheel (free spin and video), the shop visit of this menu.
  bool resultDecided_ = false, keyVideoDecided_ = false, giftDecided_ = false, wheelDone_ = false,
       shopDone_ = false;
  int shopEntry_ = -1;  // the booster shop entry the bot opened (0 rockets, 1 arrows, 2 shields)
  int settle_ = 0;      // frames left to keep still (see bot_menus.cpp)
  int offered_ = 0, accepted_ = 0;  // video offers in this level, and those taken
  uint64_t adShownFrames_ = 0;
  uint64_t launchFrame_ = 0;  // totalFrames_ when the game was last launched
  int launches_ = 0;
  int levelsPlayed_ = 0;
  uint64_t totalFrames_ = 0;
  double totalSeconds_ = 0;
};

}  // namespace app
