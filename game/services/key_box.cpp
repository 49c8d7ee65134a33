// The key box, the surprise gift box and the rate-us link of the shop service.

#include "game/economy/player_manager.h"
#include "game/flow/prefs_manager.h"
#include "game/services/ads_manager.h"
#include "game/services/remote_config_controller.h"
#include "game/services/shop_manager.h"
#include "game/squad/squad_controller.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/services/host_bridge.h"
#include "platform/store/player_prefs.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_tweens.h"

namespace K = Corvane::Keys;

namespace {

constexpr const char* kOffline = "Please check your internet connection and try again..!";
constexpr const char* kStorePage = "market://details?id=com.quillmarsh.tarnvale";

void SetActive(tv::GameObject* go, bool on) {
  if (go) go->SetActive(on);
}
// Gives null for a missing object or too few children. The helpers here accept null, so a call on
// an absent child simply does nothing.
tv::GameObject* Child(tv::GameObject* go, int i) {
  if (!go || go->transform()->childCount() <= i) return nullptr;
  return go->transform()->GetChild(i)->gameObject();
}
void ShowSprite(tv::GameObject* go, const std::string& sprite) {
  if (go)
    if (auto* img = go->GetComponent<tv::Image>()) img->sprite = sprite;
}
void SetInteractable(tv::GameObject* go, bool on) {
  if (go)
    if (auto* b = go->GetComponent<tv::Button>()) b->interactable = on;
}
void Toast(const std::string& text) {
  if (SquadController* squad = SquadController::instance.get()) squad->ShowToastMessage(text);
}
// Minus one loops without end; for the key offer, ResetKeysCountAfterWatchVideo is what kills the
// tween.
void LoopPunch(tv::GameObject* go) {
  if (go)
    tv::DOPunchScale(go->transform(), tv::Vec3(0.1f), 0.6f, 4, 1).SetEase(tv::EaseType::Flash).SetLoops(-1);
}
tv::Text* TextOf(tv::GameObject* go) { return go ? go->GetComponentInChildren<tv::Text>(true) : nullptr; }

}  // namespace

// ---- key box ----

void ShopManager::KeyBoxOpenShowPanel() {
  CreateItemsKey();
  SetActive(keyWatchVideoImage.get(), false);
  SetActive(keyUnlockImage.get(), true);
  if (RemoteConfigController* rc = RemoteConfigController::instance.get()) SetActive(rc->coinsObj.get(), true);
  SetActive(keyRewardBoxPanel.get(), true);
  if (AdsManager* ads = AdsManager::instance.get()) ads->HideBannerAd();
}

// The amounts are rolled once and kept in itemValues, so the number written on a box's hidden
// label is the one OpenKeyGiftBox pays later.
void ShopManager::CreateItemsKey() {
  if (RemoteConfigController* rc = RemoteConfigController::instance.get()) SetActive(rc->coinsObj.get(), true);
  itemValues.clear();
  for (size_t i = 0; i < keys.size(); ++i) itemValues.push_back(tv::Random::Range(10, 51));
  for (size_t i = 0; i < keys.size(); ++i)
    if (tv::Text* t = TextOf(Child(keys[i].get(), 1))) t->text = std::to_string(itemValues[i]);
}

// Spends one key on one box, and refuses without a key, for an index outside the boxes or before
// amounts exist. With three keys and nine boxes, the first two taps leave 2 and 1 keys and return
// early; the third leaves 0 with three boxes open, so the video offer appears instead of the
// continue button.
void ShopManager::OpenKeyGiftBox(int index) {
  if (tv::PlayerPrefs::GetInt(K::kKeys) <= 0) return;
  if (index < 0 || size_t(index) >= keys.size() || size_t(index) >= itemValues.size()) return;
  tv::GameObject* box = keys[size_t(index)].get();
  if (!box) return;
  ++keyCountOpened;
  StartRoutine(OpenBox(index));
  // The payment does not wait for the box to open on screen: IncrementCoins stores the new balance
  // as it starts, and only the label takes time to catch up.
  if (RemoteConfigController* rc = RemoteConfigController::instance.get())
    rc->IncreaseTotalCoins(itemValues[size_t(index)]);
  CoinAnimateReward(box->transform()->position());
  const int left = tv::PlayerPrefs::GetInt(K::kKeys) - 1;
  tv::PlayerPrefs::SetInt(K::kKeys, left);
  SetInteractable(box, false);
  // The remaining count is also the index of the key picture to hide: going from 3 keys to 2 hides
  // child 2. A surplus key with no picture of its own hides nothing.
  SetActive(Child(keyUnlockImage.get(), left), false);
  // Keys left over once every box is open (a store holding more than nine) end the box too: the
  // panel would otherwise have no way out.
  if (left > 0 && keyCountOpened < int(keys.size())) return;
  // No box may be tapped once the keys or the boxes run out. After a video,
  // ResetKeysCountAfterWatchVideo turns the unopened ones back on.
  for (const tv::Ref<tv::GameObject>& b : keys) SetInteractable(b.get(), false);
  if (keyCountOpened >= int(keys.size())) {
    SetActive(keyBoxContinueBtn.get(), true);
    SetActive(keyWatchVideoImage.get(), false);
  } else {
    SetActive(keyWatchVideoImage.get(), true);
    LoopPunch(keyWatchVideoImage.get());
    StartRoutine(DeclineText("Key"));
  }
  SetActive(keyUnlockImage.get(), false);
}

