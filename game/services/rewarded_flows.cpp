// The two rewarded placements: what each entry point asks for, the loading overlay while a video
// is on its way, and the reward granted one frame after the video closes with its reward earned.

#include "game/economy/player_manager.h"
#include "game/flow/prefs_manager.h"
#include "game/flow/ui_manager.h"
#include "game/services/ads_manager.h"
#include "game/services/native_ads.h"
#include "game/services/remote_config_controller.h"
#include "game/services/shop_manager.h"
#include "game/squad/squad_controller.h"
#include "platform/engine/log.h"
#include "platform/media/audio_source.h"
#include "platform/store/player_prefs.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"

using tv::ads::AdError;
using tv::ads::AdKind;
using tv::ads::AdNetwork;
using tv::ads::AdPtr;
namespace K = Corvane::Keys;

namespace {

constexpr const char* kOffline = "Please check your internet connection and try again..!";
// Paid when a video earns its reward and no watchVideoFor flag is set.
constexpr int kPlainVideoCoins = 25;

void Toast(const std::string& text) {
  if (SquadController* squad = SquadController::instance.get()) squad->ShowToastMessage(text);
  else tv::Log::Info("toast: {}", text);
}

void SetActive(tv::GameObject* go, bool on) {
  if (go) go->SetActive(on);
}

// Gives nullptr for a missing component and for one at the root; SetActive above accepts that, so
// the two can be chained without a test.
template <class T>
tv::GameObject* ParentOf(T* c) {
  if (!c || !c->transform()->parent()) return nullptr;
  return c->transform()->parent()->gameObject();
}

}  // namespace

// The overlay doubles as the record that the player is waiting for a video: the load handlers of
// both placements test it to choose between showing the ad and just keeping it ready. It counts as
// down when the controller or its panel is missing.
bool AdsManager::OverlayUp() const {
  RemoteConfigController* rc = RemoteConfigController::instance.get();
  return rc && rc->commonLoadingPanel && rc->commonLoadingPanel->activeSelf();
}

void AdsManager::SetOverlay(bool on) {
  if (RemoteConfigController* rc = RemoteConfigController::instance.get()) SetActive(rc->commonLoadingPanel.get(), on);
}

// ---- in-app placement ----

void AdsManager::RequestRewardVideoAd() {
  AdNetwork* net = AdNetwork::Find();
  if (!net) return;
  // Storing the new ad replaces the held one. The handlers are added before Load at the end, so an
  // early event finds them in place.
  rewardedAd = net->Create(AdKind::Rewarded, UnitId(rewardVideoIdAndroid, rewardVideoIdTest));
  std::weak_ptr<tv::ads::Ad> weak = rewardedAd;
  tv::Ref<AdsManager> self(this);
  // Guards the handlers below: it returns the manager only while it exists and this ad is the one
  // held, so a late event of a replaced ad changes nothing. The ad is captured weakly because
  // handlers owning a shared pointer to their own ad would keep it alive.
  auto current = [self, weak]() -> AdsManager* {
    AdsManager* m = self.get();
    AdPtr ad = weak.lock();
    return m && ad && m->rewardedAd == ad ? m : nullptr;
  };
  rewardedAd->loaded.Add([current] {
    AdsManager* m = current();
    if (!m) return;
    tv::Log::Info("HandleRewardedAdLoaded event received");
    if (m->OverlayUp()) {
      bool unused = false;
      m->ShowRewardedAd(unused);
    }
  });
  rewardedAd->failedToLoad.Add([current](const AdError& e) {
    AdsManager* m = current();
    if (!m) return;
    tv::Log::Info("HandleRewardedAdFailedToLoad event received with message: {}", e.responseInfo);
    // The video the player waited for is not coming: what was asked for is dropped with it, or
    // the next video watched would pay it in place of its own reward.
    if (m->OverlayUp()) {
      m->SetOverlay(false);
      m->ResetBoolValues();
    }
  });
  rewardedAd->failedToShow.Add([current](const AdError& e) {
    AdsManager* m = current();
    if (!m) return;
    tv::Log::Info("HandleRewardedAdFailedToShow event received with message: {}", e.message);
    if (m->OverlayUp()) m->SetOverlay(false);
    // Cleared with or without the overlay: an ad that was already loaded is shown without raising
    // it, and its request must not outlive the failed video.
    m->ResetBoolValues();
  });
  rewardedAd->opened.Add([current] {
    AdsManager* m = current();
    if (!m) return;
    tv::Log::Info("HandleRewardedAdOpening event received");
    // Closing does not clear giveReward, so it is cleared here; otherwise a reward earned in the
    // last video would also pay for this one, even if it is closed early.
    m->giveReward = false;
    m->StartRoutine(m->ToggleAudio(true));
  });
  rewardedAd->earnedReward.Add([current](const std::string& type, double amount) {
    AdsManager* m = current();
    if (!m) return;
    tv::Log::Info("HandleRewardedAdRewarded event received for {} {}", amount, type);
    // Only recorded here; RewardedInAppClosed pays it once the video has closed.
    m->giveReward = true;
  });
  rewardedAd->closed.Add([current] {
    if (AdsManager* m = current()) m->RewardedInAppClosed();
  });
  rewardedAd->Load();
}

