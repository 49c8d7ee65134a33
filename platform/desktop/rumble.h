#pragma once
// Haptic pops on the desktop: a connected game controller rumbles briefly for each pop. The first
// controller found is used; one plugged in later is picked up at the next call. With no controller
// (or no controller support) the calls do nothing, silently.

#include "platform/services/haptics.h"

struct _SDL_GameController;

namespace desktop {

class Rumble final : public tv::Haptics::Device {
 public:
  static constexpr int kPopMilliseconds = 60;

  Rumble();
  ~Rumble() override;
  Rumble(const Rumble&) = delete;
  Rumble& operator=(const Rumble&) = delete;

  void Initialize() override;
  void Pop() override;

  bool hasController() const { return controller_ != nullptr; }

 private:
  // The attached controller, opening the first one there is when the last one went.
  _SDL_GameController* Controller();

  bool subsystem_ = false;
  _SDL_GameController* controller_ = nullptr;
};

}  // namespace desktop
