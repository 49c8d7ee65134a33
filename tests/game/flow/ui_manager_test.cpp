/*
 * Moves UIManager between its states, by button presses or by direct calls, and checks what each
 * change does to canvases, labels, stored keys and events. The state, the flags and the delegates
 * are static, while ui points at the instance of the loaded scene, so Menu() has to come first and
 * Run() after it. Keys stored before Menu() are what the scene starts from. Timed sequences
 * advance only while the engine steps, so a check made straight after a call sees the state before
 * any wait has ended.
 */
#include <gtest/gtest.h>

#include "game/economy/player_manager.h"
#include "game/flow/prefs_manager.h"
#include "game/flow/ui_manager.h"
#include "game/services/native_ads.h"
#include "game/services/remote_config_controller.h"
#include "game/services/shop_manager.h"
#include "platform/engine/time.h"
#include "platform/media/audio_bus.h"
#include "platform/ui/graphic.h"
#include "support/game_fixture.h"

namespace {

using Corvane::UIManager;
using State = UIManager::GameState;
namespace Keys = Corvane::Keys;

class UIManagerTest : public testsupport::GameSceneTest {
 protected:
  // A started scene in MENU.
  void Menu(int keys = 0) {
    // With keys at 0 the key count is left unwritten, as on a fresh install.
    SetInt(Keys::kTerms, 1);
    if (keys) SetInt(Keys::kKeys, keys);
    StartGame();
    FirstFrame();
    ui = UIManager::instance.get();
    ASSERT_NE(ui, nullptr);
  }
  void Run() {
    ASSERT_TRUE(Press("StartButton"));
    ASSERT_EQ(UIManager::gameState, State::GAME);
  }
  std::vector<std::string> KeySprites() {
    std::vector<std::string> out;
    // Sprites are listed in child order, so index i is the i-th key icon.
    for (tv::Transform* k : RemoteConfigController::instance->keysObj->transform()->children())
      out.push_back(k->gameObject()->GetComponent<tv::Image>()->sprite);
    return out;
  }
  int GameOverSounds() { return tv::AudioBus::Get().PlayCount("lose"); }