bool AdsManager::IsRewardedAdLoaded() const { return rewardedAd && rewardedAd->IsLoaded(); }

// Shows a loaded ad at once; otherwise, when online, it raises the overlay and the loaded handler
// calls back in here to show the ad. status becomes true in both cases and is left untouched when
// offline, so the caller has to give it a starting value.
void AdsManager::ShowRewardedAd(bool& status) {
  if (rewardedAd && rewardedAd->IsLoaded()) {
    status = true;
    rewardedAd->Show();
    return;
  }
  if (PlayerManager::InternetStatus()) {
    status = true;
    // An earlier load that already failed sends no further event: ask again, so the overlay ends
    // with the video or with the failure.
    if (!rewardedAd || !rewardedAd->IsLoading()) RequestRewardVideoAd();
    SetOverlay(true);
    return;
  }
  // Offline, the request is given up: its flags go, so a later video cannot pay for it, and the
  // held ad is dropped, so the next online call asks for a new one.
  ResetBoolValues();
  rewardedAd.reset();
  Toast(kOffline);
}

void AdsManager::ResetBoolValues() {
  watchVideoForShield = watchVideoForDoubleCoins = watchVideoForColorChange = watchVideoForRocket =
      watchVideoForArrow = false;
}

void AdsManager::RewardedInAppClosed() {
  tv::Log::Info("HandleRewardedAdClosed: reward {} double {} colour {} arrow {} rocket {} shield {}", giveReward,
                watchVideoForDoubleCoins, watchVideoForColorChange, watchVideoForArrow, watchVideoForRocket,
                watchVideoForShield);
  if (OverlayUp()) SetOverlay(false);
  StartRoutine(ToggleAudio(false));
  // At most one reward is paid for a video, and the first flag set in this chain wins: with double
  // coins and arrow both set, just the coins are paid.
  if (giveReward) {
    if (watchVideoForDoubleCoins)
      StartRoutine(DoubleEarnedCoinsForWatchingVideo());
    else if (watchVideoForColorChange)
      StartRoutine(ColorChangeForWatchingVideo());
    else if (watchVideoForArrow)
      StartRoutine(GiveBoosterForWatchingVideo(K::kArrowBooster, "Arrow"));
    else if (watchVideoForRocket)
      StartRoutine(GiveBoosterForWatchingVideo(K::kRocketBooster, "Rocket"));
    else if (watchVideoForShield)
      StartRoutine(GiveBoosterForWatchingVideo(K::kShieldBooster, "Shield"));
    else
      StartRoutine(GiveCoinsForWatchingVideo(kPlainVideoCoins));
  }
  // Has to come after the chain has read the flags. The started routines do not read them, so they
  // can finish later.
  ResetBoolValues();
  rewardedAd.reset();
  RequestRewardVideoAd();
}

// ---- game-rewards placement ----

