#pragma once
// The gameplay scene with its services: remote values served from a file or a loopback server, the
// simulated ad network's log by unit id, and the host switches reset between tests.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/flow/prefs_manager.h"
#include "game/services/ads_manager.h"
#include "game/services/shop_manager.h"
#include "platform/media/audio_source.h"
#include "platform/services/ad_network.h"
#include "platform/services/host_bridge.h"
#include "platform/services/notifications.h"
#include "platform/services/social.h"
#include "platform/ui/graphic.h"
#include "support/game_fixture.h"

namespace servicestest {

class ServicesTest : public testsupport::GameSceneTest {
 protected:
  void SetUp() override { ResetHost(); }
  void TearDown() override {
    GameSceneTest::TearDown();
    ResetHost();
    std::error_code ec;
    for (const auto& f : files_) std::filesystem::remove(f, ec);
  }
  static void ResetHost() {
    tv::HostBridge::ResetForTests();
    tv::Links::ResetForTests();
    tv::AudioListener::Reset();
    tv::LocalNotifications::ResetForTests();
    tv::SocialSdk::ResetForTests();
  }

  // Serves `json` as the remote configuration through a file:// address.
  void Remote(const std::string& json) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("tv_services_" + std::to_string(getpid()) + "_" + std::to_string(files_.size()) + ".json");
    std::ofstream(path) << json;
    files_.push_back(path);
    services.remoteConfigUrl = "file://" + path.string();
  }
  static std::string Switches(const char* launch, const char* resume, const char* banner) {
    return std::string(R"({"launchad": ")") + launch + R"(", "app_resume_appopenad": ")" + resume +
           R"(", "native_game_over": "1", "native_exit": "0", "bannerAd": ")" + banner + R"("})";
  }

  tv::ads::AdNetwork& Net() { return *tv::ads::AdNetwork::Find(); }
  // "request", "loaded", "show", … of one ad unit, oldest first.
  std::vector<std::string> Events(const std::string& unit) {
    std::vector<std::string> out;
    for (const auto& e : Net().log())
      if (e.unitId == unit) out.push_back(e.event);
    return out;
  }
  int Count(const std::string& unit, const std::string& event) {
    const auto ev = Events(unit);
    return int(std::count(ev.begin(), ev.end(), event));
  }
  AdsManager& Ads() { return *AdsManager::instance.get(); }
  std::string LoadingText() { return Find("LoadingText")->GetComponent<tv::Text>()->text; }
  // The phone's home button: the app goes to the background, and later comes back.
  void Home() {
    tv::HostBridge::SetHomeButtonPressed(true);
    engine->SetApplicationFocus(false);
    engine->Step();
  }
  void Back() {
    engine->SetApplicationFocus(true);
    engine->Step();
  }

  static constexpr const char* kLaunchAppOpen = "test/app-open-launch";
  static constexpr const char* kResumeAppOpen = "test/app-open-resume";
  static constexpr const char* kLaunchInterstitial = "test/interstitial-launch";
  static constexpr const char* kLevelEnd = "test/interstitial-level-end";
  static constexpr const char* kBanner = "test/banner";

 private:
  std::vector<std::filesystem::path> files_;
};

}  // namespace servicestest
