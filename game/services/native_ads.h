#pragma once
// The level-end screens (level complete and game over) with their coin labels and their delayed
// next and retry buttons, and the native ad panels shown on them. Survives scene reloads; a copy in a
// reloaded scene removes itself.
//
// Native ads are loaded ahead through the ad network and fill the panel's picture and texts when
// a screen opens; all three placements share the most recently loaded ad.

#include <string>
#include <vector>

#include "game/economy/flying_coins.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/engine/routine.h"
#include "platform/services/ad_network.h"

namespace tv {
class Text;
class Button;
class RawImage;
}  // namespace tv

class NativeAds : public tv::Behaviour<NativeAds> {
 public:
  static tv::Ref<NativeAds> instance;
  // The double-coins offer belongs to the level-complete screen (set on a win, cleared on a loss).
  static bool isWatchVidCoinDoubleLvlComplete;

  // Loaded-and-waiting flags of the three placements.
  bool nativeLoadedgameover = false;
  bool nativeadloadedtestId = false;
  bool nativeadloadedexitgame = false;

  // The most recently loaded native ad, and the loaders of the pending requests.
  tv::ads::AdPtr adNative;
  std::vector<tv::ads::AdPtr> loaders;
  // Level-end panel and exit panel parts the ad fills.
  tv::Ref<tv::RawImage> adIcon, adChoices, adImage, adIconexit, adChoicesexit, adImageexit;
  tv::Ref<tv::Text> adHeadline, adAdvertiser, adCallToAction, adHeadlineexit, adAdvertiserexit, adCallToActionexit;

  // Editor values.
  bool isTestAds = false, isNativeAdGameover = false, isNativeAdExitgame = false;
  std::string idNative, idNativegame, idNativeexit;
  tv::Ref<tv::GameObject> nativeAdPanelgameover, nativepanelexitgame, exitBgClose;
  tv::Ref<tv::Button> levelCompleteNextButton, continueGameButton, retryButton, tryAgainContinue,
      gameQuitNativeAdCloseButton;
  tv::Ref<tv::Text> coinEarnedLevelTxt, coinDoubleEarnedTxt;
  tv::Ref<tv::GameObject> coinDisplay, gameOverPanelNew, gameOverPanel, levelCompletePanel;
  int maxCoins = 5;
  // The end screens' flying coins; they fly to targetPosition, taken from the coin counter's icon
  // before each flight so it follows the screen's layout.
  FlyingCoinPool flyingCoins;
  float spread = 60;  // random offset along x from the start position, either way
  tv::Vec3 targetPosition{0};

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Requests: the level-end ad (and the test ad), and the exit ad (or the test ad).
  void RequestNativeAd();
  void RequestNativeExitAd();
  // Fills and shows the level-end panel when a game-over or test ad is waiting.
  void LoadNativeAd();
  // Fills and shows the exit panel when an exit or test ad is waiting.
  void LoadExitNativeAd();
  // The exit panel's close control: back to the menu, and the next exit ad requested.
  void CloseExitNativeAdPanel();
  void QuitGame();
  // Level-end screen controls.
  void NextLevelButton();
  void RetryButtonCallback();
  void GiftRewardsShow();
  // Coin labels of the end screens; both credit the level's coins through the coin counter.
  void CoinEarnedLevelComplete();
  void CoinEarnedGameOver();
  // Delayed appearance (4 s of real time) of the next and retry buttons.
  void ShowNextLevelButton();
  void ShowRetryButtonClicked();

  // Coin flights: the pool (filled on start), `amount` coins from `position` to the coin counter,
  // and the level-end reward's five coins with the "CoinCollect" sound.
  void PrepareCoins();
  void Animate(tv::Vec3 collectedCoinPosition, int amount);
  void CoinAnimateReward();
  void AddCoins(tv::Vec3 collectedCoinPosition, int amount);

  static void ResetStatics();

 private:
  void CoinLabels();
  enum class Placement { GameOver, Exit, Test };
  void Request(Placement placement, const std::string& unitId);
  // Puts the ad's pictures and texts into the given parts; false when the ad has no picture.
  bool Fill(tv::RawImage* icon, tv::RawImage* choices, tv::RawImage* image, tv::Text* headline, tv::Text* advertiser,
            tv::Text* callToAction);
  void StopCoinPulse();
  tv::Routine LevelButtonShowAnim();
  tv::Routine GameOverButtonShowAnim();
};
