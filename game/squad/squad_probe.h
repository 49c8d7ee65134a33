#pragma once
// A read-out of the running game for scripted runs and their probes: the game state, the squad's
// size and place, the toasts asked for and the sounds played. Also holds the network switch that a
// scripted run flips (the reachability the game reports while no platform service provides one).

#include <string>
#include <vector>

struct SquadSnapshot {
  std::string state;  // "MENU", "GAME", … ; "UNKNOWN" for a value outside the state machine
  int runners = 0;    // children of the runners' parent; 0 without a squad
  float squadX = 0, squadZ = 0;
  std::vector<std::string> toasts;  // oldest first
  std::vector<std::string> sounds;  // plays and one-shots, oldest first, by the game's sound names
};

SquadSnapshot TakeSquadSnapshot();

// The name of a game state as the state machine spells it.
const char* GameStateName(int state);
