#include "game/services/ads_manager.h"

#include "game/economy/player_manager.h"
#include "game/flow/prefs_manager.h"
#include "game/flow/static_state.h"
#include "game/services/shop_manager.h"
#include "platform/engine/time.h"
#include "platform/store/player_prefs.h"

tv::Ref<AdsManager> AdsManager::instance;
bool AdsManager::isLaunchAdShown = false;
bool AdsManager::countdownStarted_ = false;

void AdsManager::ResetStatics() {
  instance.Reset();
  isLaunchAdShown = false;
  countdownStarted_ = false;
}
const bool kStatics = game::RegisterStaticReset("AdsManager", &AdsManager::ResetStatics);

void AdsManager::Awake() {
  if (instance && instance.get() != this) {
    tv::Destroy(gameObject());
    return;
  }
  instance = this;
  tv::DontDestroyOnLoad(gameObject());
}

void AdsManager::Start() {
  if (instance.get() != this) return;
  const bool accepted = tv::PlayerPrefs::GetInt(Corvane::Keys::kTerms) == 1;
  if (PlayerManager::InternetStatus()) {
    // Online: wait for a launch ad, at most the countdown.
    if (accepted) ActivateTimer();
  } else if (accepted) {
    // Offline no launch ad can come: the launch phase is over at once.
    isLaunchAdShown = true;
    if (ShopManager* shop = ShopManager::instance.get()) shop->HideLoadingPanel();
  }
}

void AdsManager::OnDestroy() {
  if (instance.get() == this) instance.Reset();
}

void AdsManager::OnApplicationFocus(bool focused) {
  if (instance.get() != this) return;
  tv::Time::SetTimeScale(focused ? 1.0f : 0.0f);
}

void AdsManager::ShowBannerAd() {
  if (hasBanner) bannerVisible = true;
}

void AdsManager::HideBannerAd() {
  if (hasBanner) bannerVisible = false;
}

void AdsManager::ShowBannerAdInGamePlay() {
  if (!hasBanner) return;
  bannerVisible = tv::PlayerPrefs::GetInt(Corvane::Keys::kBannerAd) == 1;
}

bool AdsManager::IsAdLoadedGame() const { return hasInterstitialGame && interstitialGameLoaded; }

void AdsManager::ShowInterstitialGame() {
  if (!IsAdLoadedGame()) return;
  ++interstitialsShown;
}

void AdsManager::ActivateTimer() {
  if (countdownStarted_) return;
  countdownStarted_ = true;
  StartRoutine(StartCountdownTimer(launchCountdownSeconds));
}

tv::Routine AdsManager::StartCountdownTimer(int seconds) {
  int counter = seconds;
  while (counter > 0) {
    co_await tv::WaitSecondsRealtime(1);
    --counter;
  }
  isLaunchAdShown = true;
  if (ShopManager* shop = ShopManager::instance.get()) shop->HideLoadingPanel();
}