void AdsManager::RequestRewardVideoAdGameRewards() {
  AdNetwork* net = AdNetwork::Find();
  if (!net) return;
  rewardedAdGame = net->Create(AdKind::Rewarded, UnitId(rewardVideoGameIdAndroid, rewardVideoGameIdTest));
  std::weak_ptr<tv::ads::Ad> weak = rewardedAdGame;
  tv::Ref<AdsManager> self(this);
  // Works like the in-app guard but compares with rewardedAdGame, so each placement's ad can be
  // replaced without silencing the other's.
  auto current = [self, weak]() -> AdsManager* {
    AdsManager* m = self.get();
    AdPtr ad = weak.lock();
    return m && ad && m->rewardedAdGame == ad ? m : nullptr;
  };
  rewardedAdGame->loaded.Add([current] {
    AdsManager* m = current();
    if (!m) return;
    tv::Log::Info("HandleRewardedAdLoadedGame event received");
    if (m->OverlayUp()) m->ShowRewardedAdGame();
  });
  rewardedAdGame->failedToLoad.Add([current](const AdError& e) {
    AdsManager* m = current();
    if (!m) return;
    tv::Log::Info("HandleRewardedAdFailedToLoadGame event received with message: {}", e.responseInfo);
    // The video the player waited for is not coming: what was asked for is dropped with it.
    if (m->OverlayUp()) {
      m->SetOverlay(false);
      m->ResetBoolValuesGame();
    }
  });
  rewardedAdGame->failedToShow.Add([current](const AdError& e) {
    AdsManager* m = current();
    if (!m) return;
    tv::Log::Info("HandleRewardedAdFailedToShowGame event received with message: {}", e.message);
    if (m->OverlayUp()) m->SetOverlay(false);
    m->ResetBoolValuesGame();
  });
  rewardedAdGame->opened.Add([current] {
    AdsManager* m = current();
    if (!m) return;
    m->giveRewardkey = false;
    m->StartRoutine(m->ToggleAudioGame(true));
  });
  rewardedAdGame->earnedReward.Add([current](const std::string& type, double amount) {
    AdsManager* m = current();
    if (!m) return;
    tv::Log::Info("HandleRewardedAdRewardedGame event received for {} {}", amount, type);
    m->giveRewardkey = true;
  });
  rewardedAdGame->closed.Add([current] {
    if (AdsManager* m = current()) m->RewardedGameClosed();
  });
  rewardedAdGame->Load();
}

bool AdsManager::IsRewardedAdLoadedGame() const { return rewardedAdGame && rewardedAdGame->IsLoaded(); }

// The argument is ignored. A call that has to wait ends with the overlay up, and the loaded
// handler calls again to show the ad.
void AdsManager::ShowRewardedAdGame(bool) {
  if (rewardedAdGame && rewardedAdGame->IsLoaded()) {
    rewardedAdGame->Show();
    tv::Log::Info("game rewarded video shown");
    return;
  }
  if (PlayerManager::InternetStatus()) {
    if (!rewardedAdGame || !rewardedAdGame->IsLoading()) RequestRewardVideoAdGameRewards();
    SetOverlay(true);
    return;
  }
  ResetBoolValuesGame();
  rewardedAdGame.reset();
  Toast(kOffline);
}

// The gift-box request is held both in PlayerPrefs and in ShopManager's static, and the two are
// cleared together. The stored one would otherwise survive a restart and let a later video open
// the box.
void AdsManager::ResetBoolValuesGame() {
  watchVideoForkeyDouble = false;
  tv::PlayerPrefs::SetInt(K::kWatchVideoGiftBoxOpen, 0);
  ShopManager::watchVideoGiftBoxOpen = false;
}

void AdsManager::RewardedGameClosed() {
  tv::Log::Info("HandleRewardedAdClosedGame: reward {} keys {} gift {}", giveRewardkey, watchVideoForkeyDouble,
                tv::PlayerPrefs::GetInt(K::kWatchVideoGiftBoxOpen));
  if (OverlayUp()) SetOverlay(false);
  // Unlike the in-app chain, these two tests are independent: one video pays both the keys and the
  // gift box when both were requested. They must run before ResetBoolValuesGame, which clears the
  // requests they read.
  if (watchVideoForkeyDouble && giveRewardkey) StartRoutine(DoubleEarnedKeysForWatchingVideo());
  if (tv::PlayerPrefs::GetInt(K::kWatchVideoGiftBoxOpen) == 1 && giveRewardkey) {
    tv::Log::Info("surprise gift box earned");
    StartRoutine(EarnedSurpriseGiftBox());
  }
  ResetBoolValuesGame();
  StartRoutine(ToggleAudioGame(false));
  rewardedAdGame.reset();
  RequestRewardVideoAdGameRewards();
}

// ---- rewards, one frame after the close ----

