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

tv::Ref<NativeAds> NativeAds::instance;
bool NativeAds::isWatchVidCoinDoubleLvlComplete = false;

void NativeAds::ResetStatics() {
  instance.Reset();
  isWatchVidCoinDoubleLvlComplete = false;
}
const bool kStatics = game::RegisterStaticReset("NativeAds", &NativeAds::ResetStatics);

void NativeAds::Awake() {
  if (!game::KeepSingleInstance(instance, this)) return;
  if (isTestAds) idNative = "test-native";
  if (isNativeAdGameover) idNativegame = "tarnvale-native-gameover";
  if (isNativeAdExitgame) idNativeexit = "tarnvale-native-exit";
}

void NativeAds::OnDestroy() {
  if (instance.get() == this) instance.Reset();
}

void NativeAds::LoadNativeAd() {
  if (nativeLoadedgameover) {
    nativeLoadedgameover = false;
  } else if (nativeadloadedtestId) {
    nativeadloadedtestId = false;
  } else {
    return;
  }
  ShopManager::isNatveAd = true;
  if (tv::GameObject* panel = nativeAdPanelgameover.get()) panel->SetActive(true);
}

void NativeAds::StopCoinPulse() {
  tv::GameObject* display = coinDisplay.get();
  if (!display) return;
  if (display->transform()->childCount() >= 2) tv::DOKill(display->transform()->GetChild(1), /*complete=*/true);
  // The display survives the reload with this component; it belongs to the result screen only.
  display->SetActive(false);
}

void NativeAds::NextLevelButton() {
  tv::Log::Info("keys held: {}", tv::PlayerPrefs::GetInt(Corvane::Keys::kKeys));
  GiftRewardsShow();
  if (tv::GameObject* panel = levelCompletePanel.get()) panel->SetActive(false);
  StopCoinPulse();
  if (Corvane::UIManager* ui = Corvane::UIManager::instance.get()) ui->SetMenu();
  Corvane::UIManager::onNextLevelButtonPressed.Invoke();
  StartRoutine(RemoteConfigController::ChangeScene());
}

void NativeAds::RetryButtonCallback() {
  if (Corvane::UIManager* ui = Corvane::UIManager::instance.get()) ui->SetMenu();
  Corvane::UIManager::onRetryButtonPressed.Invoke();
  if (tv::GameObject* panel = gameOverPanelNew.get()) panel->SetActive(false);
  StopCoinPulse();
  StartRoutine(RemoteConfigController::ChangeScene());
}

void NativeAds::GiftRewardsShow() {
  if (tv::PlayerPrefs::GetInt(Corvane::Keys::kLevel) % 4 == 0)
    if (ShopManager* shop = ShopManager::instance.get()) shop->ShowSurpriseGiftBox();
}

void NativeAds::CoinLabels() {
  PlayerManager* pm = PlayerManager::instance.get();
  const int coins = pm ? pm->totalCoins : 0;
  if (tv::Text* label = coinEarnedLevelTxt.get()) {
    if (tv::Transform* parent = label->transform()->parent()) parent->gameObject()->SetActive(true);
    label->text = std::to_string(coins);
  }
  if (tv::Text* doubled = coinDoubleEarnedTxt.get()) doubled->text = std::to_string(2 * coins);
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
  if (tv::PlayerPrefs::GetInt(Corvane::Keys::kLevel) % 4 == 0 && tv::PlayerPrefs::GetInt(Corvane::Keys::kRateUs) == 0)
    if (ShopManager* shop = ShopManager::instance.get())
      if (tv::GameObject* rate = shop->rateUsPanel.get()) rate->SetActive(true);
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
void RevealButton(tv::Button* b) {
  if (!b) return;
  b->gameObject()->SetActive(true);
  if (tv::Text* t = b->gameObject()->GetComponentInChildren<tv::Text>(true))
    tv::DOFade(t, 0.45f, 0.4f).SetEase(tv::EaseType::Flash);
}
}  // namespace

tv::Routine NativeAds::LevelButtonShowAnim() {
  co_await tv::WaitSecondsRealtime(4);
  RevealButton(levelCompleteNextButton.get());
}

tv::Routine NativeAds::GameOverButtonShowAnim() {
  co_await tv::WaitSecondsRealtime(4);
  RevealButton(retryButton.get());
}
