#pragma once
// Events any part of the game may raise on the engine's hub (platform/engine/event_hub.h). They sit
// in the bottom folder so that every folder can raise them; their handlers live where the work is.

#include <string_view>

#include "platform/engine/event_hub.h"

// Play a sound by the game's name for it ("RunnerDead", "DoorOpen", …). Handled by the sound
// manager; without one nothing plays.
struct PlaySound {
  std::string_view name;
};