tv::Routine AdsManager::DoubleEarnedCoinsForWatchingVideo() {
  co_await tv::EndOfFrame();
  PlayerManager* pm = PlayerManager::instance.get();
  const int coins = pm ? pm->totalCoins : 0;
  // The payout is twice totalCoins: 30 pays 60, and the label below shows 60. It comes before the
  // NativeAds lookup, so the coins are paid even when there is no end screen to update.
  if (RemoteConfigController* rc = RemoteConfigController::instance.get()) rc->IncreaseTotalCoins(2 * coins);
  NativeAds* na = NativeAds::instance.get();
  if (!na) co_return;
  if (tv::Text* t = na->coinEarnedLevelTxt.get()) t->text = std::to_string(2 * coins);
  tv::Log::Info("double coins paid: {}", 2 * coins);
  if (tv::Button* b = na->levelCompleteNextButton.get()) b->gameObject()->SetActive(false);
  if (tv::Button* b = na->retryButton.get()) b->gameObject()->SetActive(false);
  SetActive(ParentOf(na->coinDoubleEarnedTxt.get()), false);
  SetActive(ParentOf(na->continueGameButton.get()), true);
  // A win shows the continue button and hides the panel's second child; a loss shows
  // tryAgainContinue instead. The flag is cleared only after this choice.
  if (NativeAds::isWatchVidCoinDoubleLvlComplete) {
    if (tv::Button* b = na->continueGameButton.get()) b->gameObject()->SetActive(true);
    if (tv::GameObject* panel = na->levelCompletePanel.get(); panel && panel->transform()->childCount() > 1)
      panel->transform()->GetChild(1)->gameObject()->SetActive(false);
  } else if (tv::Button* b = na->tryAgainContinue.get()) {
    b->gameObject()->SetActive(true);
  }
  NativeAds::isWatchVidCoinDoubleLvlComplete = false;
  if (tv::Button* b = na->retryButton.get()) b->gameObject()->SetActive(false);
}

tv::Routine AdsManager::ColorChangeForWatchingVideo() {
  co_await tv::EndOfFrame();
  if (PlayerManager* pm = PlayerManager::instance.get()) pm->SpinForFree();
}

tv::Routine AdsManager::GiveBoosterForWatchingVideo(const char* key, const char* name) {
  co_await tv::EndOfFrame();
  // The count is stored before the interface is touched, so the booster is kept even with no
  // PlayerManager. A stored 2 becomes 3, and the button's label then reads 3.
  const int count = tv::PlayerPrefs::GetInt(key) + 1;
  tv::PlayerPrefs::SetInt(key, count);
  if (PlayerManager* pm = PlayerManager::instance.get()) {
    const std::string k = key;
    // Compared as std::string because == on two character pointers compares addresses, not text. A
    // key that is neither arrow nor rocket falls to the shield button.
    tv::GameObject* btn = k == K::kArrowBooster    ? pm->arrowBoosterBtn.get()
                          : k == K::kRocketBooster ? pm->rocketBoosterBtn.get()
                                                   : pm->shieldBoosterBtn.get();
    if (btn && btn->transform()->childCount() > 0)
      if (auto* t = btn->transform()->GetChild(0)->gameObject()->GetComponentInChildren<tv::Text>(true))
        t->text = std::to_string(count);
    if (tv::GameObject* panel = pm->boosterShopPanel.get()) panel->SetActive(false);
  }
  Toast(std::string("1 ") + name + " added successfully");
}

tv::Routine AdsManager::GiveCoinsForWatchingVideo(int coins) {
  co_await tv::EndOfFrame();
  if (RemoteConfigController* rc = RemoteConfigController::instance.get()) rc->IncreaseTotalCoins(coins);
  Toast("Reward " + std::to_string(coins) + " coins added..");
}

tv::Routine AdsManager::DoubleEarnedKeysForWatchingVideo() {
  co_await tv::EndOfFrame();
  if (ShopManager* shop = ShopManager::instance.get()) shop->ResetKeysCountAfterWatchVideo();
}

tv::Routine AdsManager::EarnedSurpriseGiftBox() {
  co_await tv::EndOfFrame();
  // By now RewardedGameClosed has cleared both gift-box flags, so the reward cannot depend on
  // reading them.
  if (ShopManager* shop = ShopManager::instance.get()) shop->CollectSurpriseBoxReward();
}
