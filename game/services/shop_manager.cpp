/*
 * Runs the start-up and terms screen, sells booster packs for coins and puts the gift box and key
 * box panels back to their closed state. Coins, keys, booster counts and the terms flag live in
 * PlayerPrefs, so purchases go through even when the objects that display them are absent. The
 * four Buy buttons share one routine driven by a kind number, and the video buttons share one
 * request helper. Panel references are looked up on each use and skipped when empty.
 */
#include "game/services/shop_manager.h"

#include "game/flow/prefs_manager.h"
#include "game/flow/single_instance.h"
#include "game/flow/static_state.h"
#include "game/economy/player_manager.h"
#include "game/services/ads_manager.h"
#include "game/services/remote_config_controller.h"
#include "game/squad/squad_controller.h"
#include "platform/ui/graphic.h"
#include "platform/services/host_bridge.h"
#include "platform/store/player_prefs.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"

tv::Ref<ShopManager> ShopManager::instance;
bool ShopManager::isNatveAd = false;
int ShopManager::keyCountOpened = 0;
bool ShopManager::watchVideoGiftBoxOpen = false;

void ShopManager::ResetStatics() {
  instance.Reset();
  isNatveAd = false;
  keyCountOpened = 0;
  watchVideoGiftBoxOpen = false;
}
// Registered during static initialisation, so a reset of the game's statics also clears this
// class's.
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
  // A duplicate being destroyed must not clear the reference to the surviving instance.
  if (instance.get() == this) instance.Reset();
}

// Switches the panel to its loading view before hiding it, so a later showing does not bring the
// terms back. The stored flag makes Awake choose the loading view on the next start.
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

// Prices are for the whole pack, not per piece: 5 rockets cost 300 and 10 cost 550. The 15 pack
// exists for kind 3 alone.
int ShopManager::BoosterPrice(int kind, int count) {
  switch (kind) {
    case 0: return count == 5 ? 300 : count == 10 ? 550 : 0;
    case 1: return count == 5 ? 350 : count == 10 ? 650 : 0;
    case 2: return count == 5 ? 400 : count == 10 ? 750 : 0;
    case 3: return count == 5 ? 750 : count == 10 ? 1500 : count == 15 ? 2000 : 0;
    default: return 0;
  }
}

// Takes the coins, then raises the stored counts. With 1000 coins, Buy(3, 5) costs 750, leaves 250
// and adds 5 to each of the three boosters.
void ShopManager::Buy(int kind, int count) {
  const int price = BoosterPrice(kind, count);
  // This also guards the message tables below: a kind outside 0 to 3 has price 0 and never reaches
  // them as an index.
  if (price == 0) return;
  SquadController* squad = SquadController::instance.get();
  // Without a squad the message is dropped, but the purchase still goes through.
  auto toast = [squad](const char* text) {
    if (squad) squad->ShowToastMessage(text);
  };
  const int coins = tv::PlayerPrefs::GetInt(Corvane::Keys::kCoin);
  // Having exactly the price is enough.
  if (coins < price) {
    static const char* kShort[4] = {"You don't have sufficient coins to buy rockets",
                                    "You don't have sufficient coins to buy arrows",
                                    "You don't have sufficient coins to buy shields",
                                    "You don't have sufficient coins to buy rockets"};
    toast(kShort[kind]);
    return;
  }
  tv::PlayerPrefs::SetInt(Corvane::Keys::kCoin, coins - price);
  if (RemoteConfigController* rc = RemoteConfigController::instance.get())
    if (tv::Text* t = rc->menuCoinsText.get()) t->text = std::to_string(coins - price);
  PlayerManager* pm = PlayerManager::instance.get();
  struct Booster {
    const char* key;
    // A pointer to member lets the static table name each button without an instance; it is
    // applied to pm only when a player manager exists.
    tv::Ref<tv::GameObject> PlayerManager::*button;
  };
  static const Booster kBoosters[3] = {{Corvane::Keys::kRocketBooster, &PlayerManager::rocketBoosterBtn},
                                       {Corvane::Keys::kArrowBooster, &PlayerManager::arrowBoosterBtn},
                                       {Corvane::Keys::kShieldBooster, &PlayerManager::shieldBoosterBtn}};
  for (int i = 0; i < 3; ++i) {
    // Kind 3 passes for every row; kinds 0 to 2 match only their own row, so row order must follow
    // the kind numbers.
    if (kind != 3 && kind != i) continue;
    const int n = tv::PlayerPrefs::GetInt(kBoosters[i].key) + count;
    tv::PlayerPrefs::SetInt(kBoosters[i].key, n);
    if (pm) PlayerManager::SetBoosterLabel(pm->*kBoosters[i].button, n);
  }
  static const char* kDone[4] = {"Rockets added successfully", "Arrows added successfully",
                                 "Shields added successfully", "Boosters added successfully"};
  toast(kDone[kind]);
}

