#include "game/services/shop_manager.h"

#include "game/flow/prefs_manager.h"
#include "game/flow/single_instance.h"
#include "game/flow/static_state.h"
#include "game/services/ads_manager.h"
#include "platform/services/host_bridge.h"
#include "platform/store/player_prefs.h"

tv::Ref<ShopManager> ShopManager::instance;
bool ShopManager::isNatveAd = false;

void ShopManager::ResetStatics() {
  instance.Reset();
  isNatveAd = false;
}
const bool kStatics = game::RegisterStaticReset("ShopManager", &ShopManager::ResetStatics);

void ShopManager::Awake() {
  if (!game::KeepSingleInstance(instance, this)) return;
  // The start-up screen: the loading view once the terms are accepted, the terms view until then.
  if (tv::GameObject* panel = loadingPanel.get()) {
    tv::Transform* t = panel->transform();
    const bool accepted = tv::PlayerPrefs::GetInt(Corvane::Keys::kTerms) != 0;
    if (t->childCount() > 0) t->GetChild(0)->gameObject()->SetActive(accepted);
    for (int i : {2, 3})
      if (t->childCount() > i) t->GetChild(i)->gameObject()->SetActive(!accepted);
  }
}

void ShopManager::OnDestroy() {
  if (instance.get() == this) instance.Reset();
}

void ShopManager::PlayBtn() {
  if (tv::GameObject* panel = loadingPanel.get()) {
    tv::Transform* t = panel->transform();
    if (t->childCount() > 0) t->GetChild(0)->gameObject()->SetActive(true);
    for (int i : {2, 3})
      if (t->childCount() > i) t->GetChild(i)->gameObject()->SetActive(false);
  }
  HideLoadingPanel();
  AdsManager::isLaunchAdShown = true;
  tv::PlayerPrefs::SetInt(Corvane::Keys::kTerms, 1);
  tv::PlayerPrefs::Save();
}

void ShopManager::TermsCondiions() { tv::Links::OpenURL(policySite + "/terms-of-use/"); }

void ShopManager::PolicyPrivacy() { tv::Links::OpenURL(policySite + "/privacy-policy/"); }

void ShopManager::HideLoadingPanel() {
  if (tv::GameObject* panel = loadingPanel.get()) panel->SetActive(false);
}

void ShopManager::ShowSurpriseGiftBox() {
  if (tv::GameObject* panel = surpriseGiftBoxPanel.get()) panel->SetActive(true);
}
