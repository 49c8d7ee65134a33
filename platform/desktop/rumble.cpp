/*
 * One game controller is kept open between pops and looked up again before each one, so a detached
 * pad is closed and replaced there; without the controller subsystem the lookup gives null and the
 * pop is skipped.
 */
#include "platform/desktop/rumble.h"

#include <SDL2/SDL.h>

#include "platform/desktop/sanitizer_support.h"

namespace desktop {

Rumble::Rumble() {
  subsystem_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  KeepLoadedLibraries();
  if (subsystem_) Controller();
}

Rumble::~Rumble() {
  // Another device may have been registered since, and that one must stay; the controller is
  // closed before its subsystem.
  if (tv::Haptics::device() == this) tv::Haptics::SetDevice(nullptr);
  if (controller_) SDL_GameControllerClose(controller_);
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

_SDL_GameController* Rumble::Controller() {
  if (!subsystem_) return nullptr;
  if (controller_ && !SDL_GameControllerGetAttached(controller_)) {
    SDL_GameControllerClose(controller_);
    controller_ = nullptr;
  }
  if (!controller_) {
    for (int i = 0; i < SDL_NumJoysticks() && !controller_; ++i)
      if (SDL_IsGameController(i)) controller_ = SDL_GameControllerOpen(i);
  }
  return controller_;
}

void Rumble::Initialize() { Controller(); }

void Rumble::Pop() {
  // A short, mid-strength buzz: the low motor for weight, the high one for the snap.
  if (_SDL_GameController* c = Controller()) SDL_GameControllerRumble(c, 0x5000, 0xC000, kPopMilliseconds);
}

}  // namespace desktop
