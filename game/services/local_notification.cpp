/*
 * Sets up the repeating reminder in two steps: Start claims the single instance and launches a
 * short routine, and Initialize does the work once a tenth of a second has passed. With the
 * default settings the first reminder comes after 1800 seconds and repeats each 21600.
 */
#include "game/services/local_notification.h"

#include "game/flow/single_instance.h"
#include "game/flow/static_state.h"
#include "platform/services/notifications.h"

tv::Ref<LocalNotification> LocalNotification::instance;

void LocalNotification::ResetStatics() { instance.Reset(); }
const bool kStatics = game::RegisterStaticReset("LocalNotification", &LocalNotification::ResetStatics);

int LocalNotification::Seconds(State1 s) {
  switch (s) {
    case State1::thirtyMinutes: return 1800;
    case State1::twoMinute: return 120;
    case State1::fiveMinute: return 300;
  }
  return 0;
}

int LocalNotification::Seconds(State2 s) {
  switch (s) {
    case State2::oneDay: return 21600;  // six hours, as the game has always scheduled it
    case State2::oneMinute: return 60;
    case State2::twoMinute: return 120;
  }
  return 0;
}

void LocalNotification::Awake() { tv::LocalNotifications::HideAll(); }

void LocalNotification::Start() {
  if (!game::KeepSingleInstance(instance, this)) return;
  StartRoutine(InitializingNotification());
}

void LocalNotification::OnDestroy() {
  // A surplus copy being destroyed must not clear the reference to the surviving one.
  if (instance.get() == this) instance.Reset();
}

tv::Routine LocalNotification::InitializingNotification() {
  co_await tv::WaitSeconds(0.1f);
  Initialize();
}

void LocalNotification::Initialize() {
  // The folder and the package are joined without a separator, so imageFolder must end with its
  // own.
  const std::vector<std::pair<std::string, std::string>> userData = {{"image_url", imageFolder + packageId + ".webp"}};
  const bool ready = tv::LocalNotifications::Initialize(true, 0, false);
  // The badge has to be read before it is zeroed, because its old value decides whether scheduling
  // goes on.
  if (tv::LocalNotifications::GetBadgeNumber() == 1) {
    tv::LocalNotifications::SetBadgeNumber(0);
    return;
  }
  tv::LocalNotifications::SetBadgeNumber(0);
  if (!ready) return;
  tv::LocalNotifications::ScheduleRepeating(Seconds(firstTriggerInSecond), Seconds(intervalSeconds), notificationTitle,
                                            notificationText, ScheduledNotificationId, userData, profileName, 1, {});
}
