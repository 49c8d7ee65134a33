#pragma once
// Local notifications: a schedule of repeating reminders kept in the engine's store (so it
// outlives the process), the app's badge number, and delivery of the reminders that come due.
// Who shows a reminder is the front-end's business: the desktop hands due reminders to the
// freedesktop notification service while the window is minimised; headless runs only record them.
// Nothing here fails when no notification service runs: the reminder is recorded as not shown.
//
// Main thread only (the store is).

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tv {

struct NotificationSchedule {
  int id = 0;
  std::string title, text, profile;
  std::vector<std::pair<std::string, std::string>> userData;
  int badge = 0;
  int64_t firstAt = 0;     // ms since the epoch
  int64_t intervalMs = 0;  // 0: once
  int64_t nextAt = 0;      // the next reminder; 0 once a single reminder went out
};

struct DeliveredNotification {
  int id = 0;
  std::string title, text;
  int64_t at = 0;
  bool shown = false;  // a notification service took it
};

class LocalNotifications {
 public:
  // Hides the notifications on display.
  static void HideAll();
  static int hideAllCalls();
  // Returns whether the layer is ready (false when the platform has no notifications).
  static bool Initialize(bool willHandleReceivedNotifications, int startId, bool incrementalIds);
  static int GetBadgeNumber();
  static void SetBadgeNumber(int badge);
  // Replaces any reminder scheduled under the same id.
  static void ScheduleRepeating(double firstTriggerSeconds, double intervalSeconds, const std::string& title,
                                const std::string& text, int id,
                                const std::vector<std::pair<std::string, std::string>>& userData,
                                const std::string& profile, int badge, const std::vector<std::string>& buttons);
  static std::vector<NotificationSchedule> Scheduled();
  // Every reminder due at `nowMs` goes out once (missed repeats are not piled up): through the
  // presenter when `show`, else it is skipped (the game is in front). The badge becomes the
  // reminder's badge when one is shown. Returns how many the presenter took.
  static int DeliverDue(int64_t nowMs, bool show);
  static const std::vector<DeliveredNotification>& delivered();

  // The front-end's presenter: true when a notification service took the reminder.
  static std::function<bool(const DeliveredNotification&)> presenter;
  static std::function<void()> hider;
  // Wall clock in ms since the epoch.
  static std::function<int64_t()> clock;
  // Tests: the platform has no notifications (Initialize fails).
  static void SetAvailable(bool available);
  static void ResetForTests();
};

}  // namespace tv
