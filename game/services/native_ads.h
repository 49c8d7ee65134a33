#pragma once
// The level-end screens (level complete and game over) with their coin labels and their delayed
// next and retry buttons, and the native ad panels shown on them. Survives scene reloads; a copy in a
// reloaded scene removes itself.
//
// The ad requests and the filling of the panels from a loaded native ad come with the advertising
// work; until an ad is loaded the panels simply stay without one.

#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/routine.h"

namespace tv {
class Text;
class Button;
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

  // Editor values.
  bool isTestAds = false, isNativeAdGameover = false, isNativeAdExitgame = false;
  std::string idNative, idNativegame, idNativeexit;
  tv::Ref<tv::GameObject> nativeAdPanelgameover, nativepanelexitgame, exitBgClose;
  tv::Ref<tv::Button> levelCompleteNextButton, continueGameButton, retryButton, tryAgainContinue,
      gameQuitNativeAdCloseButton;
  tv::Ref<tv::Text> coinEarnedLevelTxt, coinDoubleEarnedTxt;
  tv::Ref<tv::GameObject> coinDisplay, gameOverPanelNew, gameOverPanel, levelCompletePanel;
  int maxCoins = 5;

  void Awake() override;
  void OnDestroy() override;

  // Fills and shows the level-end panel when a game-over or test ad is waiting.
  void LoadNativeAd();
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

  static void ResetStatics();

 private:
  void CoinLabels();
  void StopCoinPulse();
  tv::Routine LevelButtonShowAnim();
  tv::Routine GameOverButtonShowAnim();
};
