/*
 * Turns platform events into desktop UI through callbacks installed for the lifetime of one
 * object. The constructor hooks the window's minimise event, the ad network's log and the static
 * notification callbacks, and the destructor unhooks them. In between, log entries open and close
 * overlays, with overlayId_ linking the two, while AfterPass polls for the banner and due
 * reminders.
 */
#include "app/window_services.h"

#ifdef TARNVALE_HAS_DESKTOP

#include <chrono>

#include "platform/desktop/frontend.h"
#include "platform/desktop/notifier.h"
#include "platform/engine/engine.h"
#include "platform/services/ad_network.h"
#include "platform/services/host_bridge.h"
#include "platform/services/notifications.h"

namespace app {
namespace {

using tv::ads::AdKind;

const char* Title(AdKind kind) {
  switch (kind) {
    case AdKind::AppOpen: return "Test app-open ad";
    case AdKind::Interstitial: return "Test interstitial";
    case AdKind::Rewarded: return "Test rewarded video";
    default: return "Test ad";
  }
}

// Steady time, so changes to the system clock neither stall nor hurry the reminder check.
double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

WindowServices::WindowServices(desktop::Frontend& frontend, tv::Engine& engine)
    : frontend_(frontend), engine_(engine), notifier_(std::make_unique<desktop::Notifier>()) {
  // Minimising the window is the phone's home button.
  minimisedToken_ = frontend_.window().onMinimised.Add([] { tv::HostBridge::SetHomeButtonPressed(true); });
  if (tv::ads::AdNetwork* net = tv::ads::AdNetwork::Find()) {
    listening_ = true;
    logToken_ = net->logged.Add([this, net](const tv::ads::LogEntry& e) {
      // Banners get no overlay; AfterPass polls for them instead.
      if (e.kind == AdKind::Banner || e.kind == AdKind::Native) return;
      if (e.event == "opened") {
        desktop::Overlay o;
        o.title = Title(e.kind);
        o.body = "A test creative from the simulated ad network (unit " + e.unitId + ")." +
                 (e.kind == AdKind::Rewarded ? " Watch to the end for the reward." : "");
        o.onClose = [net] { net->CloseShowing(); };
        overlayId_ = frontend_.ShowOverlay(std::move(o));
      } else if (e.event == "close" && overlayId_) {
        // Cleared before the call, so a "close" entry logged while the overlay is closing finds 0
        // and is ignored.
        const int id = overlayId_;
        overlayId_ = 0;
        frontend_.CloseOverlay(id);
      }
    });
  }
  tv::LocalNotifications::presenter = [this](const tv::DeliveredNotification& d) {
    return notifier_->Show(d.title, d.text);
  };
  tv::LocalNotifications::hider = [this] { notifier_->HideAll(); };
}

WindowServices::~WindowServices() {
  frontend_.window().onMinimised.Remove(minimisedToken_);
  if (listening_)
    if (tv::ads::AdNetwork* net = tv::ads::AdNetwork::Find()) net->logged.Remove(logToken_);
  // Both callbacks capture this and use notifier_, so they must be gone before the members are
  // destroyed.
  tv::LocalNotifications::presenter = nullptr;
  tv::LocalNotifications::hider = nullptr;
}

void WindowServices::AfterPass() {
  tv::ads::AdNetwork* net = tv::ads::AdNetwork::Find();
  tv::ads::AdPtr banner = net ? net->banner() : nullptr;
  frontend_.overlays().SetBanner(banner ? "Simulated banner  \xC2\xB7  " + banner->unitId() : "");
  // Reminders: shown while the window is in the background, skipped while the game is in front.
  const double now = Seconds();
  // Checks are at least a second apart: one at 12.4 rules out a pass at 13.3 and allows one at
  // 13.4. A long stall leads to one check, not several.
  if (now >= nextReminderCheck_) {
    nextReminderCheck_ = now + 1;
    tv::LocalNotifications::DeliverDue(tv::LocalNotifications::clock(), frontend_.window().minimised());
  }
}

}  // namespace app

#endif
