#pragma once
// The one repeating local reminder that brings the player back. Every copy hides the notifications
// on display when it is created; the first (which survives scene reloads) initialises the
// notification layer at start, resets the badge and, unless the badge showed exactly one, schedules
// the reminder anew under id 2.

#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/routine.h"

class LocalNotification : public tv::Behaviour<LocalNotification> {
 public:
  enum class State1 { thirtyMinutes = 0, twoMinute = 1, fiveMinute = 2 };
  enum class State2 { oneDay = 0, oneMinute = 1, twoMinute = 2 };

  static tv::Ref<LocalNotification> instance;
  static constexpr int LocalNotificationId = 1;
  static constexpr int ScheduledNotificationId = 2;

  std::string notificationTitle;
  std::string notificationText;
  State1 firstTriggerInSecond = State1::thirtyMinutes;
  State2 intervalSeconds = State2::oneDay;
  std::string profileName = "default";
  // Settings: the web folder of banner images and the app's package identifier.
  std::string imageFolder;
  std::string packageId;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void Initialize();

  // Seconds each member stands for; any other value is 0.
  static int Seconds(State1 s);
  static int Seconds(State2 s);

  static void ResetStatics();

 private:
  tv::Routine InitializingNotification();
};
