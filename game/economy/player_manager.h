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

#include <ctime>
#include <string>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/routine.h"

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
  // The colour wheel: the graphic that turns, the colour number of every segment in angular order
  // (segment i at i × anglePerItem degrees) and the burst played on a new colour (its first two
  // children carry particle effects).
  tv::Ref<tv::GameObject> wheel;
  std::vector<int> color = {1, 2, 3, 4, 5, 6, 7, 8};
  tv::Ref<tv::GameObject> colorEffect;

  // Run time.
  int totalCoins = 0;
  bool isColorSpinning = false;
  // The colour wheel: whole degrees per segment (360 / segments, cut), the segment and full turns
  // of the current spin, the spins made (re-spins included) since the scene started.
  float anglePerItem = 45;
  int itemNumber = 0;
  int randomTime = 0;
  int spinsMade = 0;
  // The 24-hour timer for the next free spin, to the second.
  std::time_t currentDate = 0, spinTimerEndDate = 0;
  long long timeSpan = 0;
  bool isSpinTimerStarted = false;
  // Booster use in this scene (the bot's report).
  int rocketsUsed = 0, arrowsUsed = 0, shieldsUsed = 0;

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

  // The booster buttons: use one booster during a run, open the shop on that booster's entry when
  // none is left (on the menu only), or say why it cannot be used now.
  void SetRocketOn();
  void SetArrowOn();
  void SetShieldOn();
  // The rocket button only in a level with something for a rocket to break (on start, and when the
  // exit prompt gives the menu back).
  void ShowRocketButtonForTargets();
  // Writes the three stored counts into the buttons' labels.
  void UpdateBoosterCount();
  // Writes one count into its button's label (child 0 of the button carries the text).
  static void SetBoosterLabel(const tv::Ref<tv::GameObject>& button, int count);
  // The shield's time left as a fraction of shieldOnSeconds (1 full, 0 over).
  float ShieldFill() const;

  // The colour wheel.
  void startSpin();
  void SpinForFree();
  void SpinTheWheel(float time, float maxAngle);
  static void ParticleColorEffect(int color, tv::GameObject* effect);
  // The burst colour of a colour number 1 to 8 (alpha 1); false for any other number.
  static bool BurstColor(int color, tv::Color& out);
  void checkFreeSpinAvailable();
  void AddNextSpin();
  void SetFreeSpinCount(int count);
  int GetFreeSpinCount() const;
  void enableFreeSpin();
  // Local now as "MM/dd/yyyy HH:mm:ss"; n is not used.
  static std::string GetCurrentTime(int n = 0);
  // Whole seconds from now to targetTime, cut toward zero.
  static long long totalSeconds(std::time_t targetTime);
  // The stored squad colour on the runner template (and so on the whole squad).
  void ApplySquadColor();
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
  // Opens the booster shop showing only entry `entry` (0 rocket, 1 arrow, 2 shield); MENU only.
  void OpenBoosterShop(int entry);
  void Toast(const std::string& text);
  tv::Routine ShieldPowerIsOn();
  tv::Routine onrotatecompleted();
  tv::Routine SpinCountdown();
  float shieldTimeLeft_ = 0;
};