  UIManager* ui = nullptr;
};

TEST_F(UIManagerTest, FirstFrameEntersMenuWithOnlyTheMenuCanvas) {
  Menu();
  EXPECT_EQ(UIManager::gameState, State::MENU);
  EXPECT_TRUE(IsActive("MENU"));
  for (const char* c : {"GAME", "LEVELCOMPLETE", "GAMEOVER", "SETTINGS", "BoosterShopPanel"}) EXPECT_FALSE(IsActive(c)) << c;
  EXPECT_EQ(ui->canvases.size(), 6u);
  EXPECT_FALSE(UIManager::isGameStarted);
  EXPECT_EQ(RemoteConfigController::instance->menuCoinsText->text, "100");
}

TEST_F(UIManagerTest, MenuLabelsShowTheStoredLevelAndTheFormattedBalance) {
  // Levels are stored from 0 and shown from 1, so 4 reads as Level 5.
  SetInt(Keys::kLevel, 4);
  SetInt(Keys::kCoin, 12345);
  Menu();
  EXPECT_EQ(ui->levelnoStart->text, "Level 5");
  // Whatever else writes the label on the first frame, the menu shows the grouped amount.
  EXPECT_EQ(RemoteConfigController::instance->menuCoinsText->text, "12 345");
}

TEST_F(UIManagerTest, StartEntersGameAndSetsUpTheRun) {
  Menu();
  int gameSet = 0;
  UIManager::onGameSet.Add([&] { ++gameSet; });
  // The bar is filled by hand first, so that 0 after the start proves a reset.
  ui->progressBar->fillAmount = 0.7f;
  Run();
  EXPECT_EQ(gameSet, 1);
  EXPECT_TRUE(UIManager::isGameStarted);
  EXPECT_TRUE(IsActive("GAME"));
  EXPECT_FALSE(IsActive("MENU"));
  EXPECT_FLOAT_EQ(ui->progressBar->fillAmount, 0);
  EXPECT_EQ(ui->levelText->text, "1");
  EXPECT_FALSE(IsActive("Coins"));
  EXPECT_TRUE(IsActive("Keys"));
  EXPECT_FALSE(IsActive("UpgradeButton"));
  EXPECT_FALSE(IsActive("ColorSpinnerButton"));
  EXPECT_TRUE(IsActive("ArrowBoosterButton"));
  // The first level has nothing for a rocket to break.
  EXPECT_FALSE(IsActive("RocketBoosterButton"));
}

TEST_F(UIManagerTest, BoosterButtonsWithNoBoostersLeftAreHiddenAtRunStart) {
  // The arrow booster keeps its seeded 3, so its button stays and shows that the buttons are not
  // hidden as a group.
  SetInt(Keys::kRocketBooster, 0);
  SetInt(Keys::kShieldBooster, 0);
  Menu();
  Run();
  EXPECT_FALSE(IsActive("RocketBoosterButton"));
  EXPECT_FALSE(IsActive("ShieldBoosterButton"));
  EXPECT_TRUE(IsActive("ArrowBoosterButton"));
}

TEST_F(UIManagerTest, StartWhileTheColourWheelTurnsOnlyCountsTheEnemies) {
  Menu();
  tv::GameObject* enemy = tv::GameObject::Create("Enemy");
  // Enemies are counted by tag, so a bare object with the tag is enough.
  enemy->tag = "Enemy";
  // The press still reaches the button, but with this flag set the start goes no further than the
  // count: no event, no state change, and the menu stays up.
  PlayerManager::instance->isColorSpinning = true;
  int gameSet = 0;
  UIManager::onGameSet.Add([&] { ++gameSet; });
  EXPECT_TRUE(Press("StartButton"));
  EXPECT_EQ(ui->enemyTotCount, 1);
  EXPECT_EQ(UIManager::gameState, State::MENU);
  EXPECT_EQ(gameSet, 0);
  EXPECT_FALSE(UIManager::isGameStarted);
  EXPECT_TRUE(IsActive("MENU"));
  EXPECT_TRUE(IsActive("UpgradeButton"));
}

struct KeyCase {
  int keys;
  int collected;  // icons shown as collected
};
// GoogleTest finds this by argument-dependent lookup and prints a failing case as "3 keys" instead
// of raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.keys << " keys"; }
class UIManagerKeyTest : public UIManagerTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(UIManagerKeyTest, KeyIconsShowTheStoredKeysUpToThree) {
  Menu(GetParam().keys);
  Run();
  std::vector<std::string> sprites = KeySprites();
  ASSERT_EQ(sprites.size(), 3u);
  const std::string on = RemoteConfigController::instance->keysCollect;
  // Both sides are truth values: with 1 key, icon 0 must match and icons 1 and 2 must not.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sprites[size_t(i)] == on, i < GetParam().collected) << "key " << i;
}

// Four keys is the case past the three icons, and there none is shown as collected.
INSTANTIATE_TEST_SUITE_P(Counts, UIManagerKeyTest,
                         ::testing::Values(KeyCase{0, 0}, KeyCase{1, 1}, KeyCase{3, 3}, KeyCase{4, 0}));

TEST_F(UIManagerTest, GameOverRunsItsSequenceOnceAndTakesOneKey) {
  // Starting from two keys tells one deduction, which leaves 1, from a repeated one, which would
  // leave 0.
  Menu(2);
  Run();
  tv::GameObject* boss = tv::GameObject::Create("Boss");
  boss->tag = "BossEnemy";
  // The reference turns false once the object is destroyed, whereas the raw pointer could no
  // longer be used to ask.
  tv::Ref<tv::GameObject> bossRef(boss);
  int overSet = 0;
  UIManager::onGameoverSet.Add([&] { ++overSet; });
  const int sounds = GameOverSounds();
  ui->SetGameover();
  EXPECT_EQ(UIManager::gameState, State::GAMEOVER);
  EXPECT_FALSE(UIManager::isGameOverRetry);  // set by the sequence, after its wait
  StepSeconds(0.2f);
  EXPECT_TRUE(UIManager::isGameOverRetry);
  EXPECT_EQ(Int(Keys::kKeys), 1);
  EXPECT_EQ(store.saves, 1);
  EXPECT_EQ(GameOverSounds(), sounds + 1);
  EXPECT_FALSE(bossRef);
  EXPECT_TRUE(IsActive("GameOverPanelNew"));
  EXPECT_TRUE(IsActive("CoinDisplay"));
  EXPECT_FALSE(IsActive("RocketBoosterButton"));  // the in-play interface goes

  // A second game over in the same run recounts the enemies and nothing more.
  tv::GameObject::Create("Enemy")->tag = "Enemy";
  // The enemy just added makes the new count visible as 1, while the event, key, flush and sound
  // counts must stay where the first game over left them.
  ui->SetGameover();
  StepSeconds(0.5f);
  EXPECT_EQ(ui->enemyremCount, 1);
  EXPECT_EQ(overSet, 1);
  EXPECT_EQ(Int(Keys::kKeys), 1);
  EXPECT_EQ(store.saves, 1);
  EXPECT_EQ(GameOverSounds(), sounds + 1);
}

// The count must not drop to -1, and with no key taken there is nothing to flush.
TEST_F(UIManagerTest, GameOverWithNoKeysLeavesThemAtZeroWithoutAFlush) {
  Menu();
  Run();
  ui->SetGameover();
  StepSeconds(0.5f);
  EXPECT_EQ(Int(Keys::kKeys), 0);
  EXPECT_EQ(store.saves, 0);
}

TEST_F(UIManagerTest, GameOverPaysCoinsForTheEnemiesKilledInTheRun) {
  Menu();
  std::vector<tv::GameObject*> enemies;
  for (int i = 0; i < 5; ++i) {
    enemies.push_back(tv::GameObject::Create("Enemy"));
    enemies.back()->tag = "Enemy";
  }
  Run();
  EXPECT_EQ(ui->enemyTotCount, 5);
  // Destroyed after Run() has counted five. The step lets the removal take effect before the game
  // over counts again: 5 - 3 = 2 kills, 2 x 2 = 4 coins, 100 + 4 = 104 stored and 8 as the double.
  tv::Destroy(enemies[0]);
  tv::Destroy(enemies[1]);
  engine->Step();
  ui->SetGameover();
  StepSeconds(1.5f);
  // Two kills at 2 coins each.
  EXPECT_EQ(PlayerManager::instance->totalCoins, 4);
  EXPECT_EQ(Int(Keys::kCoin), 104);
  EXPECT_EQ(NativeAds::instance->coinEarnedLevelTxt->text, "4");
  EXPECT_EQ(NativeAds::instance->coinDoubleEarnedTxt->text, "8");
  // The flag tells the two kinds of pay apart: a win sets it, a loss leaves it false.
  EXPECT_FALSE(NativeAds::isWatchVidCoinDoubleLvlComplete);
}

TEST_F(UIManagerTest, RetryButtonAppearsAfterFourSecondsOfRealTime) {
  Menu();
  Run();
  ui->SetGameover();
  // The sequence gets going while game time still runs. The checks then fall at 3.9 s and 4.3 s,
  // either side of the four-second wait.
  StepSeconds(0.2f);
  tv::Time::SetTimeScale(0);  // game time stopped: the wait is in real time
  StepSeconds(3.7f);
  EXPECT_FALSE(IsActive("RetryButton"));
  StepSeconds(0.4f);
  EXPECT_TRUE(IsActive("RetryButton"));
}

TEST_F(UIManagerTest, LevelCompleteStoresTheNextLevelAndRevealsNext) {
  Menu();
  Run();
  // Set as if left over from an earlier game over, to show that winning clears it.
  UIManager::isGameOverRetry = true;
  ui->SetLevelComplete();
  EXPECT_EQ(UIManager::gameState, State::LEVELCOMPLETE);
  EXPECT_FALSE(UIManager::isGameOverRetry);
  EXPECT_EQ(Int(Keys::kLevel), 1);
  EXPECT_TRUE(IsActive("LevelCompletePanel"));
  EXPECT_TRUE(IsActive("Coins"));
  EXPECT_TRUE(NativeAds::isWatchVidCoinDoubleLvlComplete);
  // The two checks, at 3.8 s and 4.2 s, enclose the four-second wait before the button.
  StepSeconds(3.8f);
  EXPECT_FALSE(IsActive("NextButton"));
  StepSeconds(0.4f);
  EXPECT_TRUE(IsActive("NextButton"));
  EXPECT_FALSE(IsActive("RateUsPanel"));  // level 1 is not a fourth level
}

// levelBefore is the stored level before the win, which adds one: 3 becomes 4 and 7 becomes 8,
// both multiples of four, so the panel shows; 4 becomes 5 and it doesn't. A stored rating of 1
// keeps it hidden even on a fourth level.
struct RateCase {
  int levelBefore;
  int rated;
  bool shown;
};
void PrintTo(const RateCase& c, std::ostream* os) { *os << "level " << c.levelBefore << " rated " << c.rated; }
class UIManagerRateTest : public UIManagerTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(UIManagerRateTest, RateUsComesAfterEveryFourthLevelUntilRated) {
  SetInt(Keys::kLevel, GetParam().levelBefore);
  SetInt(Keys::kRateUs, GetParam().rated);
  Menu();
  Run();
  ui->SetLevelComplete();
  // Checked without a step, so the panel has to be decided within the call itself.
  EXPECT_EQ(IsActive("RateUsPanel"), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Levels, UIManagerRateTest,
                         ::testing::Values(RateCase{3, 0, true}, RateCase{4, 0, false}, RateCase{7, 0, true},
                                           RateCase{3, 1, false}));

TEST_F(UIManagerTest, SettingsOpenAndCloseBackToMenu) {
  Menu();
  int settingsSet = 0, menuSet = 0;
  // The listeners are added after Menu(), so the first entry into MENU is not counted and the
  // single menu event is the one from closing the settings.
  UIManager::onSettingsSet.Add([&] { ++settingsSet; });
  UIManager::onMenuSet.Add([&] { ++menuSet; });
  ASSERT_TRUE(Press("SettingsButton"));
  EXPECT_EQ(UIManager::gameState, State::SETTINGS);
  EXPECT_TRUE(IsActive("SETTINGS"));
  EXPECT_FALSE(IsActive("MENU"));
  ASSERT_TRUE(Press("SettingsCloseButton"));
  EXPECT_EQ(UIManager::gameState, State::MENU);
  EXPECT_TRUE(IsActive("MENU"));
  EXPECT_EQ(settingsSet, 1);
  EXPECT_EQ(menuSet, 1);
}

TEST_F(UIManagerTest, EntryDelegatesReachTheInstanceAndLeaveWithIt) {
  Menu();
  // The delegates are static but act on the live instance. They have to lose their listeners when
  // it is destroyed, or a later call would reach a dead object.
  UIManager::updateProgressBarDelegate.Invoke(0.25f);
  EXPECT_FLOAT_EQ(ui->progressBar->fillAmount, 0.25f);
  UIManager::setGameDelegate.Invoke();
  EXPECT_EQ(UIManager::gameState, State::GAME);
  tv::Destroy(ui->gameObject());
  engine->Step();
  EXPECT_FALSE(UIManager::setGameoverDelegate.HasListeners());
  EXPECT_FALSE(UIManager::updateProgressBarDelegate.HasListeners());
  EXPECT_FALSE(UIManager::instance);
}

TEST_F(UIManagerTest, ShowCanvasWithNothingToShowHidesEveryEntry) {
  Menu();
  // With null as the canvas to show, no entry matches, so all of them end up hidden.
  UIManager::ShowCanvas(ui->canvases, nullptr);
  for (const char* c : {"MENU", "GAME", "LEVELCOMPLETE", "GAMEOVER", "SETTINGS"}) EXPECT_FALSE(IsActive(c)) << c;
}

TEST_F(UIManagerTest, NextCallbackCreditsTheLevelCoinsAndReloads) {
  Menu();
  Run();
  // The pay is set by hand, as no level is won here; the callback adds it to the balance, 100 + 30
  // = 130.
  PlayerManager::instance->totalCoins = 30;
  const int loads = engine->sceneLoadCount();
  ui->NextLevelButtonCallback();
  EXPECT_EQ(UIManager::gameState, State::MENU);
  EXPECT_EQ(Int(Keys::kCoin), 130);
  // The callback only asks for the reload, so the load count is read after a step has carried it
  // out.
  engine->Step();
  EXPECT_EQ(engine->sceneLoadCount(), loads + 1);
}

}  // namespace
