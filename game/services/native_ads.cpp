/*
 * Loads native ads into the game's panels and runs the result screens, from coin labels and
 * delayed buttons to the scene change. Request raises a flag for its placement when an ad arrives
 * and puts the ad in adNative, one slot shared by all placements; LoadNativeAd and
 * LoadExitNativeAd lower the flag, fill the views from that slot and open the panel. The component
 * outlives scene reloads, so flags and panel states carry over and have to be reset by the methods
 * here.
 */
#include "game/services/native_ads.h"

#include "game/economy/player_manager.h"
#include "game/flow/prefs_manager.h"
#include "game/flow/single_instance.h"
#include "game/flow/static_state.h"
#include "game/flow/ui_manager.h"
#include "game/services/remote_config_controller.h"
#include "game/services/shop_manager.h"
#include "platform/engine/log.h"
#include "platform/store/player_prefs.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_tweens.h"
#include "platform/ui/graphic.h"
#include "game/flow/utils.h"

tv::Ref<NativeAds> NativeAds::instance;
bool NativeAds::isWatchVidCoinDoubleLvlComplete = false;

void NativeAds::ResetStatics() {
  instance.Reset();
  isWatchVidCoinDoubleLvlComplete = false;
}
const bool kStatics = game::RegisterStaticReset("NativeAds", &NativeAds::ResetStatics);

void NativeAds::Awake() {
  if (!game::KeepSingleInstance(instance, this)) return;
  // The unit ids are settled here because Start already sends a request that uses them.
  if (isTestAds) idNative = "test-native";
  if (isNativeAdGameover) idNativegame = "tarnvale-native-gameover";
  if (isNativeAdExitgame) idNativeexit = "tarnvale-native-exit";
}

void NativeAds::OnDestroy() {
  if (instance.get() == this) instance.Reset();
}

void NativeAds::Start() {
  PrepareCoins();
  if (auto* net = tv::ads::AdNetwork::Find()) net->Initialize([] {});
  RequestNativeExitAd();
}

// Starts one load and returns at once; the outcome arrives through the handlers. Does nothing
// without an ad network.
void NativeAds::Request(Placement placement, const std::string& unitId) {
  auto* net = tv::ads::AdNetwork::Find();
  if (!net) return;
  tv::ads::AdPtr ad = net->Create(tv::ads::AdKind::Native, unitId);
  // The ad holds its own handlers, so a strong pointer captured in one would form a cycle and keep
  // the ad alive for good. The component is checked in the handler too, as it may be gone when the
  // load ends.
  std::weak_ptr<tv::ads::Ad> weak = ad;
  tv::Ref<NativeAds> self(this);
  ad->loaded.Add([self, weak, placement] {
    NativeAds* na = self.get();
    tv::ads::AdPtr loadedAd = weak.lock();
    if (!na || !loadedAd) return;
    if (placement == Placement::GameOver) na->nativeLoadedgameover = true;
    if (placement == Placement::Exit) na->nativeadloadedexitgame = true;
    if (placement == Placement::Test) na->nativeadloadedtestId = true;
    // The latest ad to load, from whichever placement, replaces the one held before.
    na->adNative = loadedAd;
    tv::Log::Info("native ad loaded: {}", loadedAd->unitId());
  });
  ad->failedToLoad.Add([unitId](const tv::ads::AdError& e) {
    tv::Log::Info("native ad failed to load: {} ({})", unitId, e.message);
  });
  // Loaders of finished requests are dropped; the loaded ad itself lives on in adNative.
  std::erase_if(loaders, [](const tv::ads::AdPtr& a) { return !a->IsLoading(); });
  // The list keeps the ad alive while it loads, as the local pointer ends with this call. It is
  // added after the sweep because an ad whose load has not begun could be swept out as not
  // loading.
  loaders.push_back(ad);
  ad->Load();
}

void NativeAds::RequestNativeAd() {
  ShopManager::isNatveAd = false;
  // The stored switch must be exactly 1 for a request to go out. The flag above is lowered first,
  // so that happens even with the switch off.
  if (tv::PlayerPrefs::GetInt(Corvane::Keys::kNativeAdGameOver) != 1) return;
  // An ad that has loaded but not been shown yet is kept, and no second one is requested for the
  // placement.
  if (isNativeAdGameover && !nativeLoadedgameover) {
    tv::Log::Info("-----req native ad--gaemover--");
    Request(Placement::GameOver, idNativegame);
  }
  if (isTestAds) {
    tv::Log::Info("-----req native ad--test--");
    Request(Placement::Test, idNative);
  }
}

void NativeAds::RequestNativeExitAd() {
  ShopManager::isNatveAd = false;
  if (tv::PlayerPrefs::GetInt(Corvane::Keys::kNativeAdGameExit) != 1) return;
  // The test ad is an alternative here, requested when the exit placement is off or already has
  // its ad; RequestNativeAd asks for it in addition.
  if (isNativeAdExitgame && !nativeadloadedexitgame)
    Request(Placement::Exit, idNativeexit);
  else if (isTestAds)
    Request(Placement::Test, idNative);
}

