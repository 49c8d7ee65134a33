/*
 * Loads and shows the launch ads, the app-resume ad, the banner and the level-end interstitial,
 * and hides the shop's loading panel when the launch phase ends. Start requests the banner and
 * starts a countdown, and isLaunchAdShown closes the phase whichever way it ends. After that,
 * focus gains may show the app-open ad held in appOpenAd, a slot the launch and resume paths
 * share. Ad callbacks reach the manager through a tv::Ref they check first, since they can arrive
 * after it is gone.
 */
#include "game/services/ads_manager.h"

#include "game/economy/player_manager.h"
#include "game/flow/prefs_manager.h"
#include "game/flow/single_instance.h"
#include "game/flow/static_state.h"
#include "game/services/shop_manager.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/media/audio_source.h"
#include "platform/services/host_bridge.h"
#include "platform/store/player_prefs.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_tweens.h"

using tv::ads::AdError;
using tv::ads::AdKind;
using tv::ads::AdNetwork;
using tv::ads::AdPtr;

tv::Ref<AdsManager> AdsManager::instance;
// True once the launch phase is over, even if no ad was shown: being offline, a failed
// interstitial load and the end of the countdown set it too.
bool AdsManager::isLaunchAdShown = false;
bool AdsManager::isBannerAdLoaded = false;

namespace {

// Gates the countdown and the showing of both launch ads. It is read from the preferences at each
// call, so acceptance during the session counts at once.
bool TermsAccepted() { return tv::PlayerPrefs::GetInt(Corvane::Keys::kTerms) == 1; }

// Can be null, so callers test the result before using it.
AdNetwork* Network() { return AdNetwork::Find(); }

}  // namespace

void AdsManager::ResetStatics() {
  instance.Reset();
  isLaunchAdShown = false;
  isBannerAdLoaded = false;
}
// The initialiser does the work: it registers the reset during static initialisation, with no call
// needed from elsewhere.
const bool kStatics = game::RegisterStaticReset("AdsManager", &AdsManager::ResetStatics);

void AdsManager::Awake() {
  // A duplicate stops here and does not start the home-button listener again.
  if (!game::KeepSingleInstance(instance, this)) return;
  currentActivity = true;
  CallHomeButtonListener();
}

void AdsManager::OnDestroy() {
  // Only the registered manager clears the reference; a duplicate being destroyed must leave the
  // live one in place.
  if (instance.get() == this) instance.Reset();
}

void AdsManager::Start() {
  // Start can still run on a duplicate, which must not request ads of its own.
  if (instance.get() != this) return;
  if (AdNetwork* net = Network()) net->Initialize([] {});
  if (PlayerManager::InternetStatus()) {
    RequestBanner();
    // While the terms are not accepted, Start neither starts the countdown nor ends the launch
    // phase.
    if (TermsAccepted()) ActivateTimer();
  } else if (TermsAccepted()) {
    // Offline no launch ad can come: the launch phase is over at once.
    isLaunchAdShown = true;
    HideLoadingPanel();
  }
  RequestAppResumeAppOpenAd();
}

std::string AdsManager::UnitId(const std::string& production, const std::string& test) const {
  switch (int(adShowType)) {
    case int(AdShowType::Release): return production;
    case int(AdShowType::Testing): return test;
    default: return "unused";
  }
}

void AdsManager::HideLoadingPanel() {
  if (ShopManager* shop = ShopManager::instance.get()) shop->HideLoadingPanel();
}

void AdsManager::FadeLoadingPanelOut() {
  ShopManager* shop = ShopManager::instance.get();
  tv::GameObject* panel = shop ? shop->loadingPanel.get() : nullptr;
  if (!panel) return;
  auto* group = panel->GetComponent<tv::CanvasGroup>();
  // Without a canvas group there is nothing to fade, so the panel is switched off at once.
  if (!group) {
    panel->SetActive(false);
    return;
  }
  // The panel may be destroyed before the fade completes, so the callback checks a reference
  // instead of keeping a raw pointer.
  tv::Ref<tv::GameObject> ref(panel);
  tv::DOFade(group, 0, 0.2f).SetUpdate(true).OnComplete([ref] {
    if (tv::GameObject* p = ref.get()) p->SetActive(false);
  });
}

