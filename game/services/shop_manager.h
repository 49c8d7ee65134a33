#pragma once
// The start-up screen with its terms view, and the panels the shop, key box, gift box and rate-us
// prompt live in. Survives scene reloads; a copy in a reloaded scene removes itself.

#include <array>
#include <string>
#include <vector>

#include "game/economy/flying_coins.h"
#include "platform/engine/game_object.h"
#include "platform/engine/routine.h"

namespace tv {
class Text;
class Button;
}  // namespace tv

class ShopManager : public tv::Behaviour<ShopManager> {
 public:
  static tv::Ref<ShopManager> instance;
  // A native panel has been filled since the last native request.
  static bool isNatveAd;

  // Editor references. The start-up screen's child 0 is the loading view, children 2 and 3 the
  // terms view.
  tv::Ref<tv::GameObject> loadingPanel;
  tv::Ref<tv::Text> loadingText;
  tv::Ref<tv::GameObject> rateUsPanel, surpriseGiftBoxPanel, keyRewardBoxPanel, getBoosterShopPanel;
  tv::Ref<tv::Button> getBoosterCloseButton;
  // The key box: nine boxes (child 0 the closed box, child 1 the revealed amount with its text),
  // the row of three key icons, the video offer, the decline texts and the continue button.
  std::vector<tv::Ref<tv::GameObject>> keys;
  std::vector<int> itemValues;
  static int keyCountOpened;
  tv::Ref<tv::GameObject> keyUnlockImage, keyWatchVideoImage, closeKeyText, closeGifyBoxText, keyBoxContinueBtn;
  std::string keyBoxOpenImg = "gift", keyBoxCloseImg = "lock";
  // The gift box: its picture (child 0 shown once opened), the reward rising out of it, the amount.
  tv::Ref<tv::GameObject> giftBoxObj, giftBoxEarnedReward, giftboxContinueBtn;
  tv::Ref<tv::Text> giftBoxText;
  std::string giftBoxCloseSprite = "gift", giftBoxOpenSprite = "star";
  static bool watchVideoGiftBoxOpen;
  // Setting: where the terms-of-use and privacy-policy pages live ("https://host").
  std::string policySite;
  // The key boxes' flying coins (animatedCoinPrefab, maxCoins, coinsQueue, flight times, easing).
  FlyingCoinPool flyingCoins;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // The Play control of the terms view: accepts the terms (stored and flushed) and ends the launch
  // phase.
  void PlayBtn();
  // The terms view's links: the pages open in the browser through the host's link opener.
  void TermsCondiions();
  void PolicyPrivacy();
  // Hides the start-up screen.
  void HideLoadingPanel();
  // Opens the surprise gift box panel offered every fourth level.
  void ShowSurpriseGiftBox();
  // The decline controls of the gift box and of the key box (also the back key).
  void NoThanksGiftButton();
  void NoThanksKeyBtn();

  // The booster shop: a pack of `count` for coins (5 or 10; the combo also 15). A size without a
  // price does nothing; too few coins changes nothing and says so.
  void BuyRockets(int rocketCount);
  void BuyArrows(int arrowCount);
  void BuyShields(int shieldCount);
  void BuyComboBooster(int count);
  // The price of a pack, or 0 when the operation sells no pack of that size. kind: 0 rockets,
  // 1 arrows, 2 shields, 3 combo.
  static int BoosterPrice(int kind, int count);
  // The panel's video buttons: a rewarded video whose reward is one booster.
  void ShowRewardedVideoForRocket();
  void ShowRewardedVideoForArrow();
  void ShowRewardedVideoForShield();

  // Coin flights to the coin counter's icon: fills the pool (on start), four coins and the
  // "CoinCollect" sound for a key box's reward, any number of coins for a scene control.
  void PrepareCoins();
  void CoinAnimateReward(tv::Vec3 position);
  void AddCoins(tv::Vec3 position, int amount);

  static void ResetStatics();

 private:
  void Buy(int kind, int count);
  tv::Routine AnimateCoins(tv::Vec3 position, int amount);
};