// Relies on the caller having checked the index. Swaps the closed picture for the open one, then
// after 0.4 seconds of real time shows the prize, so it also finishes while game time stands
// still.
tv::Routine ShopManager::OpenBox(int index) {
  tv::GameObject* box = keys[size_t(index)].get();
  ShowSprite(Child(box, 0), keyBoxOpenImg);
  co_await tv::WaitSecondsRealtime(0.4f);
  // Looked up again because the box may have been destroyed during the wait, which would leave the
  // earlier pointer dangling.
  box = keys[size_t(index)].get();
  SetActive(Child(box, 0), false);
  SetActive(Child(box, 1), true);
}

// Makes both decline texts transparent, then after four real seconds fades in the one asked for; a
// value other than "Key" means the gift box. The string is taken by value because the routine
// outlives the call: a reference to the temporary made from "Key" would dangle after the wait.
tv::Routine ShopManager::DeclineText(std::string value) {
  for (tv::GameObject* go : {closeKeyText.get(), closeGifyBoxText.get()})
    if (tv::Text* t = TextOf(go)) tv::DOFade(t, 0, 0.01f);
  co_await tv::WaitSecondsRealtime(4);
  tv::GameObject* go = value == "Key" ? closeKeyText.get() : closeGifyBoxText.get();
  SetActive(go, true);
  if (tv::Text* t = TextOf(go)) tv::DOFade(t, 0.5f, 0.4f).SetEase(tv::EaseType::Flash);
}

// Both callers record what the video is to pay before they come here, since the video may start as
// soon as it arrives.
void ShopManager::VideoNotReady() {
  if (AdsManager* ads = AdsManager::instance.get()) ads->RequestRewardVideoAdGameRewards();
  if (RemoteConfigController* rc = RemoteConfigController::instance.get()) SetActive(rc->commonLoadingPanel.get(), true);
  Toast(kOffline);
}

void ShopManager::WatchVideoKeyDoubleReward() {
  // The key box and the gift box share one rewarded placement, and a stored 1 marks a gift box
  // request. Clearing it first keeps an older gift box request from being mixed up with this one.
  tv::PlayerPrefs::SetInt(K::kWatchVideoGiftBoxOpen, 0);
  AdsManager* ads = AdsManager::instance.get();
  if (!ads) return;
  if (ads->IsRewardedAdLoadedGame()) {
    ads->watchVideoForkeyDouble = true;
    ads->ShowRewardedAdGame(ads->watchVideoForkeyDouble);
    return;
  }
  // The video that loads while the overlay is up plays at once; it pays what was asked for.
  ads->watchVideoForkeyDouble = true;
  VideoNotReady();
}

void ShopManager::ResetKeysCountAfterWatchVideo() {
  // Sets the stock to two rather than adding to it, matching the two key pictures shown below.
  // OpenKeyGiftBox makes the video offer only when no key is left, so no held key is lost.
  tv::PlayerPrefs::SetInt(K::kKeys, 2);
  // A closed picture that is still active marks an unopened box. OpenBox hides that picture, so
  // boxes already paid stay disabled and cannot pay twice.
  for (const tv::Ref<tv::GameObject>& b : keys)
    if (tv::GameObject* closed = Child(b.get(), 0); closed && closed->activeSelf()) SetInteractable(b.get(), true);
  if (tv::GameObject* row = keyUnlockImage.get()) {
    row->SetActive(true);
    SetActive(Child(row, 0), true);
    SetActive(Child(row, 1), true);
  }
  SetActive(closeKeyText.get(), false);
  if (tv::GameObject* offer = keyWatchVideoImage.get()) {
    // Ends the endless punch from LoopPunch before the offer is hidden; otherwise the next offer
    // would start a second one on top of it.
    tv::DOKill(offer->transform());
    offer->SetActive(false);
  }
}

// ---- surprise gift box ----

void ShopManager::ShowSurpriseGiftBox() {
  tv::GameObject* panel = surpriseGiftBoxPanel.get();
  if (!panel) return;
  panel->SetActive(true);
  // Child 4 has to be switched on again because CollectSurpriseBoxReward hides it when a reward is
  // taken.
  SetActive(Child(panel, 4), true);
  if (tv::GameObject* box = Child(panel, 3)) {
    tv::Transform* t = box->transform();
    // The panel can be shown many times, so earlier loops on the box are ended before three new
    // endless ones start; without this they would pile up.
    tv::DOKill(t, true);
    tv::DOPunchRotation(t, tv::Vec3(1), 1, 2, 1).SetEase(tv::EaseType::InFlash).SetLoops(-1);
    tv::DOPunchScale(t, tv::Vec3(0, 0.05f, 0), 1, 4, 1).SetEase(tv::EaseType::InFlash).SetLoops(-1);
    tv::DOLocalJump(t, tv::Vec3(-50, 5, 0), 10, 2, 2).SetEase(tv::EaseType::InFlash).SetLoops(-1);
  }
  if (AdsManager* ads = AdsManager::instance.get()) ads->HideBannerAd();
  LoopPunch(Child(panel, 4));
  StartRoutine(DeclineText("Gift"));
}