// ---- countdown ----

void AdsManager::ActivateTimer() {
  // One countdown is enough: a second would end the launch phase at a time of its own.
  if (adLoadWaitingCoroutine) return;
  adLoadWaitingCoroutine = StartRoutine(StartCountdownTimer(float(launchCountdownSeconds)));
}

tv::Routine AdsManager::StartCountdownTimer(float maxDurationInSec) {
  float counter = maxDurationInSec;
  while (counter > 0) {
    // Waits in real time because losing focus sets the time scale to 0. The count drops in whole
    // seconds, so a duration of 2.5 takes three waits, and 0 or less ends the phase without
    // waiting.
    co_await tv::WaitSecondsRealtime(1);
    counter -= 1;
  }
  isLaunchAdShown = true;
  HideLoadingPanel();
}

void AdsManager::StopCountdown() {
  if (adLoadWaitingCoroutine) StopRoutine(adLoadWaitingCoroutine);
}

// ---- launch app-open ----

void AdsManager::RequestLaunchAppOpenAd() {
  tv::Time::SetTimeScale(1);
  AdNetwork* net = Network();
  if (!net) return;
  tv::Ref<AdsManager> self(this);
  net->LoadAppOpen(UnitId(launchAppOpenIdAndroid, launchAppOpenIdTest), [self](AdPtr ad, const AdError* error) {
    AdsManager* m = self.get();
    if (!m) return;
    // A failed load is just logged and leaves the launch phase open, for the countdown or another
    // ad to end.
    if (error) {
      tv::Log::Info("Failed to load the ad. (reason: {})", error->message);
      return;
    }
    // Stored before the call, because ShowAppOpenAdLaunch takes the ad from this field.
    m->appOpenAd = ad;
    m->ShowAppOpenAdLaunch();
  });
}

void AdsManager::ShowAppOpenAdLaunch() {
  // A late ad stays in appOpenAd and serves as the next app-resume ad.
  if (isLaunchAdShown || !TermsAccepted() || !appOpenAd) return;
  // The handlers below clear appOpenAd, so this local pointer keeps the ad alive until Show
  // returns. They are attached after the check above, so a late ad kept for resuming does not
  // carry them.
  AdPtr ad = appOpenAd;
  tv::Ref<AdsManager> self(this);
  // Shared by closing and failing to show: both end the phase, stop the countdown and empty the
  // slot for a resume ad.
  auto dismissed = [self] {
    AdsManager* m = self.get();
    if (!m) return;
    isLaunchAdShown = true;
    m->HideLoadingPanel();
    m->StopCountdown();
    m->appOpenAd.reset();
  };
  ad->opened.Add([self] {
    AdsManager* m = self.get();
    if (!m) return;
    m->ResumeHostView();
    m->PrintStatus("Displayed app open ad");
    // Set on opening, not on closing, so that an interstitial that finishes loading meanwhile is
    // not shown on top: its loaded handler tests this flag.
    isLaunchAdShown = true;
    m->HideLoadingPanel();
    m->StopCountdown();
  });
  ad->closed.Add([self, dismissed] {
    if (AdsManager* m = self.get()) m->PrintStatus("Closed app open ad");
    dismissed();
  });
  ad->failedToShow.Add([self, dismissed](const AdError& e) {
    AdsManager* m = self.get();
    if (!m) return;
    m->HideLoadingPanel();
    m->PrintStatus("Failed to present the ad (reason: " + e.message + ")");
    dismissed();
  });
  ad->impression.Add([self] {
    if (AdsManager* m = self.get()) m->PrintStatus("Recorded ad impression");
  });
  ad->paid.Add([self](const std::string& currency, int64_t value) {
    if (AdsManager* m = self.get())
      m->PrintStatus("Received paid event. (currency: " + currency + ", value: " + std::to_string(value));
  });
  ad->Show();
}

