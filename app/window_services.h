#pragma once
// The services as the window shows them: the simulated network's full-screen test ads as overlays
// with a close control, its banner as a labelled strip, minimising as the phone's home button, and
// due reminders handed to the desktop's notification service while the window is minimised.

#ifdef TARNVALE_HAS_DESKTOP

#include <memory>

#include "platform/engine/event.h"

namespace tv {
class Engine;
}
namespace desktop {
class Frontend;
class Notifier;
}  // namespace desktop

namespace app {

class WindowServices {
 public:
  WindowServices(desktop::Frontend& frontend, tv::Engine& engine);
  ~WindowServices();
  WindowServices(const WindowServices&) = delete;
  WindowServices& operator=(const WindowServices&) = delete;

  // After every pass of the window loop (also while minimised).
  void AfterPass();

 private:
  desktop::Frontend& frontend_;
  tv::Engine& engine_;
  std::unique_ptr<desktop::Notifier> notifier_;
  tv::EventToken logToken_{}, minimisedToken_{};
  bool listening_ = false;
  int overlayId_ = 0;
  double nextReminderCheck_ = 0;
};

}  // namespace app

#endif
