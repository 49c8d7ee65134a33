#pragma once
// The bots of `tarnvale sim`: small steering policies that look at the road ahead and say where the
// squad should be across it. A bot never touches the game: it gets a BotView (what a player sees on
// the screen: the squad, its size, the door pairs with their signs, the hazards and holes) and answers
// a target x; the BotHand (bot_hand.h) turns that into a finger held on the screen.
//
//   steady  keeps the squad in the middle of the road
//   greedy  slides toward the door that leaves more runners and around hazards when it can
//   random  slides to a new seeded random spot every so often
//   careless  always takes the door that leaves fewer runners (the subtracting one when there is one)

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "game/squad/bonus_manager.h"

namespace app {

// One door of a pair: its x extent across the road and its sign.
struct BotDoor {
  float xMin = 0, xMax = 0;
  Bonus bonus;
};

// A pair of doors the squad has not passed yet. Doors are listed in the order the game tests them
// (when the squad touches both, the first one counts).
struct BotDoorPair {
  float z = 0;
  std::vector<BotDoor> doors;
};

// A part of the road that kills runners: a box across x and z, grown to cover where a moving or
// spinning hazard can reach.
struct BotDanger {
  float xMin = 0, xMax = 0, zMin = 0, zMax = 0;
};

struct BotView {
  double time = 0;  // game seconds since the run started
  int runners = 0;
  float x = 0, z = 0;                // squad centre
  float radius = 0;                  // squad radius
  float limit = 5;                   // the squad centre can go from -limit to +limit
  std::optional<BotDoorPair> doors;  // the nearest pair ahead, if any is in sight
  std::vector<BotDanger> dangers;    // hazards and holes ahead, in sight
};

class Bot {
 public:
  virtual ~Bot() = default;
  // Where the squad centre should be; the caller clamps it to the road.
  virtual float TargetX(const BotView& view) = 0;
};

// The bots by name; `seed` drives the random bot (and nothing of the game).
const std::vector<std::string>& BotNames();
std::unique_ptr<Bot> MakeBot(std::string_view name, uint64_t seed);

// Runners left after the squad of `runners` walks through a door with this bonus, by the game's own
// arithmetic (BonusManager).
int RunnersAfterDoor(int runners, const Bonus& bonus);
// Runners after meeting the pair with the squad (a sphere of `radius`) centred at x: the first door
// it touches counts; a squad that touches none keeps its runners. Doors met within `sameFrame` units
// of run of each other are taken as met in the same frame (the first listed counts).
int RunnersAfterPair(const BotDoorPair& pair, int runners, float x, float radius, float sameFrame = 0.2f);
// Expected runners lost to the dangers for a squad centred at x (share of the squad's width that
// overlaps each danger).
float DangerLoss(const BotView& view, float x);

class SteadyBot final : public Bot {
 public:
  float TargetX(const BotView&) override { return 0; }
};

class GreedyBot final : public Bot {
 public:
  float TargetX(const BotView& view) override;
  // The part of the view the choice is made on (see bot.cpp).
  static BotView Focus(const BotView& view);
};

class CarelessBot final : public Bot {
 public:
  float TargetX(const BotView& view) override;
};

class RandomBot final : public Bot {
 public:
  explicit RandomBot(uint64_t seed) : rng_(seed) {}
  float TargetX(const BotView& view) override;

 private:
  std::mt19937_64 rng_;
  double nextChange_ = 0;
  double lastTime_ = 0;
  float target_ = 0;
};

}  // namespace app