void ShopManager::OpenGiftBoxWatchVideo() {
  // The marker is cleared before the check for the ad service and set to 1 only after it, so no
  // gift box request stays stored when there is no service to play a video.
  tv::PlayerPrefs::SetInt(K::kWatchVideoGiftBoxOpen, 0);
  AdsManager* ads = AdsManager::instance.get();
  if (!ads) return;
  watchVideoGiftBoxOpen = true;
  tv::PlayerPrefs::SetInt(K::kWatchVideoGiftBoxOpen, 1);
  if (ads->IsRewardedAdLoadedGame()) {
    ads->ShowRewardedAdGame(watchVideoGiftBoxOpen);
    return;
  }
  // As with the key box: the video that arrives under the overlay opens the box.
  VideoNotReady();
}

// Draws one reward, pays it and plays the opening. The payment is made during the call itself, so
// it does not depend on the animation finishing.
void ShopManager::CollectSurpriseBoxReward() {
  tv::GameObject* panel = surpriseGiftBoxPanel.get();
  tv::GameObject* reward = giftBoxEarnedReward.get();
  if (reward) {
    // The reward is shrunk to nothing and lowered before it is switched on, so it does not flash
    // at its last pose; the tweens below then grow it to full size and lift it from -100 to 150 in
    // one second.
    reward->transform()->SetLocalScale(tv::Vec3(0));
    reward->transform()->SetLocalPosition(tv::Vec3(0, -100, 0));
    reward->SetActive(true);
  }
  if (tv::Text* t = giftBoxText.get()) t->transform()->SetLocalScale(tv::Vec3(1));
  SetActive(Child(panel, 4), false);
  SetActive(Child(giftBoxObj.get(), 0), true);
  if (reward) {
    tv::DOScale(reward->transform(), 1.0f, 1).SetEase(tv::EaseType::Linear);
    tv::DOLocalMoveY(reward->transform(), 150, 1).SetEase(tv::EaseType::Linear);
  }
  // One number picks both the prize and its picture: 1 is coins, 2 shield, 3 rocket and the
  // default arrow. With r = 3 the rocket count rises by one and picture 2 is shown, so
  // giftBoxRewardObj must keep this same order.
  const int r = tv::Random::Range(1, 5);
  // Used for the coin prize alone; a booster is paid as a single piece.
  const int c = tv::Random::Range(10, 101);
  ShowSprite(giftBoxObj.get(), giftBoxOpenSprite);
  std::string text = "x1";
  const char* booster = nullptr;
  switch (r) {
    case 1:
      text = "x" + std::to_string(c);
      if (RemoteConfigController* rc = RemoteConfigController::instance.get()) rc->IncreaseTotalCoins(c);
      break;
    case 2: booster = K::kShieldBooster; break;
    case 3: booster = K::kRocketBooster; break;
    default: booster = K::kArrowBooster; break;
  }
  if (booster) tv::PlayerPrefs::SetInt(booster, tv::PlayerPrefs::GetInt(booster) + 1);
  if (tv::Text* t = giftBoxText.get()) t->text = text;
  ShowSprite(reward, giftBoxRewardObj[size_t(r - 1)]);
  tv::Log::Info("surprise gift box: {} {}", booster ? booster : "coins", text);
  // Comes after the store has been written, so that the refresh can take in the booster just won.
  if (PlayerManager* pm = PlayerManager::instance.get()) pm->UpdateBoosterCount();
  if (tv::GameObject* box = giftBoxObj.get()) tv::DOKill(box->transform());
  SetActive(giftboxContinueBtn.get(), true);
  SetActive(closeGifyBoxText.get(), false);
}

// ---- rate us, plain video ----

void ShopManager::RateUs() {
  if (!tv::Network::IsReachable()) {
    Toast(kOffline);
    return;
  }
  // Records that the store page was opened, not that a rating was given. ShowNextLevelButton stops
  // offering the rating panel once this is set; an offline tap returns earlier, so the offer can
  // come back.
  tv::PlayerPrefs::SetInt(K::kRateUs, 1);
  tv::Links::OpenURL(kStorePage);
}

void ShopManager::ShowRewardedVideo() {
  AdsManager* ads = AdsManager::instance.get();
  if (!ads) return;
  // ShowRewardedAd reports through a reference and so needs a variable, though its value does not
  // matter here.
  bool unused = false;
  ads->ShowRewardedAd(unused);
}