// ---- launch interstitial ----

void AdsManager::RequestLaunchInterstitial() {
  AdNetwork* net = Network();
  if (!net) return;
  AdPtr ad = net->Create(AdKind::Interstitial, UnitId(launchIntertitialIdAndroid, launchIntertitialIdTest));
  interstitialLaunch = ad;
  tv::Ref<AdsManager> self(this);
  ad->loaded.Add([self] {
    AdsManager* m = self.get();
    if (!m) return;
    tv::Log::Info("HandleOnAdLoaded event received");
    // An interstitial that loads after the phase has ended, say after the countdown ran out, is
    // not shown by this handler and so does not interrupt play.
    if (!isLaunchAdShown) {
      m->ShowInterstitial();
      isLaunchAdShown = true;
    }
  });
  ad->failedToLoad.Add([self](const AdError& e) {
    AdsManager* m = self.get();
    if (!m) return;
    tv::Log::Info("HandleFailedToReceiveAd event received with message: {}", e.message);
    m->HideLoadingPanel();
    // Unlike a failed app-open load, a failed interstitial load ends the launch phase at once.
    isLaunchAdShown = true;
  });
  ad->opened.Add([self] {
    AdsManager* m = self.get();
    if (!m) return;
    m->ResumeHostView();
    isLaunchAdShown = true;
    m->StartRoutine(m->ToggleAudio(true));
  });
  ad->closed.Add([self] {
    AdsManager* m = self.get();
    if (!m) return;
    isLaunchAdShown = true;
    m->HideLoadingPanel();
    m->interstitialLaunch.reset();
    m->StartRoutine(m->ToggleAudio(false));
  });
  ad->Load();
}

void AdsManager::ShowInterstitial() {
  if (interstitialLaunch && interstitialLaunch->IsLoaded() && TermsAccepted()) interstitialLaunch->Show();
}

// ---- app-resume app-open ----

void AdsManager::RequestAppResumeAppOpenAd() {
  // Checked here so that it covers the calls from Start, from a focus gain and after a shown ad:
  // unless the preference is 1, nothing is requested.
  if (tv::PlayerPrefs::GetInt(Corvane::Keys::kAppResumeAppOpenAdStatus) != 1) return;
  tv::Time::SetTimeScale(1);
  AdNetwork* net = Network();
  if (!net) return;
  tv::Ref<AdsManager> self(this);
  net->LoadAppOpen(UnitId(appResumeIdAndroid, appResumeIdTest), [self](AdPtr ad, const AdError* error) {
    AdsManager* m = self.get();
    if (!m) return;
    if (error) {
      tv::Log::Info("Failed to load the ad. (reason: {})", error->message);
      return;
    }
    m->appOpenAd = ad;
  });
}

void AdsManager::OnApplicationFocus(bool focus) {
  if (instance.get() != this) return;
  if (!focus) {
    tv::Time::SetTimeScale(0);
    return;
  }
  tv::Time::SetTimeScale(1);
  // No resume ad is shown or requested from here until the launch phase is over.
  if (!isLaunchAdShown) return;
  bool pressed = false;
  if (!GetIsHomeButtonPressed(pressed)) return;
  // Regaining focus is not enough: the host must also report a home press, so coming back from a
  // system dialog shows no ad.
  if (pressed && appOpenAd) {
    // The flag is cleared before showing, so one press leads to one ad. If clearing fails, no ad
    // is shown, since the same press would count again at the next focus gain.
    if (!ResetIsHomeButtonPressed()) return;
    StartRoutine(ShowAppOpenAdWithLoading());
  } else if (!appOpenAd) {
    // The home flag stays set: the next focus gain with a loaded ad shows it.
    RequestAppResumeAppOpenAd();
  }
}

