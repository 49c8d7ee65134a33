/*
 * Moves the game between menu, run, level complete, game over and settings. Start subscribes this
 * instance's Set methods to the static set…Delegate events, so other code switches state by
 * raising an event; each Set method then updates gameState and announces it through the matching
 * on…Set event. SetGame counts the enemies, SetGameover counts them again, and the difference
 * decides the coins paid for a loss. The end screens finish in routines that delay ads, panels and
 * buttons. The managers it works with are looked up when needed and may be absent.
 */
#include "game/flow/ui_manager.h"

#include "game/economy/player_manager.h"
#include "game/flow/game_events.h"
#include "game/flow/prefs_manager.h"
#include "game/flow/static_state.h"
#include "game/flow/utils.h"
#include "game/services/ads_manager.h"
#include "game/services/native_ads.h"
#include "game/services/remote_config_controller.h"
#include "game/services/shop_manager.h"
#include "game/squad/squad_formation.h"
#include "platform/engine/time.h"
#include "platform/store/player_prefs.h"
#include "platform/tween/tween.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_tweens.h"

namespace Corvane {

using GameState = UIManager::GameState;

GameState UIManager::gameState = GameState::MENU;
tv::Ref<UIManager> UIManager::instance;
bool UIManager::isGameStarted = false;
bool UIManager::isGameCompleted = false;
bool UIManager::isGameOverRetry = false;
tv::Event<> UIManager::setMenuDelegate;
tv::Event<> UIManager::setGameDelegate;
tv::Event<> UIManager::setLevelCompleteDelegate;
tv::Event<> UIManager::setGameoverDelegate;
tv::Event<> UIManager::setSettingsDelegate;
tv::Event<float> UIManager::updateProgressBarDelegate;
tv::Event<> UIManager::onMenuSet;
tv::Event<> UIManager::onGameSet;
tv::Event<> UIManager::onLevelCompleteSet;
tv::Event<> UIManager::onGameoverSet;
tv::Event<> UIManager::onGamePauseSet;
tv::Event<> UIManager::onSettingsSet;
tv::Event<> UIManager::onNextLevelButtonPressed;
tv::Event<> UIManager::onRetryButtonPressed;

void UIManager::ResetStatics() {
  gameState = GameState::MENU;
  instance.Reset();
  isGameStarted = isGameCompleted = isGameOverRetry = false;
  // A new static event has to join this list, or its subscribers survive the reset. The progress
  // event carries a float, so it does not fit the list's type and is cleared separately.
  for (tv::Event<>* e : {&setMenuDelegate, &setGameDelegate, &setLevelCompleteDelegate, &setGameoverDelegate,
                         &setSettingsDelegate, &onMenuSet, &onGameSet, &onLevelCompleteSet, &onGameoverSet,
                         &onGamePauseSet, &onSettingsSet, &onNextLevelButtonPressed, &onRetryButtonPressed})
    e->Clear();
  updateProgressBarDelegate.Clear();
}
const bool kStatics = game::RegisterStaticReset("UIManager", &UIManager::ResetStatics);

namespace {
int StoredInt(const char* key) { return tv::PlayerPrefs::GetInt(key); }
void SetActive(const tv::Ref<tv::GameObject>& go, bool on) {
  if (tv::GameObject* g = go.get()) g->SetActive(on);
}
int CountTagged(const char* tag) { return int(tv::FindGameObjectsWithTag(tag).size()); }

// The looping pulse on the coin display's icon of the end screens.
void PulseChildOne(tv::GameObject* display) {
  // The icon is the second child, so a display with fewer than two children is left alone.
  if (!display || display->transform()->childCount() < 2) return;
  tv::DOPunchScale(display->transform()->GetChild(1), tv::Vec3(0.1f), 0.6f, 4, 1)
      .SetLoops(-1)
      .SetEase(tv::EaseType::Flash);
}
}  // namespace

void UIManager::Awake() {
  // A live instance is not replaced; OnDestroy gives the reference up, so a manager built
  // afterwards can take it.
  if (!instance) instance = this;
}

void UIManager::Start() {
  // Statics outlive a scene reload, so the flags of the last run are cleared here. isGameOverRetry
  // is left as it is, which lets the reloaded scene still see that the last run was lost.
  isGameStarted = false;
  isGameCompleted = false;
  tv::Time::SetTimeScale(1);

  // Swipe hint: the hand slides left and right under the start control.
  if (tv::GameObject* h = hand.get()) {
    // One cycle takes 1.6 seconds: 0.8 to x = -160, then 0.8 to x = 160.
    tv::Sequence seq = tv::DOSequence();
    seq.Append(tv::DOLocalMoveX(h->transform(), -160, 0.8f).SetEase(tv::EaseType::Linear));
    seq.Append(tv::DOLocalMoveX(h->transform(), 160, 0.8f).SetEase(tv::EaseType::Linear));
    seq.SetLoops(-1, tv::LoopType::Restart);
  }

  // Every screen that ShowCanvas switches must be in this list. The booster shop panel is included
  // so that changing to another canvas also closes it; without a shop the entry is empty and gets
  // skipped.
  canvases = {MENU, GAME, LEVELCOMPLETE, GAMEOVER, SETTINGS};
  ShopManager* shop = ShopManager::instance.get();
  canvases.push_back(shop ? shop->getBoosterShopPanel : tv::Ref<tv::GameObject>());

  // The order matters: OnDestroy maps index 0 to 5 back to these events, the progress bar being
  // number 5. A new subscription needs the same position in both places.
  setTokens_ = {
      setMenuDelegate.Add([this] { SetMenu(); }, this),
      setGameDelegate.Add([this] { SetGame(); }, this),
      setLevelCompleteDelegate.Add([this] { SetLevelComplete(); }, this),
      setGameoverDelegate.Add([this] { SetGameover(); }, this),
      setSettingsDelegate.Add([this] { SetSettings(); }, this),
  };
  setTokens_.push_back(updateProgressBarDelegate.Add([this](float v) { UpdateProgressBar(v); }, this));

  // The stored level counts from 0, so a stored 0 reads "Level 1".
  if (tv::Text* t = levelnoStart.get()) t->text = "Level " + std::to_string(PrefsManager::GetLevel() + 1);
  if (RemoteConfigController* rc = RemoteConfigController::instance.get())
    if (tv::Text* coins = rc->menuCoinsText.get()) coins->text = Utils::FormatAmountString(StoredInt(Keys::kCoin));
  // Comes last because it needs the filled canvas list and fires onMenuSet; a handler added later
  // misses this first call.
  SetMenu();
}

void UIManager::OnDestroy() {
  // Exactly the six entries this instance added.
  for (size_t i = 0; i < setTokens_.size(); ++i) {
    // The events are static and outlive this object, while the handlers capture this, so each
    // token has to be returned to the event that issued it.
    switch (i) {
      case 0: setMenuDelegate.Remove(setTokens_[i]); break;
      case 1: setGameDelegate.Remove(setTokens_[i]); break;
      case 2: setLevelCompleteDelegate.Remove(setTokens_[i]); break;
      case 3: setGameoverDelegate.Remove(setTokens_[i]); break;
      case 4: setSettingsDelegate.Remove(setTokens_[i]); break;
      case 5: updateProgressBarDelegate.Remove(setTokens_[i]); break;
    }
  }
  setTokens_.clear();
  // A copy that is not the instance must not clear the reference to the one that is.
  if (instance.get() == this) instance.Reset();
}

void UIManager::ShowCanvas(const std::vector<tv::Ref<tv::GameObject>>& cgs, tv::GameObject* toShow) {
  for (const tv::Ref<tv::GameObject>& entry : cgs) {
    tv::GameObject* go = entry.get();
    if (!go) continue;  // a missing canvas is skipped
    // Exactly the given canvas stays on, provided it is in the list; a null toShow turns all of
    // them off.
    go->SetActive(toShow && go == toShow);
  }
}

void UIManager::SetMenu() {
  SquadFormation::isRunnerPointEnd = false;
  gameState = GameState::MENU;
  // State and canvas change before the event, so handlers of onMenuSet already find the menu in
  // place.
  ShowCanvas(canvases, MENU.get());
  onMenuSet.Invoke();
}

void UIManager::SetGame() {
  enemyTotCount = CountTagged("Enemy");
  PlayerManager* pm = PlayerManager::instance.get();
  // While the colour wheel spins the start is refused, with state and canvases untouched. The
  // enemy count above is simply taken again on the next attempt.
  if (pm && pm->isColorSpinning) return;
  RemoteConfigController* rc = RemoteConfigController::instance.get();

  const int keys = StoredInt(Keys::kKeys);
  // Marks one icon per key held: 2 keys give children 0 and 1 the collected sprite. The childCount
  // test keeps a panel with fewer icons from being read past its end.
  if (keys >= 1 && keys <= 3 && rc)
    if (tv::GameObject* keysObj = rc->keysObj.get())
      for (int i = 0; i < keys && i < keysObj->transform()->childCount(); ++i)
        if (auto* img = keysObj->transform()->GetChild(i)->gameObject()->GetComponent<tv::Image>())
          img->sprite = rc->keysCollect;

  isGameStarted = true;
  gameState = GameState::GAME;
  ShowCanvas(canvases, GAME.get());
  onGameSet.Invoke();

  if (tv::Image* bar = progressBar.get()) bar->fillAmount = 0;
  if (rc) {
    SetActive(rc->coinsObj, false);
    SetActive(rc->keysObj, true);
  }
  if (pm) {
    pm->SetRunnerFormationOnGamePlay();
    SetActive(pm->runnerDoubleBtn, false);
    SetActive(pm->colorSpinnerBtn, false);
    // A booster with no stock loses its button for the run, since the shop that could refill it
    // opens from the menu only.
    if (StoredInt(Keys::kRocketBooster) == 0) SetActive(pm->rocketBoosterBtn, false);
    if (StoredInt(Keys::kArrowBooster) == 0) SetActive(pm->arrowBoosterBtn, false);
    if (StoredInt(Keys::kShieldBooster) == 0) SetActive(pm->shieldBoosterBtn, false);
  }
  if (tv::Text* t = levelText.get()) t->text = std::to_string(PrefsManager::GetLevel() + 1);
  SetActive(squadAmountPlayer, true);
  if (pm) pm->ScaleBoostersButtons();
  if (AdsManager* ads = AdsManager::instance.get()) ads->ShowBannerAdInGamePlay();
}

// ShowCanvas is not called here: the result panel belongs to NativeAds and is switched on
// directly, so the GAME canvas keeps its state.
void UIManager::SetLevelComplete() {
  isGameOverRetry = false;
  if (AdsManager* ads = AdsManager::instance.get()) ads->ShowBannerAd();
  NativeAds* native = NativeAds::instance.get();
  if (native && (native->nativeLoadedgameover || native->isTestAds)) native->LoadNativeAd();
  if (native) SetActive(native->levelCompletePanel, true);
  StartRoutine(AdsShowWaitTime());
  if (RemoteConfigController* rc = RemoteConfigController::instance.get()) {
    SetActive(rc->coinsObj, true);
    SetActive(rc->keysObj, true);
  }
  gameState = GameState::LEVELCOMPLETE;
  onLevelCompleteSet.Invoke();
  if (PlayerManager* pm = PlayerManager::instance.get()) pm->CoinEarnedLevelComplete();
  if (native) {
    SetActive(native->coinDisplay, true);
    PulseChildOne(native->coinDisplay.get());
  }
  StartRoutine(ShowNextLevelButton());
}

tv::Routine UIManager::AdsShowWaitTime() {
  // Waits in real time, so a changed time scale does not delay the ad.
  co_await tv::WaitSecondsRealtime(0.1f);
  if (AdsManager* ads = AdsManager::instance.get()) ads->ShowInterstitialGame();
}

tv::Routine UIManager::ShowNextLevelButton() {
  // The low two bits are zero for multiples of four: a stored level of 4 or 8 offers the rating, 5
  // does not. Any non-zero RateUs value suppresses it.
  if ((StoredInt(Keys::kLevel) & 3) == 0 && StoredInt(Keys::kRateUs) == 0)
    if (ShopManager* shop = ShopManager::instance.get()) SetActive(shop->rateUsPanel, true);
  tv::GameObject* next = nullptr;
  if (NativeAds* native = NativeAds::instance.get())
    if (tv::GameObject* panel = native->levelCompletePanel.get())
      if (panel->transform()->childCount() > 1) next = panel->transform()->GetChild(1)->gameObject();
  // The reference is what crosses the four-second wait: if the button is destroyed meanwhile it
  // reads null, where the raw pointer would dangle.
  tv::Ref<tv::GameObject> nextRef(next);
  // Hidden until the wait is over, also when the surviving panel showed it on an earlier level.
  if (next) next->SetActive(false);
  // The label goes to alpha 0 while its button is hidden, so it can fade in to 0.45 after the wait
  // instead of popping up.
  if (next)
    if (tv::Text* t = next->GetComponentInChildren<tv::Text>(true)) tv::DOFade(t, 0, 0.1f);
  co_await tv::WaitSeconds(4);
  if (tv::GameObject* button = nextRef.get()) {
    button->SetActive(true);
    if (tv::Text* t = button->GetComponentInChildren<tv::Text>(true)) tv::DOFade(t, 0.45f, 0.4f).SetEase(tv::EaseType::Flash);
  }
}

void UIManager::SetGameover() {
  enemyremCount = CountTagged("Enemy");
  NativeAds* native = NativeAds::instance.get();
  if (native && (native->nativeLoadedgameover || native->isTestAds)) native->LoadNativeAd();
  // A repeated call while already in GAMEOVER ends here; a second ShowGameover would pay the coins
  // and take a key twice.
  if (gameState == GameState::GAMEOVER) return;
  if (AdsManager* ads = AdsManager::instance.get()) ads->ShowBannerAd();
  gameState = GameState::GAMEOVER;
  onGameoverSet.Invoke();
  StartRoutine(ShowGameover());
}

tv::Routine UIManager::ShowGameover() {
  co_await tv::WaitSeconds(0.1f);
  if (AdsManager* ads = AdsManager::instance.get()) ads->ShowInterstitialGame();
  NativeAds* native = NativeAds::instance.get();
  PlayerManager* pm = PlayerManager::instance.get();
  if (native) SetActive(native->gameOverPanelNew, true);
  if (pm)
    if (tv::GameObject* ui = pm->uiCanvas.get())
      for (tv::Transform* child : ui->transform()->children()) child->gameObject()->SetActive(false);
  if (RemoteConfigController* rc = RemoteConfigController::instance.get()) {
    SetActive(rc->coinsObj, true);
    SetActive(rc->keysObj, false);
  }
  // Bosses are removed after both counts were taken, and they carry their own tag, so this does
  // not change the kills paid below.
  for (tv::GameObject* boss : tv::FindGameObjectsWithTag("BossEnemy")) tv::Destroy(boss);
  if (native) {
    SetActive(native->gameOverPanel, true);
    SetActive(native->gameOverPanelNew, true);
    SetActive(native->coinDisplay, true);
  }
  // With 30 enemies at the start and 12 left at game over, 18 kills are paid.
  if (pm) pm->CoinEarnedGameOver(enemyTotCount - enemyremCount);
  if (native) PulseChildOne(native->coinDisplay.get());
  const int keys = StoredInt(Keys::kKeys);
  // A loss costs one key, 3 becoming 2, and the test keeps the count from going below 0. It is
  // saved at once so the loss does not wait for a later flush.
  if (keys >= 1) {
    tv::PlayerPrefs::SetInt(Keys::kKeys, keys - 1);
    tv::PlayerPrefs::Save();
  }
  if (native) native->ShowRetryButtonClicked();
  isGameOverRetry = true;
  tv::Raise(PlaySound{"GameOver"});
}

void UIManager::SetSettings() {
  gameState = GameState::SETTINGS;
  ShowCanvas(canvases, SETTINGS.get());
  onSettingsSet.Invoke();
}

// Goes through the full SetMenu, so onMenuSet fires again and its handlers must cope with repeats
// within one scene.
void UIManager::CloseSettings() { SetMenu(); }

void UIManager::UpdateProgressBar(float value) {
  if (tv::Image* bar = progressBar.get()) bar->fillAmount = value;
}

void UIManager::NextLevelButtonCallback() {
  PlayerManager* pm = PlayerManager::instance.get();
  // Credited before the scene changes, because totalCoins lives in the scene's PlayerManager;
  // without one, 0 is added.
  if (RemoteConfigController* rc = RemoteConfigController::instance.get()) rc->IncreaseTotalCoins(pm ? pm->totalCoins : 0);
  SetMenu();
  onNextLevelButtonPressed.Invoke();
  StartRoutine(RemoteConfigController::ChangeScene());
}

void UIManager::RetryButtonCallback() {
  // gameState is static and survives the reload, so it has to leave GAMEOVER, or SetGameover would
  // ignore the next loss. Unlike the next-level button, this one adds no coins.
  SetMenu();
  onRetryButtonPressed.Invoke();
  if (PlayerManager* pm = PlayerManager::instance.get()) SetActive(pm->gameOverPanel, false);
  StartRoutine(RemoteConfigController::ChangeScene());
}

}  // namespace Corvane
