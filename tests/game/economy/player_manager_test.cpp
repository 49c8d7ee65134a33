/*
 * Buys runner upgrades and ends levels through the scene's own buttons and UIManager, then
 * compares stored keys, labels and the size of the squad. kCoin holds the balance, kPlayerCoins
 * the price of the next upgrade and kPlayerCount the upgrades taken; a purchase changes all three.
 * A test that needs another starting point stores its keys before Menu(), because the scene starts
 * from them. Reload() repeats the start on the same store, which shows what carries over to a
 * later level.
 */
#include <gtest/gtest.h>

#include "game/economy/player_manager.h"
#include "game/flow/prefs_manager.h"
#include "game/flow/ui_manager.h"
#include "game/services/native_ads.h"
#include "game/services/remote_config_controller.h"
#include "game/squad/squad_controller.h"
#include "game/squad/squad_formation.h"
#include "platform/media/audio_bus.h"
#include "platform/ui/graphic.h"
#include "support/game_fixture.h"

namespace {

namespace Keys = Corvane::Keys;
using Corvane::UIManager;

class PlayerManagerTest : public testsupport::GameSceneTest {
 protected:
  // Returns void because the ASSERT macros can only be used in functions that return nothing.
  void Menu() {
    SetInt(Keys::kTerms, 1);
    StartGame();
    FirstFrame();
    pm = PlayerManager::instance.get();
    ASSERT_NE(pm, nullptr);
  }
  // A new level: the scene reloads and starts again from the stored keys.
  void Reload() {
    // The store outlives the reload but the scene is rebuilt, so pm has to be fetched again before
    // it is used.
    LoadScene();
    FirstFrame();
    pm = PlayerManager::instance.get();
    ASSERT_NE(pm, nullptr);
  }
  // Each runner is a direct child of squadRunners, so the child count is the squad size.
  int Runners() { return pm->squadRunners->transform()->childCount(); }
  std::string Price() { return pm->CoinTxt->text; }
  bool Grey() { return pm->playerImage->sprite == pm->runnerDoubleGraySprite; }
  std::string MenuCoins() { return RemoteConfigController::instance->menuCoinsText->text; }

