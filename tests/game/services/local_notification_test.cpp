// The repeating reminder: scheduled at start by the editor's choices, not when the badge showed one.

#include "game/services/local_notification.h"
#include "services_fixture.h"

namespace {

using namespace servicestest;

// Checks when the repeating reminder is scheduled and delivered, against a clock the test owns.
// Since that clock only moves when a test changes it, expected times are written as the fixed
// start plus an offset in milliseconds. Scheduling is driven by starting the scene and stepping
// past its 0.1 s delay, while delivery is driven by calling DeliverDue with a chosen time. The
// badge number links the two: a delivered reminder sets it, and the next scene start reads and
// resets it.
class LocalNotificationTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // Installed after the base class has reset the notification layer, so that nothing in that
    // reset can displace it.
    tv::LocalNotifications::clock = [this] { return now; };
  }
  void TearDown() override {
    ServicesTest::TearDown();
    // The test clock captures this fixture, so it has to be taken out before the fixture is
    // destroyed. The game is torn down first and still sees the test's time.
    tv::LocalNotifications::clock = saved;
  }
  int64_t now = 1'800'000'000'000;
  // Initialised while the fixture is constructed, before SetUp replaces the clock, so it holds the
  // real one.
  std::function<int64_t()> saved = tv::LocalNotifications::clock;
};

TEST_F(LocalNotificationTest, TheEditorsChoicesScheduleReminderTwoWithTheBannerImage) {
  StartGame();
  StepSeconds(0.05f);
  EXPECT_TRUE(tv::LocalNotifications::Scheduled().empty()) << "scheduling waits 0.1 s";
  StepSeconds(0.1f);
  // A copy, not a view: n refers into it and still holds the first schedule when it is compared
  // after the reload.
  const auto all = tv::LocalNotifications::Scheduled();
  ASSERT_EQ(all.size(), 1u);
  const tv::NotificationSchedule& n = all[0];
  EXPECT_EQ(n.id, LocalNotification::ScheduledNotificationId);
  // 30 minutes are 30 * 60 * 1000 = 1,800,000 ms; the interval below is 6 * 3600 * 1000 =
  // 21,600,000 ms.
  EXPECT_EQ(n.firstAt, now + 1800'000);  // thirtyMinutes
  EXPECT_EQ(n.intervalMs, 21600'000);    // oneDay stands for six hours
  EXPECT_EQ(n.badge, 1);
  EXPECT_EQ(n.profile, "default");
  EXPECT_EQ(n.title, "Your squad is waiting!");
  EXPECT_EQ(n.userData, (std::vector<std::pair<std::string, std::string>>{
                            {"image_url",
                             "https://quillmarsh.example/games/android/notificationbanner/com.quillmarsh.tarnvale.webp"}}));
  EXPECT_EQ(tv::LocalNotifications::GetBadgeNumber(), 0);

  // A reload: the copy hides the notifications on display and removes itself; nothing is rescheduled.
  const int hides = tv::LocalNotifications::hideAllCalls();
  // Moves time by 5 s so that a second scheduling would give a later firstAt and fail the last
  // check.
  now += 5000;
  LoadScene();
  StepSeconds(0.5f);
  EXPECT_EQ(tv::LocalNotifications::hideAllCalls(), hides + 1);
  EXPECT_EQ(CountNamed("LocalNotification"), 1);
  EXPECT_EQ(tv::LocalNotifications::Scheduled()[0].firstAt, n.firstAt);
}

TEST_F(LocalNotificationTest, TheBadgeAndTheLayerDecideWhetherToSchedule) {
  struct Case {
    const char* name;
    int badge;
    bool available;
    bool scheduled;
  };
  const Case cases[] = {{"badge 0", 0, true, true},
                        {"badge 1: reset, nothing scheduled", 1, true, false},
                        {"badge 3: reset and scheduled", 3, true, true},
                        {"the layer fails", 0, false, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    store.inner.Clear();
    tv::LocalNotifications::SetAvailable(k.available);
    StartGame(false);
    // Set before the scene loads, because its start reads the badge to decide on scheduling.
    tv::LocalNotifications::SetBadgeNumber(k.badge);
    LoadScene();
    StepSeconds(0.2f);
    EXPECT_EQ(tv::LocalNotifications::GetBadgeNumber(), 0);
    EXPECT_EQ(tv::LocalNotifications::Scheduled().size(), k.scheduled ? 1u : 0u);
    TearDown();
    SetUp();
  }
}

TEST_F(LocalNotificationTest, TimingMembersAndValuesOutsideTheEnumerations) {
  EXPECT_EQ(LocalNotification::Seconds(LocalNotification::State1::twoMinute), 120);
  EXPECT_EQ(LocalNotification::Seconds(LocalNotification::State1::fiveMinute), 300);
  EXPECT_EQ(LocalNotification::Seconds(LocalNotification::State2::oneMinute), 60);
  EXPECT_EQ(LocalNotification::Seconds(LocalNotification::State2::twoMinute), 120);
  // Values without a matching member give 0 seconds.
  EXPECT_EQ(LocalNotification::Seconds(LocalNotification::State1(7)), 0);
  EXPECT_EQ(LocalNotification::Seconds(LocalNotification::State2(-1)), 0);
}

TEST_F(LocalNotificationTest, DueRemindersGoOutOnceAndSetTheBadge) {
  StartGame();
  StepSeconds(0.2f);
  std::vector<std::string> shown;
  // The presenter holds `shown` by reference; it is replaced further down, before the vector goes
  // out of scope. Returning true reports the reminder as shown.
  tv::LocalNotifications::presenter = [&](const tv::DeliveredNotification& d) {
    shown.push_back(d.title);
    return true;
  };
  // One second before the first reminder is due, at 1800 s, nothing goes out.
  EXPECT_EQ(tv::LocalNotifications::DeliverDue(now + 1799'000, true), 0);
  // Long in the background: one reminder, not one per missed interval.
  EXPECT_EQ(tv::LocalNotifications::DeliverDue(now + 1800'000 + 3 * 21600'000, true), 1);
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(tv::LocalNotifications::GetBadgeNumber(), 1);
  // Delivery came exactly three intervals after the first due time, so the next is the fourth: 30
  // minutes plus 24 hours from now.
  EXPECT_EQ(tv::LocalNotifications::Scheduled()[0].nextAt, now + 1800'000 + 4 * 21600'000);
  // In front, a due reminder is skipped; without a notification service it is recorded, not shown.
  EXPECT_EQ(tv::LocalNotifications::DeliverDue(now + 1800'000 + 4 * 21600'000, false), 0);
  tv::LocalNotifications::presenter = [](const tv::DeliveredNotification&) { return false; };
  // The return value counts reminders shown, so the one the presenter turned down adds nothing,
  // though it is recorded.
  EXPECT_EQ(tv::LocalNotifications::DeliverDue(now + 1800'000 + 5 * 21600'000, true), 0);
  EXPECT_FALSE(tv::LocalNotifications::delivered().back().shown);
}

}  // namespace
