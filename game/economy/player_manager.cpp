#include "game/economy/player_manager.h"

#include <cmath>

#include "game/audio/audio_manager.h"
#include "game/flow/prefs_manager.h"
#include "game/flow/static_state.h"
#include "game/flow/utils.h"
#include "game/services/ads_manager.h"
#include "game/services/native_ads.h"
#include "game/services/remote_config_controller.h"
#include "game/services/shop_manager.h"
#include "game/squad/squad_events.h"
#include "game/squad/runner.h"
#include "game/squad/squad_controller.h"
#include "game/squad/squad_formation.h"
#include "platform/engine/engine.h"
#include "platform/engine/event_hub.h"
#include "platform/engine/time.h"
#include "platform/services/host_bridge.h"
#include "platform/store/player_prefs.h"
#include "platform/tween/tween.h"
#include "platform/ui/graphic.h"

using Corvane::PrefsManager;
namespace Keys = Corvane::Keys;

tv::Ref<PlayerManager> PlayerManager::instance;
int PlayerManager::CoinLvl = 200;

void PlayerManager::ResetStatics() {
  instance.Reset();
  CoinLvl = 200;
}
const bool kStatics = game::RegisterStaticReset("PlayerManager", &PlayerManager::ResetStatics);

void PlayerManager::Awake() {
  tv::Time::SetTargetFrameRate(60);
  instance = this;
  // The booster controls the squad hides at the fortress.
  tv::EventHub& hub = tv::EventHub::Get();
  hub.On<HideShieldTimer>(this, [this](HideShieldTimer&) {
    if (tv::GameObject* g = shieldOn.get()) g->SetActive(false);
  });
  hub.On<HideBoosterButtons>(this, [this](HideBoosterButtons&) {
    for (const tv::Ref<tv::GameObject>& b : {arrowBoosterBtn, shieldBoosterBtn, rocketBoosterBtn})
      if (tv::GameObject* g = b.get()) g->SetActive(false);
  });
  // First-launch values; an existing value, 0 included, is never overwritten.
  PrefsManager::SeedInt(Keys::kFreeSpinCount, 1);
  PrefsManager::SeedInt(Keys::kCoin, 100);
  PrefsManager::SeedInt(Keys::kArrowBooster, 3);
  PrefsManager::SeedInt(Keys::kRocketBooster, 3);
  PrefsManager::SeedInt(Keys::kShieldBooster, 3);
}

void PlayerManager::OnDestroy() {
  if (instance.get() == this) instance.Reset();
}

void PlayerManager::Start() {
  tv::Time::SetTimeScale(1);
  if (AdsManager* ads = AdsManager::instance.get()) ads->HideBannerAd();
  NativeAds* native = NativeAds::instance.get();
  if (native) {
    if (tv::GameObject* p = native->levelCompletePanel.get()) p->SetActive(false);
    NativeAds::isWatchVidCoinDoubleLvlComplete = false;
  }
  if (RemoteConfigController* rc = RemoteConfigController::instance.get())
    if (tv::GameObject* keys = rc->keysObj.get()) {
      for (int i = 0; i < 3 && i < keys->transform()->childCount(); ++i)
        if (auto* img = keys->transform()->GetChild(i)->gameObject()->GetComponent<tv::Image>())
          img->sprite = rc->keyNotCollect;
      keys->SetActive(false);
    }
  Runner::isKeyCollected = false;
  PrefsManager::SeedInt(Keys::kPlayerCoins, CoinLvl);
  if (AdsManager::instance && AdsManager::isLaunchAdShown)
    if (ShopManager* shop = ShopManager::instance.get()) shop->HideLoadingPanel();
  if (tv::PlayerPrefs::GetInt(Keys::kKeys) > 2)
    if (ShopManager* shop = ShopManager::instance.get()) shop->KeyBoxOpenShowPanel();
  if (AdsManager* ads = AdsManager::instance.get())
    if (!ads->IsAdLoadedGame()) ads->RequestGameInterstitial();
  if (AdsManager* ads = AdsManager::instance.get()) {
    if (!ads->IsRewardedAdLoaded() && !(ads->rewardedAd && ads->rewardedAd->IsLoading())) ads->RequestRewardVideoAd();
    if (!ads->IsRewardedAdLoadedGame() && !(ads->rewardedAdGame && ads->rewardedAdGame->IsLoading()))
      ads->RequestRewardVideoAdGameRewards();
  }
  LoadPlayerRunnerData();
  isColorSpinning = false;
  CoinLvl = tv::PlayerPrefs::GetInt(Keys::kPlayerCoins);
  if (RemoteConfigController* rc = RemoteConfigController::instance.get()) {
    if (tv::Text* label = rc->menuCoinsText.get()) label->text = std::to_string(tv::PlayerPrefs::GetInt(Keys::kCoin));
    if (tv::GameObject* coins = rc->coinsObj.get()) coins->SetActive(true);
  }
  RefreshUpgradeButton();
  if (tv::Text* t = CoinTxt.get()) t->text = std::to_string(tv::PlayerPrefs::GetInt(Keys::kPlayerCoins));
  if (tv::PlayerPrefs::GetInt(Keys::kPlayerCount) >= totalRunnerLimit) {
    if (tv::Image* img = playerImage.get()) img->sprite = runnerDoubleGraySprite;
    if (tv::Text* t = CoinTxt.get()) t->text = "Upgraded";
  }
  if (!boosterShopPanel)
    if (ShopManager* shop = ShopManager::instance.get()) boosterShopPanel = shop->getBoosterShopPanel;
  if (tv::GameObject* video = colorVideoBtn.get())
    video->SetActive(tv::PlayerPrefs::GetInt(Keys::kFreeSpinCount) == 0);
}

