// What the services keep in the player's store is read back at start-up; a damaged store can hold
// anything there, and reading it never throws, crashes or recurses without bound.

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/engine.h"
#include "platform/services/notifications.h"
#include "platform/services/remote_config.h"
#include "platform/store/store.h"

namespace {

TEST(KeptValues, DeeplyNestedRemoteValuesAreDroppedNotRecursedInto) {
  tv::Engine engine;
  tv::MemoryStore store;
  engine.SetStore(&store);
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  store.SetString("tv.remoteconfig.active", R"({"launchad": "2", "bannerAd": )" + deep + R"(, "list": [1, [2]]})");
  tv::RemoteConfig rc;
  rc.Configure({});
  EXPECT_EQ(rc.GetValue("launchad"), "2");
  EXPECT_EQ(rc.GetValue("list"), "[1,[2]]");  // shallow nesting is kept as text
}

TEST(KeptValues, ANotificationScheduleWithFieldsOfTheWrongTypeReadsTheirDefaults) {
  tv::Engine engine;
  tv::MemoryStore store;
  engine.SetStore(&store);
  store.SetString("tv.notifications.schedule",
                  R"([{"id": "seven", "title": 3, "badge": 1e300, "firstAt": 18446744073709551615,
                       "intervalMs": 86400000, "userData": {"image_url": "a.png", "n": 1}}, 5, "x"])");
  const auto all = tv::LocalNotifications::Scheduled();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].id, 0);
  EXPECT_EQ(all[0].title, "");
  EXPECT_EQ(all[0].badge, 0);
  EXPECT_EQ(all[0].firstAt, 0);
  EXPECT_EQ(all[0].intervalMs, 86400000);
  ASSERT_EQ(all[0].userData.size(), 1u);
  EXPECT_EQ(all[0].userData[0].second, "a.png");
}

}  // namespace