  PlayerManager* pm = nullptr;
};

TEST_F(PlayerManagerTest, FirstInstallShowsOneHundredCoinsAndAGreyUpgradeAtTwoHundred) {
  Menu();
  EXPECT_EQ(Int(Keys::kCoin), 100);
  EXPECT_EQ(Int(Keys::kPlayerCoins), 200);
  EXPECT_FALSE(store.HasKey(Keys::kPlayerCount)) << "written only on the first upgrade attempt";
  EXPECT_EQ(MenuCoins(), "100");
  EXPECT_EQ(Price(), "200");
  EXPECT_TRUE(Grey());
  EXPECT_TRUE(IsActive("UpgradeCaption"));
  EXPECT_TRUE(IsActive("UpgradeCoin"));
  EXPECT_EQ(Find("UpgradeCaption")->GetComponent<tv::Text>()->text, "+1 Runner");
}

TEST_F(PlayerManagerTest, UpgradeFrom250CoinsBuysARunnerForNowAndEveryLaterLevel) {
  // 250 - 200 leaves 50, and the next price of 400 is above that, so the button turns grey right
  // after the purchase.
  SetInt(Keys::kCoin, 250);
  Menu();
  EXPECT_FALSE(Grey());
  // The squad is compared with its size before the press, so the test doesn't depend on how many
  // runners a level starts with.
  const int before = Runners();
  tv::AudioBus::Get().Clear();
  ASSERT_TRUE(Press("UpgradeButton"));
  EXPECT_EQ(Int(Keys::kCoin), 50);
  EXPECT_EQ(Int(Keys::kPlayerCount), 1);
  EXPECT_EQ(Int(Keys::kPlayerCoins), 400);
  EXPECT_EQ(PlayerManager::CoinLvl, 400);
  EXPECT_EQ(Price(), "400");
  EXPECT_TRUE(Grey());
  EXPECT_EQ(MenuCoins(), "50");
  EXPECT_EQ(Runners(), before + 1);
  EXPECT_EQ(tv::AudioBus::Get().PlayCount("upgrade"), 1);
  ASSERT_FALSE(SquadController::toastLog.empty());
  EXPECT_EQ(SquadController::toastLog.back(), "Upgraded successfully..!");

  Reload();
  EXPECT_EQ(Runners(), before + 1);
  EXPECT_EQ(Price(), "400");
  EXPECT_TRUE(Grey());
  EXPECT_EQ(MenuCoins(), "50");
}

TEST_F(PlayerManagerTest, WithoutEnoughCoinsNothingIsBoughtAndTheButtonStaysPressable) {
  // One coin short of the first price of 200, the closest balance that must still be refused.
  SetInt(Keys::kCoin, 199);
  Menu();
  const int before = Runners();
  // The affordable picture is put on by hand, so a grey one afterwards shows that the refused
  // press itself repaints the button.
  pm->playerImage->sprite = pm->runnerDoubleSprite;
  ASSERT_TRUE(Press("UpgradeButton"));
  EXPECT_TRUE(Grey());
  EXPECT_EQ(Int(Keys::kCoin), 199);
  // A refused attempt still writes the count, as 0. HasKey is needed here because an absent key
  // also reads as 0.
  EXPECT_TRUE(store.HasKey(Keys::kPlayerCount));
  EXPECT_EQ(Int(Keys::kPlayerCount), 0);
  EXPECT_EQ(Int(Keys::kPlayerCoins), 200);
  EXPECT_EQ(Runners(), before);
  EXPECT_TRUE(Press("UpgradeButton")) << "still enabled";
}

TEST_F(PlayerManagerTest, AtTheLimitTheLabelReadsUpgradedYetAPurchaseIsStillTaken) {
  SetInt(Keys::kCoin, 10000);
  // The ninth upgrade is stored, so one press reaches ten and the label changes to the word.
  // Prices go on rising by 200 behind it: 10000 - 2000 = 8000, then 8000 - 2200 = 5800, with 2400
  // stored as the next price.
  SetInt(Keys::kPlayerCount, 9);
  SetInt(Keys::kPlayerCoins, 2000);
  Menu();
  EXPECT_EQ(Price(), "2000");
  ASSERT_TRUE(Press("UpgradeButton"));
  EXPECT_EQ(Int(Keys::kPlayerCount), 10);
  EXPECT_EQ(Int(Keys::kCoin), 8000);
  EXPECT_EQ(Price(), "Upgraded");

  Reload();
  EXPECT_EQ(Price(), "Upgraded");
  EXPECT_TRUE(Grey());
  EXPECT_FALSE(IsActive("UpgradeCoin")) << "no coin beside a word";
  ASSERT_TRUE(Press("UpgradeButton"));
  EXPECT_EQ(Int(Keys::kPlayerCount), 11);
  EXPECT_EQ(Int(Keys::kCoin), 5800);
  EXPECT_EQ(Int(Keys::kPlayerCoins), 2400);
  EXPECT_EQ(Price(), "Upgraded");
}

// Ties go to the even whole number, so 10.5 gives 10 while 11.5 gives 12; other values go to the
// nearest one.
TEST(PlayerManagerRounding, HalvesGoToTheEvenNeighbour) {
  struct Case {
    float value;
    int coins;
  };
  for (Case c : {Case{10.5f, 10}, Case{11.5f, 12}, Case{0.5f, 0}, Case{1.5f, 2}, Case{2.5f, 2}, Case{7.49f, 7},
                 Case{7.51f, 8}, Case{0, 0}, Case{12, 12}})
    EXPECT_EQ(PlayerManager::RoundCoins(c.value), c.coins) << c.value;
}

// A won level: the pay per surviving runner is stored at once, shown on the result panel with its
// double, and counted up on the menu label to the stored balance.
TEST_F(PlayerManagerTest, AWinWithSevenRunnersAtOnePointFivePaysTen) {
  Menu();
  // 7 runners x 1.5 = 10.5, which rounds to 10. The double is taken from the rounded pay, so it
  // reads 20 and not 21, and the balance becomes 100 + 10 = 110.
  pm->coinsMultiplyLvlComplete = 1.5f;
  auto* formation = pm->squadRunners->GetComponent<SquadFormation>();
  // Takes the number to add, hence the difference that brings the squad to exactly seven.
  formation->AddRunnersCash(7 - Runners());
  ASSERT_EQ(Runners(), 7);
  ASSERT_TRUE(Press("StartButton"));
  UIManager::instance->SetLevelComplete();
  EXPECT_EQ(pm->totalCoins, 10);
  EXPECT_EQ(Int(Keys::kCoin), 110);
  EXPECT_EQ(NativeAds::instance->coinEarnedLevelTxt->text, "10");
  EXPECT_EQ(NativeAds::instance->coinDoubleEarnedTxt->text, "20");
  EXPECT_TRUE(NativeAds::isWatchVidCoinDoubleLvlComplete);
  StepSeconds(0.5f);
  const int midway = std::stoi(MenuCoins());
  EXPECT_GE(midway, 100);
  EXPECT_LT(midway, 110);
  StepSeconds(0.6f);
  EXPECT_EQ(MenuCoins(), "110");
}

TEST_F(PlayerManagerTest, ALossWithNoEnemyKilledPaysNothing) {
  Menu();
  ASSERT_TRUE(Press("StartButton"));
  UIManager::instance->SetGameover();
  // Long enough for the game over sequence and a one-second count to end, so an unchanged 100
  // means no pay rather than a pay still to come.
  StepSeconds(1.2f);
  EXPECT_EQ(pm->totalCoins, 0);
  EXPECT_EQ(Int(Keys::kCoin), 100);
  EXPECT_EQ(MenuCoins(), "100");
}

}  // namespace