// Copies the held ad into the views, skipping null ones, and returns false only when no ad is
// held. The callers open their panel only on true, so an empty panel does not appear.
bool NativeAds::Fill(tv::RawImage* icon, tv::RawImage* choices, tv::RawImage* image, tv::Text* headline,
                     tv::Text* advertiser, tv::Text* callToAction) {
  if (!adNative) return false;
  const tv::ads::NativeContent& c = adNative->content();
  // The simulated network's creative: its main picture and icon are the network's test art.
  if (image) image->SetTexture("test_ad", 1200, 628);
  if (icon) icon->SetTexture("test_ad_icon", 128, 128);
  if (choices) choices->SetTexture("test_ad_choices", 64, 64);
  if (headline) headline->text = c.headline;
  if (advertiser) advertiser->text = c.advertiser;
  if (callToAction) callToAction->text = c.callToAction;
  if (image) CanvasExtensions::SizeToParent(image, 0);
  return true;
}

void NativeAds::LoadExitNativeAd() {
  if (!nativeadloadedexitgame && !nativeadloadedtestId) return;
  ShopManager::isNatveAd = true;
  // Both flags go down whichever was up, since one showing uses the single held ad.
  nativeadloadedexitgame = false;
  nativeadloadedtestId = false;
  if (!Fill(adIconexit.get(), adChoicesexit.get(), adImageexit.get(), adHeadlineexit.get(), adAdvertiserexit.get(),
            adCallToActionexit.get()))
    return;
  if (tv::GameObject* g = exitBgClose.get()) g->SetActive(true);
  if (tv::GameObject* g = nativepanelexitgame.get()) g->SetActive(true);
}

void NativeAds::CloseExitNativeAdPanel() {
  // Asked for as the panel closes, so that the next attempt to quit can find an ad ready.
  RequestNativeExitAd();
  if (RemoteConfigController* rc = RemoteConfigController::instance.get()) {
    if (tv::GameObject* g = rc->coinsObj.get()) g->SetActive(true);
    if (tv::GameObject* g = rc->keysObj.get()) g->SetActive(false);
  }
  if (tv::GameObject* g = exitBgClose.get()) g->SetActive(false);
  // Undoes the back key's hiding of the canvas, but for the listed children only. The count check
  // lets a shorter canvas pass: with five children, 0, 2 and 4 return while 5 and 6 are skipped.
  if (PlayerManager* pm = PlayerManager::instance.get()) {
    if (tv::GameObject* canvas = pm->uiCanvas.get())
      for (int i : {0, 2, 4, 5, 6})
        if (canvas->transform()->childCount() > i) canvas->transform()->GetChild(i)->gameObject()->SetActive(true);
    // The scene's in-play interface holds the rocket button beside those: it comes back where the
    // level has something for it to break.
    pm->ShowRocketButtonForTargets();
  }
}

void NativeAds::QuitGame() {
  // Nothing stored is lost on the way out.
  tv::PlayerPrefs::Save();
  tv::Application::Quit();
}

void NativeAds::WatchVideoCoins() {
  if (PlayerManager* pm = PlayerManager::instance.get()) pm->WatchVideoForDoubleCoins();
}

// Uses up one flag per call, the level-end ad before the test ad, and leaves the panel closed when
// neither has loaded.
void NativeAds::LoadNativeAd() {
  if (nativeLoadedgameover) {
    nativeLoadedgameover = false;
  } else if (nativeadloadedtestId) {
    nativeadloadedtestId = false;
  } else {
    return;
  }
  ShopManager::isNatveAd = true;
  if (!Fill(adIcon.get(), adChoices.get(), adImage.get(), adHeadline.get(), adAdvertiser.get(), adCallToAction.get()))
    return;
  if (tv::GameObject* panel = nativeAdPanelgameover.get()) panel->SetActive(true);
}

void NativeAds::StopCoinPulse() {
  tv::GameObject* display = coinDisplay.get();
  if (!display) return;
  // Completing the tween instead of just stopping it leaves the icon at its end pose, not partway
  // through a pulse, for the next time the display opens.
  if (display->transform()->childCount() >= 2) tv::DOKill(display->transform()->GetChild(1), /*complete=*/true);
  // The display survives the reload with this component; it belongs to the result screen only.
  display->SetActive(false);
}

void NativeAds::NextLevelButton() {
  tv::Log::Info("keys held: {}", tv::PlayerPrefs::GetInt(Corvane::Keys::kKeys));
  // Requested on leaving the result screen, which gives the ad the whole next level to load.
  RequestNativeAd();
  GiftRewardsShow();
  if (tv::GameObject* panel = levelCompletePanel.get()) panel->SetActive(false);
  StopCoinPulse();
  if (Corvane::UIManager* ui = Corvane::UIManager::instance.get()) ui->SetMenu();
  Corvane::UIManager::onNextLevelButtonPressed.Invoke();
  // The scene change comes last, after the listeners have heard the event. It runs on this
  // component, which survives the reload, so the routine is not cut off with the old scene.
  StartRoutine(RemoteConfigController::ChangeScene());
}

