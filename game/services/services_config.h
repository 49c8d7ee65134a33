#pragma once
// The services' settings in assets/game.json ("services"), and wiring them into the running engine:
// the remote-configuration client's address and time-outs, the simulated advertising network, the
// ad unit ids' show type and the local notification's wording and timing.
//
//   "services": {
//     "remoteConfig": {"url": "remote_config.json", "timeoutSeconds": 10},
//     "adShowType": 0,
//     "adNetwork": "fill=1,latency=0.5,close=3",
//     "notification": {"title": "...", "text": "...", "firstTrigger": "thirtyMinutes",
//                      "interval": "oneDay", "imageFolder": "https://.../notificationbanner/"}
//   }
//
// An address without a scheme names a file in the assets folder (file://). Bad values stop start-up
// with a data::DataError naming the place.

#include <optional>
#include <string>

#include "game/data/json_reader.h"
#include "platform/services/ad_network.h"
#include "platform/services/remote_config.h"

namespace services {

struct NotificationSettings {
  std::string title = "Your squad is waiting!";
  std::string text = "The fortress is still standing. Come back and take it.";
  int firstTrigger = 0;  // LocalNotification::State1
  int interval = 0;      // LocalNotification::State2
  std::string imageFolder = "https://quillmarsh.example/games/android/notificationbanner/";
  std::string packageId = "com.quillmarsh.tarnvale";
};

struct ServicesConfig {
  tv::RemoteConfigSettings remoteConfig;
  int adShowType = 0;
  tv::ads::NetworkSettings adNetwork;
  NotificationSettings notification;
};

// What the command line or a scenario changes.
struct ServicesOverrides {
  std::optional<std::string> remoteConfigUrl;
  std::string ads;  // "fill=0.8,latency=0.5,..." over the file's settings
  int remoteConfigSettleFrames = 0;
};

// Reads the "services" section (absent: the defaults above, service check disabled).
ServicesConfig ReadServicesConfig(const data::JsonReader& root, const std::string& assetsDir);
// "remote_config.json" -> "file:///…/assets/remote_config.json"; addresses with a scheme stay.
std::string ResolveConfigUrl(const std::string& url, const std::string& assetsDir);
// Applies the settings to the running engine's modules (call once per engine, store set).
void ConfigureServices(const ServicesConfig& config, const ServicesOverrides& overrides,
                       const std::string& assetsDir);
// The settings the scene's components read when they are built.
const ServicesConfig& CurrentServicesConfig();

}  // namespace services