void ShopManager::BuyRockets(int rocketCount) { Buy(0, rocketCount); }
void ShopManager::BuyArrows(int arrowCount) { Buy(1, arrowCount); }
void ShopManager::BuyShields(int shieldCount) { Buy(2, shieldCount); }
void ShopManager::BuyComboBooster(int count) { Buy(3, count); }

// Until the rewarded flows pay for these, the request is the ad manager's reward flag and its
// rewarded ad, shown when one is loaded.
namespace {
void RequestBoosterVideo(bool AdsManager::*flag) {
  AdsManager* ads = AdsManager::instance.get();
  if (!ads) return;
  // The flag is raised before the ad is shown, and stays raised when no ad is loaded.
  ads->*flag = true;
  if (tv::ads::Ad* video = ads->rewardedAd.get(); video && video->IsLoaded()) video->Show();
}
}  // namespace

void ShopManager::ShowRewardedVideoForRocket() { RequestBoosterVideo(&AdsManager::watchVideoForRocket); }
void ShopManager::ShowRewardedVideoForArrow() { RequestBoosterVideo(&AdsManager::watchVideoForArrow); }
void ShopManager::ShowRewardedVideoForShield() { RequestBoosterVideo(&AdsManager::watchVideoForShield); }

namespace {
void SetActive(const tv::Ref<tv::GameObject>& go, bool on) {
  if (tv::GameObject* g = go.get()) g->SetActive(on);
}
// Accepts a null parent and returns null when there are too few children, so callers can pass a
// panel on without checking it first.
tv::GameObject* Child(tv::GameObject* go, int i) {
  if (!go || go->transform()->childCount() <= i) return nullptr;
  return go->transform()->GetChild(i)->gameObject();
}
void ShowSprite(tv::GameObject* go, const std::string& sprite) {
  if (go)
    if (auto* img = go->GetComponent<tv::Image>()) img->sprite = sprite;
}
}  // namespace

// Puts the gift box back to closed so that the next opening starts clean.
void ShopManager::NoThanksGiftButton() {
  tv::GameObject* panel = surpriseGiftBoxPanel.get();
  for (int i : {4, 3})
    if (tv::GameObject* c = Child(panel, i)) {
      // The tween has to stop before the scale is reset, or its next step would overwrite the
      // value.
      tv::DOKill(c->transform());
      c->transform()->SetLocalScale(tv::Vec3(1));
    }
  if (panel) panel->SetActive(false);
  ShowSprite(giftBoxObj.get(), giftBoxCloseSprite);
  SetActive(giftBoxEarnedReward, false);
  SetActive(giftboxContinueBtn, false);
}

// Gives up the collected keys, flushing that to storage first, then rebuilds the key box's
// starting state: icons shown, offer hidden, count at 0 and boxes closed.
void ShopManager::NoThanksKeyBtn() {
  tv::PlayerPrefs::SetInt(Corvane::Keys::kKeys, 0);
  tv::PlayerPrefs::Save();
  if (tv::GameObject* offer = keyWatchVideoImage.get()) {
    tv::DOKill(offer->transform());
    offer->SetActive(false);
  }
  if (tv::GameObject* row = keyUnlockImage.get()) {
    row->SetActive(true);
    for (int i = 0; i < 3; ++i)
      if (tv::GameObject* c = Child(row, i)) c->SetActive(true);
  }
  keyCountOpened = 0;
  SetActive(closeKeyText, false);
  SetActive(keyBoxContinueBtn, false);
  // Each box becomes clickable again with its closed picture showing and its revealed amount
  // hidden; entries whose object is gone are skipped.
  for (const tv::Ref<tv::GameObject>& box : keys) {
    tv::GameObject* b = box.get();
    if (!b) continue;
    if (auto* button = b->GetComponent<tv::Button>()) button->interactable = true;
    if (tv::GameObject* closed = Child(b, 0)) {
      ShowSprite(closed, keyBoxCloseImg);
      closed->SetActive(true);
    }
    if (tv::GameObject* open = Child(b, 1)) open->SetActive(false);
  }
  SetActive(keyRewardBoxPanel, false);
}