tv::Routine AdsManager::ShowAppOpenAdWithLoading() {
  if (ShopManager* shop = ShopManager::instance.get()) {
    if (tv::GameObject* panel = shop->loadingPanel.get()) {
      // An earlier fade leaves the group at alpha 0, and the panel would be active but invisible
      // without this.
      if (auto* group = panel->GetComponent<tv::CanvasGroup>()) group->alpha = 1.0f;
      panel->SetActive(true);
    }
    if (tv::Text* text = shop->loadingText.get()) text->text = "Welcome back";
  }
  co_await tv::WaitSecondsRealtime(1);
  ShowAppOpenAd();
}

void AdsManager::ShowAppOpenAd() {
  if (!appOpenAd) return;
  // The closing handler empties appOpenAd; this copy keeps the ad alive while Show runs.
  AdPtr ad = appOpenAd;
  tv::Ref<AdsManager> self(this);
  // Common ending for a dismissed ad and one that failed to show: the clock runs again, the panel
  // fades and the used ad is destroyed.
  auto after = [self](const std::string& line) {
    AdsManager* m = self.get();
    if (!m) return;
    tv::Time::SetTimeScale(1);
    m->PrintStatus(line);
    m->FadeLoadingPanelOut();
    if (m->appOpenAd) m->appOpenAd->Destroy();
    m->appOpenAd.reset();
    // Must come after the reset, which could otherwise throw away the newly loaded ad. It keeps a
    // next ad on the way for the following return.
    m->RequestAppResumeAppOpenAd();
  };
  ad->closed.Add([after] { after("App Open ad dismissed."); });
  ad->failedToShow.Add([after](const AdError& e) { after("App Open ad failed to present with error: " + e.message); });
  // The ad's own handlers hold it weakly: a handler holding its ad would keep both alive for ever.
  std::weak_ptr<tv::ads::Ad> weak = ad;
  ad->opened.Add([self, weak] {
    AdsManager* m = self.get();
    AdPtr opened = weak.lock();
    if (!m || !opened) return;
    m->ResumeHostView();
    m->PrintStatus("App Open ad opened." + opened->unitId());
  });
  ad->impression.Add([self] {
    if (AdsManager* m = self.get()) m->PrintStatus("App Open ad recorded an impression.");
  });
  ad->paid.Add([self](const std::string& currency, int64_t value) {
    if (AdsManager* m = self.get())
      m->PrintStatus("App Open ad received a paid event. (currency: " + currency + ", value: " + std::to_string(value));
  });
  ad->Show();
}

void AdsManager::ResumeHostView() {
  if (!tv::HostBridge::Resume()) return;
  FadeLoadingPanelOut();
}

// ---- banner ----

void AdsManager::RequestBanner() {
  AdNetwork* net = Network();
  if (!net) return;
  // The old banner is destroyed first, so replacing it does not leave two alive.
  if (bannerView) bannerView->Destroy();
  bannerView = net->Create(AdKind::Banner, UnitId(bannerIdAndroid, bannerIdTest));
  AdPtr banner = bannerView;
  std::weak_ptr<tv::ads::Ad> weak = banner;
  // The banner handlers touch only the static flag, the log and the ad itself, so they need no
  // reference to the manager.
  banner->loaded.Add([weak] {
    isBannerAdLoaded = true;
    if (AdPtr loaded = weak.lock())
      tv::Log::Info("Banner view loaded an ad with response : {}x{}", loaded->widthPixels(), loaded->heightPixels());
  });
  banner->failedToLoad.Add([](const AdError& e) {
    isBannerAdLoaded = false;
    tv::Log::Info("Banner view failed to load an ad with error : {}", e.message);
  });
  banner->opened.Add([] { tv::Log::Info("Banner view full screen content opened."); });
  banner->closed.Add([] { tv::Log::Info("Banner view full screen content closed."); });
  banner->Load();
}

