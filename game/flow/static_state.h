#pragma once
// Process-wide state of the game's components, reset through one registry.
//
// Static fields live for the whole process and carry state across scene reloads. A component that
// owns statics registers its reset once, in the .cpp that defines those statics:
//
//   const bool kStatics = game::RegisterStaticReset("Runner", &Runner::ResetStatics);
//
// The game start (GameBootstrap) and the test fixtures call game::ResetStatics(), which runs every
// registered reset, so a fresh engine in the same process starts as if the process had just begun.
// The game library is linked whole (CMake target tarnvale_game_all), so a registration in a file
// nothing else references is never dropped.

#include <string>
#include <vector>

namespace game {

// Returns true so the call can initialise a namespace-scope constant. Names are unique.
bool RegisterStaticReset(const char* owner, void (*reset)());

// Runs every registered reset.
void ResetStatics();

// The registered owners, in name order (for tests and diagnostics).
std::vector<std::string> StaticResetOwners();

}  // namespace game
