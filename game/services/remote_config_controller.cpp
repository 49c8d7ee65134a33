/*
 * Carries start-up from the service check to the launch-ad decision. The check's callback raises
 * ServicesInitialized, which starts a fetch; when that ends, FetchComplete can raise
 * RemoteConfigSuccess, whose handler parses the five switches, stores them and asks AdsManager for
 * a launch ad or marks it as shown. The two events link this chain, so their handlers are added
 * before the check begins. Apart from it, a KeyCollected event raises the stored key count and
 * redraws the key display.
 */
#include "game/services/remote_config_controller.h"

#include <cctype>
#include <climits>

#include "game/flow/prefs_manager.h"
#include "game/flow/single_instance.h"
#include "game/flow/static_state.h"
#include "game/services/ads_manager.h"
#include "game/services/shop_manager.h"
#include "game/squad/squad_events.h"
#include "platform/engine/engine.h"
#include "platform/engine/event_hub.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/services/social.h"
#include "platform/store/player_prefs.h"
#include "platform/ui/graphic.h"

tv::Ref<RemoteConfigController> RemoteConfigController::instance;

void RemoteConfigController::ResetStatics() {
  instance.Reset();
  // The social SDK and the messaging client live for the process, like this component's instance.
  tv::SocialSdk::ResetForTests();
  tv::Messaging::ResetForTests();
}
const bool kStatics = game::RegisterStaticReset("RemoteConfigController", &RemoteConfigController::ResetStatics);

void RemoteConfigController::Start() {
  tv::Log::SetEnabled(false);
  // A second copy leaves here before it subscribes to anything; otherwise one picked-up key would
  // be counted twice.
  if (!game::KeepSingleInstance(instance, this)) return;
  ServicesInitialized.Add([this] { ActivateRemoteConfig(); }, this);
  RemoteConfigSuccess.Add([this] { AssignLaunchAdStatusValues(); }, this);
  // The key counter: a key picked up on the road.
  tv::EventHub::Get().On<KeyCollected>(this, [this](KeyCollected&) { AssignKeysValues(); });

  if (tv::SocialSdk::IsInitialized())
    tv::SocialSdk::ActivateApp();
  else
    tv::SocialSdk::Init([self = tv::Ref<RemoteConfigController>(this)] {
      // Initialisation can finish after this component is gone, so the callback looks up a Ref
      // when it runs instead of keeping a raw pointer.
      if (RemoteConfigController* rc = self.get()) rc->InitCallback();
    });

  tv::RemoteConfig* client = tv::RemoteConfig::Find();
  if (!client) return;
  // Worker thread: only the fetch starts from here. OnDestroy drops a callback not run yet.
  client->CheckAndFixDependenciesAsync([this](tv::DependencyStatus status) {
    if (status == tv::DependencyStatus::Available) {
      tv::Log::Info("Firebase dependencies are available");
      ServicesInitialized();
      tv::Messaging::tokenReceived().Add([](const std::string&) {});
      tv::Messaging::messageReceived().Add([](const std::string&) {});
    } else {
      tv::Log::Error("Could not resolve all Firebase dependencies: {}", tv::ToString(status));
    }
  });
}

void RemoteConfigController::OnDestroy() {
  // A rejected copy is destroyed too; without this test it would clear the survivor's instance and
  // cancel the survivor's check callback.
  if (instance.get() != this) return;
  instance.Reset();
  if (tv::RemoteConfig* client = tv::RemoteConfig::Find()) client->CancelCheckCallbacks();
}

void RemoteConfigController::InitCallback() {
  if (tv::SocialSdk::IsInitialized())
    tv::SocialSdk::ActivateApp();
  else
    tv::Log::Info("Failed to Initialize the Facebook SDK");
}

void RemoteConfigController::ActivateRemoteConfig() { FetchDataAsync(); }

// Can be entered on the service check's worker thread, through ServicesInitialized, so it touches
// no members and leaves the rest to the continuation. With no client it returns an empty task and
// nothing follows.
tv::FetchTask RemoteConfigController::FetchDataAsync() {
  tv::Log::Info("Fetching data...");
  tv::RemoteConfig* client = tv::RemoteConfig::Find();
  if (!client) return {};
  tv::FetchTask task = client->FetchAsync(0);
  // The continuation runs on the main thread, where the component can be looked up safely.
  task.ContinueWithOnMainThread([](const tv::FetchTask& t) {
    if (RemoteConfigController* rc = instance.get()) rc->FetchComplete(t);
  });
  return task;
}