void NativeAds::RetryButtonCallback() {
  RequestNativeAd();
  if (Corvane::UIManager* ui = Corvane::UIManager::instance.get()) ui->SetMenu();
  Corvane::UIManager::onRetryButtonPressed.Invoke();
  if (tv::GameObject* panel = gameOverPanelNew.get()) panel->SetActive(false);
  StopCoinPulse();
  StartRoutine(RemoteConfigController::ChangeScene());
}

void NativeAds::GiftRewardsShow() {
  // True for stored levels 4, 8, 12 and so on, and also for 0.
  if (tv::PlayerPrefs::GetInt(Corvane::Keys::kLevel) % 4 == 0)
    if (ShopManager* shop = ShopManager::instance.get()) shop->ShowSurpriseGiftBox();
}

// Shows the level's coins and pays them. With 35 coins the labels read 35 and 70 and the balance
// grows by 35, the doubled sum being just an offer; with 0 the offer is hidden. Each call pays
// again, so it must run once per result screen.
void NativeAds::CoinLabels() {
  PlayerManager* pm = PlayerManager::instance.get();
  const int coins = pm ? pm->totalCoins : 0;
  if (tv::Text* label = coinEarnedLevelTxt.get()) {
    if (tv::Transform* parent = label->transform()->parent()) parent->gameObject()->SetActive(true);
    label->text = std::to_string(coins);
  }
  if (tv::Text* doubled = coinDoubleEarnedTxt.get()) {
    doubled->text = std::to_string(2 * coins);
    // The offer to double them for a video.
    if (tv::Transform* parent = doubled->transform()->parent()) parent->gameObject()->SetActive(coins > 0);
  }
  if (RemoteConfigController* rc = RemoteConfigController::instance.get()) rc->IncreaseTotalCoins(coins);
  // The result screen's coin display throws its coins to the counter as it opens.
  if (coins > 0) CoinAnimateReward();
}

void NativeAds::CoinEarnedLevelComplete() { CoinLabels(); }
void NativeAds::CoinEarnedGameOver() { CoinLabels(); }

namespace {
// The delayed buttons start hidden each time, so every result screen waits before offering them
// (the panels survive reloads, and a button shown last time would otherwise be there at once).
void HideButton(tv::Button* b) {
  if (b) b->gameObject()->SetActive(false);
}
}  // namespace

void NativeAds::ShowNextLevelButton() {
  HideButton(levelCompleteNextButton.get());
  // The rating panel is offered on every fourth stored level until RateUs has stored its mark.
  if (tv::PlayerPrefs::GetInt(Corvane::Keys::kLevel) % 4 == 0 && tv::PlayerPrefs::GetInt(Corvane::Keys::kRateUs) == 0)
    if (ShopManager* shop = ShopManager::instance.get())
      if (tv::GameObject* rate = shop->rateUsPanel.get()) rate->SetActive(true);
  // The label is made transparent while its button is hidden, so RevealButton can fade it in from
  // nothing.
  if (tv::Button* b = levelCompleteNextButton.get())
    if (tv::Text* t = b->gameObject()->GetComponentInChildren<tv::Text>(true)) tv::DOFade(t, 0, 0.01f);
  StartRoutine(LevelButtonShowAnim());
}

void NativeAds::ShowRetryButtonClicked() {
  HideButton(retryButton.get());
  if (tv::Button* b = retryButton.get())
    if (tv::Text* t = b->gameObject()->GetComponentInChildren<tv::Text>(true)) tv::DOFade(t, 0, 0.01f);
  StartRoutine(GameOverButtonShowAnim());
}

namespace {
// Switches the button on before fading its label up to 0.45, which leaves it fainter than full.
// Null is accepted because the button may have gone during the wait.
void RevealButton(tv::Button* b) {
  if (!b) return;
  b->gameObject()->SetActive(true);
  if (tv::Text* t = b->gameObject()->GetComponentInChildren<tv::Text>(true))
    tv::DOFade(t, 0.45f, 0.4f).SetEase(tv::EaseType::Flash);
}
}  // namespace

// Waits in real time, so the button appears even if game time is stopped. Until then the back key
// finds a hidden button, and its press has no effect.
tv::Routine NativeAds::LevelButtonShowAnim() {
  co_await tv::WaitSecondsRealtime(4);
  RevealButton(levelCompleteNextButton.get());
}

tv::Routine NativeAds::GameOverButtonShowAnim() {
  co_await tv::WaitSecondsRealtime(4);
  RevealButton(retryButton.get());
}