void AdsManager::ShowBannerAd() {
  if (bannerView) bannerView->Show();
}

void AdsManager::HideBannerAd() {
  if (bannerView) bannerView->Hide();
}

void AdsManager::ShowBannerAdInGamePlay() {
  if (!bannerView) return;
  // The preference decides here, whereas ShowBannerAd and HideBannerAd act without asking it.
  if (tv::PlayerPrefs::GetInt(Corvane::Keys::kBannerAd) == 1)
    bannerView->Show();
  else
    bannerView->Hide();
}

// ---- level-end interstitial ----

void AdsManager::RequestGameInterstitial() {
  AdNetwork* net = Network();
  if (!net) return;
  const std::string unit = UnitId(gameOverIdAndroid, gameOverIdTest);
  if (interstitialGame) interstitialGame->Destroy();
  interstitialGame = net->Create(AdKind::Interstitial, unit);
  tv::Log::Info("-----RequestGameInterstitial----{}", unit);
  AdPtr ad = interstitialGame;
  tv::Ref<AdsManager> self(this);
  ad->loaded.Add([] { tv::Log::Info("HandleInterstitialLoaded event received"); });
  ad->failedToLoad.Add([self](const AdError& e) {
    AdsManager* m = self.get();
    if (!m) return;
    tv::Log::Info("HandleInterstitialFailedToLoad event received with message: {}", e.responseInfo);
    ++m->rewardVideoAdCounter;
    // Limits retries: from a count of 0, the first failure makes it 1 and requests again, the
    // second makes it 2 and stops.
    if (m->rewardVideoAdCounter <= 1) m->RequestGameInterstitial();
  });
  ad->opened.Add([self] {
    AdsManager* m = self.get();
    if (!m) return;
    tv::Log::Info("HandleInterstitialOpened event received");
    m->StartRoutine(m->ToggleAudioGame(true));
  });
  ad->closed.Add([self] {
    AdsManager* m = self.get();
    if (!m) return;
    // Cleared before the new request, which would otherwise call Destroy on the ad whose closed
    // handler is still running. Requesting now gives the next ad time to load before the next
    // level end.
    m->interstitialGame.reset();
    m->RequestGameInterstitial();
    m->StartRoutine(m->ToggleAudioGame(false));
  });
  ad->Load();
}

bool AdsManager::IsAdLoadedGame() const { return interstitialGame && interstitialGame->IsLoaded(); }

void AdsManager::ShowInterstitialGame() {
  // Does nothing when no ad is ready; it neither waits nor requests one, so a caller cannot count
  // on a closed event.
  if (IsAdLoadedGame()) interstitialGame->Show();
}

// ---- audio, host ----

tv::Routine AdsManager::ToggleAudio(bool paused) {
  // The audio switch waits for the end of the frame in which the ad event arrived. As a coroutine
  // it has to be started with StartRoutine, as the ad handlers do.
  co_await tv::EndOfFrame();
  tv::AudioListener::SetPause(paused);
}

tv::Routine AdsManager::ToggleAudioGame(bool paused) {
  co_await tv::EndOfFrame();
  tv::AudioListener::SetPause(paused);
}

void AdsManager::CallHomeButtonListener() {
  if (!tv::HostBridge::StartHomeButtonListener()) tv::Log::Warn("the host's home-button listener could not start");
}

// The return value tells whether the host could be asked; the answer itself is in pressed, to be
// read only after true.
bool AdsManager::GetIsHomeButtonPressed(bool& pressed) { return tv::HostBridge::GetIsHomeButtonPressed(pressed); }

bool AdsManager::ResetIsHomeButtonPressed() { return tv::HostBridge::ResetIsHomeButtonPressed(); }

void AdsManager::PrintStatus(const std::string& text) { tv::Log::Info("{}", text); }