void PlayerManager::RefreshUpgradeButton() {
  if (tv::Image* img = playerImage.get())
    img->sprite = tv::PlayerPrefs::GetInt(Keys::kCoin) < CoinLvl ? runnerDoubleGraySprite : runnerDoubleSprite;
}

void PlayerManager::UpdateCoins() { RefreshUpgradeButton(); }

void PlayerManager::PlayerAddLevel() {
  PrefsManager::SeedInt(Keys::kPlayerCount, 0);
  const int count = tv::PlayerPrefs::GetInt(Keys::kPlayerCount);
  const int coins = tv::PlayerPrefs::GetInt(Keys::kCoin);
  if (coins < CoinLvl) {
    // Not enough coins: the button only turns grey and stays pressable.
    if (tv::Image* img = playerImage.get()) img->sprite = runnerDoubleGraySprite;
    return;
  }
  const int price = CoinLvl;
  SavePlayerAddData(count + 1, coins - price);
  if (SquadFormation* formation = squadRunners ? squadRunners->GetComponent<SquadFormation>() : nullptr)
    formation->AddRunnersCash(1);
  if (Audio_Manager* audio = Audio_Manager::instance.get()) audio->play("Upgrade");
  SetRunnerPositionOnStart();
  if (RemoteConfigController* rc = RemoteConfigController::instance.get())
    if (tv::Text* label = rc->menuCoinsText.get()) label->text = std::to_string(coins - price);
  if (SquadController* squad = SquadController::instance.get()) squad->ShowToastMessage("Upgraded successfully..!");
}

void PlayerManager::SavePlayerAddData(int lvl, int Coin) {
  tv::PlayerPrefs::SetInt(Keys::kPlayerCount, lvl);
  tv::PlayerPrefs::SetInt(Keys::kCoin, Coin);
  CoinLvl += 200;
  if (tv::Text* t = CoinTxt.get()) t->text = std::to_string(CoinLvl);
  tv::PlayerPrefs::SetInt(Keys::kPlayerCoins, CoinLvl);
  if (tv::PlayerPrefs::GetInt(Keys::kCoin) < CoinLvl)
    if (tv::Image* img = playerImage.get()) img->sprite = runnerDoubleGraySprite;
  // The limit only changes the label: a purchase past it is still taken when the coins cover it.
  if (tv::PlayerPrefs::GetInt(Keys::kPlayerCount) >= totalRunnerLimit)
    if (tv::Text* t = CoinTxt.get()) t->text = "Upgraded";
}

void PlayerManager::LoadPlayerRunnerData() {
  tv::GameObject* runners = squadRunners.get();
  SquadFormation* formation = runners ? runners->GetComponent<SquadFormation>() : nullptr;
  if (!formation) return;
  const int bought = tv::PlayerPrefs::GetInt(Keys::kPlayerCount);
  if (bought > 0) formation->AddRunnersCash(bought);
  SetRunnerPositionOnStart();
}

void PlayerManager::SetRunnerPositionOnStart() {
  tv::GameObject* runners = squadRunners.get();
  SquadFormation* formation = runners ? runners->GetComponent<SquadFormation>() : nullptr;
  if (!formation) return;
  const int n = formation->RunnerCount();
  for (int i = 0; i < n; ++i) formation->SpiralPlacement();
}

void PlayerManager::SetRunnerFormationOnGamePlay() {
  tv::GameObject* runners = squadRunners.get();
  if (!runners) return;
  if (SquadFormation* formation = runners->GetComponent<SquadFormation>()) {
    formation->radiusFactor = 0.3f;
    formation->angleFactor = 1.0f;
  }
}

void PlayerManager::ScaleBoostersButtons() {
  for (const tv::Ref<tv::GameObject>& b : {rocketBoosterBtn, shieldBoosterBtn, arrowBoosterBtn})
    if (tv::GameObject* go = b.get()) tv::DOScale(go->transform(), tv::Vec3(0.85f), 0.6f).SetEase(tv::EaseType::Linear);
}

int PlayerManager::RoundCoins(float value) {
  // Written out rather than left to the floating-point rounding mode, which a library may change.
  const double v = double(value);
  const double low = std::floor(v);
  const double frac = v - low;
  double r = low;
  if (frac > 0.5 || (frac == 0.5 && std::fmod(low, 2.0) != 0.0)) r = low + 1;
  return int(r);
}

void PlayerManager::CoinEarnedLevelComplete() {
  NativeAds::isWatchVidCoinDoubleLvlComplete = true;
  const int runners = squadRunners ? squadRunners->transform()->childCount() : 0;
  totalCoins = RoundCoins(coinsMultiplyLvlComplete * float(runners));
  if (NativeAds* native = NativeAds::instance.get()) native->CoinEarnedLevelComplete();
}

void PlayerManager::CoinEarnedGameOver(int count) {
  NativeAds::isWatchVidCoinDoubleLvlComplete = false;
  totalCoins = RoundCoins(coinsMultiplyGOver * float(count));
  if (NativeAds* native = NativeAds::instance.get()) native->CoinEarnedGameOver();
}

void PlayerManager::WatchVideoForDoubleCoins() {
  if (AdsManager* ads = AdsManager::instance.get()) ads->ShowRewardedAd(ads->watchVideoForDoubleCoins);
}

void PlayerManager::QuitGame() {
  // Nothing stored is lost on the way out.
  tv::PlayerPrefs::Save();
  tv::Application::Quit();
}

void PlayerManager::policyTerms() { tv::Links::OpenURL(privacyPolicySite + "/privacy-policy/"); }

bool PlayerManager::InternetStatus() {
  return tv::Network::reachability() != tv::NetworkReachability::NotReachable;
}
