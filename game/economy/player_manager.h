#pragma once
// The gameplay scene's economy component: first-launch seeding of the stored counts, the menu's coin
// figures, the paid squad upgrade (one more starting runner for good, each at a price 200 above the
// last), the in-play buttons that a run hides, and the coins paid at the end of a level: per
// surviving runner on a win, per enemy killed on a loss. One per scene.
//
// The pay is wired to the state machine: UIManager::SetLevelComplete calls CoinEarnedLevelComplete,
// and UIManager's game over calls CoinEarnedGameOver with enemyTotCount - enemyremCount, the objects
// tagged "Enemy" counted when the run starts and again at game over. So an enemy counts as killed
// once its object is destroyed (or untagged) before the game over; nothing else needs telling.

#include <string>

#include "platform/engine/game_object.h"

namespace tv {
class Text;
class Image;
}  // namespace tv

class PlayerManager : public tv::Behaviour<PlayerManager> {
 public:
  static tv::Ref<PlayerManager> instance;
  // Price of the next squad upgrade; 200 until the stored price is read at start.
  static int CoinLvl;

  // Editor values.
  int totalRunnerLimit = 10;
  float coinsMultiplyLvlComplete = 1;
  float coinsMultiplyGOver = 1;
  float shieldOnSeconds = 10;
  std::string privacyPolicySite;  // https address; the page is its "/privacy-policy/"
  tv::Ref<tv::Text> CoinTxt;
  tv::Ref<tv::Image> playerImage;
  std::string runnerDoubleSprite = "upgrade", runnerDoubleGraySprite = "upgrade_gray";
  tv::Ref<tv::GameObject> runnerDoubleBtn;
  tv::Ref<tv::GameObject> colorSpinnerBtn;
  tv::Ref<tv::GameObject> colorVideoBtn;
  // The runners' parent of the squad: its child count is the runner count.
  tv::Ref<tv::GameObject> squadRunners;
  tv::Ref<tv::GameObject> uiCanvas;      // in-play interface; its children go at game over
  tv::Ref<tv::GameObject> gameOverPanel;
  tv::Ref<tv::GameObject> boosterShopPanel;
  tv::Ref<tv::GameObject> shieldOn;
  tv::Ref<tv::GameObject> shieldBoosterBtn, arrowBoosterBtn, rocketBoosterBtn;

  // Run time.
  int totalCoins = 0;
  bool isColorSpinning = false;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Adds the bought runners ("PlayerCount") to the squad and settles it into formation.
  void LoadPlayerRunnerData();
  // One formation pass per runner, so the squad starts most of the way to its spiral.
  void SetRunnerPositionOnStart();
  // Squad settings for the run: the formation's radius and angle factors.
  void SetRunnerFormationOnGamePlay();
  // Shrinks the three booster buttons to their in-run size.
  void ScaleBoostersButtons();
  // The upgrade button: buys one more starting runner when the balance covers CoinLvl, otherwise
  // only shows the grey button.
  void PlayerAddLevel();
  // Stores the new upgrade count and balance and raises the price by 200.
  void SavePlayerAddData(int lvl, int Coin);
  // Refreshes the upgrade button's look after the coin counter finished.
  void UpdateCoins();
  // Level rewards: computed, shown on the result panel and credited through the coin counter.
  void CoinEarnedLevelComplete();
  void CoinEarnedGameOver(int count);
  void QuitGame();
  // The result screens' offer: the level's coins once more for a rewarded video.
  void WatchVideoForDoubleCoins();
  // Opens the privacy-policy page in the browser.
  void policyTerms();
  // True unless the platform reports the network as not reachable.
  static bool InternetStatus();

  // Round to the nearest integer, halves to the even neighbour (10.5 → 10, 11.5 → 12).
  static int RoundCoins(float value);

  static void ResetStatics();

 private:
  void RefreshUpgradeButton();
};
