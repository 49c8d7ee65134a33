/*
 * Turns one back press into one action. OnBack tests the panels in a fixed order and returns at
 * the first visible one, so the order of the tests is the priority between panels that are open
 * together. What is left after those tests concerns the menu alone, where the press leads towards
 * quitting.
 */
#include "game/services/back_button_handler.h"

#include "game/economy/player_manager.h"
#include "game/flow/ui_manager.h"
#include "game/services/native_ads.h"
#include "game/services/remote_config_controller.h"
#include "game/services/shop_manager.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/ui/button.h"

namespace {

// A panel counts as shown when its parents are active too, so one left switched on under a hidden
// parent does not take the press.
bool Active(const tv::Ref<tv::GameObject>& go) { return go && go->activeInHierarchy(); }

void Press(const tv::Ref<tv::Button>& b) {
  if (tv::Button* button = b.get()) button->Press();
}

void SetActive(const tv::Ref<tv::GameObject>& go, bool on) {
  if (tv::GameObject* g = go.get()) g->SetActive(on);
}

// Child 4 of child 0 of the result container: the exit native ad view.
bool ExitNativeAdShown(NativeAds* na) {
  tv::GameObject* over = na->gameOverPanel.get();
  if (!over || !over->activeInHierarchy() || over->transform()->childCount() < 1) return false;
  tv::Transform* views = over->transform()->GetChild(0);
  return views->childCount() > 4 && views->GetChild(4)->gameObject()->activeInHierarchy();
}

}  // namespace

void BackButtonHandler::Update() {
  if (tv::Input::GetKeyDown(tv::KeyCode::Escape)) OnBack();
}

void BackButtonHandler::OnBack() {
  using Corvane::UIManager;
  ShopManager* shop = ShopManager::instance.get();
  NativeAds* na = NativeAds::instance.get();
  const bool menu = UIManager::gameState == UIManager::GameState::MENU;

  // The loading panel swallows the press: nothing beneath it can be closed while it is up.
  if (shop && Active(shop->loadingPanel)) {
    tv::Log::Info("---loadinng panel");
    return;
  }
  if (shop && Active(shop->surpriseGiftBoxPanel)) return shop->NoThanksGiftButton();
  if (shop && Active(shop->rateUsPanel)) return SetActive(shop->rateUsPanel, false);
  if (shop && Active(shop->keyRewardBoxPanel)) return shop->NoThanksKeyBtn();
  if (na && Active(na->levelCompletePanel)) return Press(na->levelCompleteNextButton);
  if (UIManager* ui = UIManager::instance.get(); ui && Active(ui->SETTINGS)) return Press(settingsCloseButton);
  if (shop && Active(shop->getBoosterShopPanel)) return Press(shop->getBoosterCloseButton);
  if (Active(gameQuitPanel)) return Press(gameQuitCloseButton);
  if (na && menu && ExitNativeAdShown(na)) return Press(na->gameQuitNativeAdCloseButton);
  if (na && Active(na->gameOverPanelNew)) return Press(na->retryButton);
  if (!menu) return;
  if (!na || !na->nativeadloadedexitgame) return SetActive(gameQuitPanel, true);

  // Lowers the loaded flag, so the same ad is not offered by a later press; CloseExitNativeAdPanel
  // requests the next one.
  na->LoadExitNativeAd();
  if (RemoteConfigController* rc = RemoteConfigController::instance.get()) SetActive(rc->coinsObj, false);
  SetActive(na->gameOverPanel, true);
  SetActive(na->coinDisplay, false);
  SetActive(na->levelCompletePanel, false);
  SetActive(na->gameOverPanelNew, false);
  // Hides the whole in-play interface behind the ad. CloseExitNativeAdPanel brings children back
  // by their index, so both places depend on the order of the canvas's children.
  if (PlayerManager* pm = PlayerManager::instance.get())
    if (tv::GameObject* canvas = pm->uiCanvas.get())
      for (tv::Transform* child : canvas->transform()->children()) child->gameObject()->SetActive(false);
}