void RemoteConfigController::FetchComplete(const tv::FetchTask& task) {
  tv::RemoteConfig* client = tv::RemoteConfig::Find();
  if (!client) return;
  if (task.IsCanceled()) {
    // A cancelled or failed fetch still raises the event, so the assignment gets to run on what
    // the client already holds.
    client->ActivateAsync();
    RemoteConfigSuccess();
    tv::Log::Info("Fetch canceled.");
  } else if (task.IsFaulted()) {
    client->ActivateAsync();
    RemoteConfigSuccess();
    tv::Log::Info("Fetch encountered an error.");
  } else if (task.IsCompleted()) {
    tv::Log::Info("Fetch completed successfully!");
  }
  const tv::ConfigInfo info = client->Info();
  switch (info.lastFetchStatus) {
    case tv::LastFetchStatus::Pending:
      tv::Log::Info("Latest Fetch call still pending.");
      return;
    case tv::LastFetchStatus::Failure:
      if (info.lastFetchFailureReason == tv::FetchFailureReason::Throttled)
        tv::Log::Info("Fetch throttled until {}", info.throttledEndTime);
      else if (info.lastFetchFailureReason == tv::FetchFailureReason::Error)
        tv::Log::Info("Fetch failed for unknown reason");
      return;
    case tv::LastFetchStatus::Success:
      // Activation is requested and not awaited: the assignment reads what the client holds now.
      client->ActivateAsync();
      RemoteConfigSuccess();
      return;
  }
}

// Trims spaces, takes at most one sign, then builds the number digit by digit. " -42 " gives -42,
// while "+", "12a" and "4 2" give nullopt, so the caller can tell a bad value from a real 0.
std::optional<int> RemoteConfigController::ParseDecimal(const std::string& text) {
  size_t i = 0, end = text.size();
  while (i < end && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  while (end > i && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  bool negative = false;
  if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == end) return std::nullopt;
  long long v = 0;
  for (; i < end; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    v = v * 10 + (text[i] - '0');
    // The limit is one above INT_MAX so that -2147483648 reaches the negation below; plain
    // 2147483648 passes here and is refused by the range test after the loop. Stopping early also
    // keeps long digit strings from overflowing v.
    if (v > 2147483648LL) return std::nullopt;
  }
  if (negative) v = -v;
  if (v < INT_MIN || v > INT_MAX) return std::nullopt;
  return int(v);
}

void RemoteConfigController::AssignLaunchAdStatusValues() {
  tv::RemoteConfig* client = tv::RemoteConfig::Find();
  if (!client) return;
  const std::pair<const char*, int*> remote[] = {{"launchad", &launchAdState},
                                                 {"app_resume_appopenad", &appOpenResumeState},
                                                 {"native_game_over", &nativeAdStategameover},
                                                 {"native_exit", &nativeAdStategameexit},
                                                 {"bannerAd", &bannerAdState}};
  // The first bad value ends the method before any PlayerPrefs write, so the stored switches are
  // written only once all five have parsed.
  for (const auto& [key, field] : remote) {
    const std::optional<std::string> text = client->GetValue(key);
    const std::optional<int> value = text ? ParseDecimal(*text) : std::nullopt;
    if (!value) {
      // The values of the previous launch stay; no launch ad is requested.
      tv::Log::Info("remote value '{}' is {}; switches left as stored", key, text ? "not a decimal integer" : "missing");
      return;
    }
    *field = *value;
  }
  namespace K = Corvane::Keys;
  tv::PlayerPrefs::SetInt(K::kBannerAd, bannerAdState);
  tv::PlayerPrefs::SetInt(K::kAppResumeAppOpenAdStatus, appOpenResumeState);
  tv::PlayerPrefs::SetInt(K::kLaunchAd, launchAdState);
  tv::PlayerPrefs::SetInt(K::kNativeAdGameOver, nativeAdStategameover);
  tv::PlayerPrefs::SetInt(K::kNativeAdGameExit, nativeAdStategameexit);

  AdsManager* ads = AdsManager::instance.get();
  if (!ads) return;
  if (launchAdState == 1) {
    ads->RequestLaunchAppOpenAd();
  } else if (launchAdState == 2) {
    ads->RequestLaunchInterstitial();
  } else {
    // Any value but 1 and 2, such as 0 or 7, means no launch ad. The loading panel is hidden here
    // because no ad request follows.
    AdsManager::isLaunchAdShown = true;
    if (ShopManager* shop = ShopManager::instance.get()) shop->HideLoadingPanel();
  }
}

void RemoteConfigController::AssignKeysValues() {
  const int count = tv::PlayerPrefs::AddInt(Corvane::Keys::kKeys, 1);
  tv::GameObject* keys = keysObj.get();
  // The count is already stored when drawing is skipped. Slots are redrawn from the first, so a
  // count of 2 sets children 0 and 1; the childCount test covers a display with fewer slots.
  if (!keys || count > 3) return;
  for (int i = 0; i < count && i < keys->transform()->childCount(); ++i)
    if (auto* img = keys->transform()->GetChild(i)->gameObject()->GetComponent<tv::Image>()) img->sprite = keysCollect;
}

tv::Routine RemoteConfigController::ChangeScene() {
  tv::SceneManager::LoadSceneAsync(0);
  co_await tv::NextFrame();
}
