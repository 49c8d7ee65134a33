#include <gtest/gtest.h>

#include "game/services/remote_config_controller.h"
#include "platform/ui/graphic.h"
#include "support/game_fixture.h"

namespace {

// Every reward of a level end is paid through the coin counter: the balance is final at once and
// the menu label counts up to it over a second.
class CoinCounterTest : public testsupport::GameSceneTest {
 protected:
  void SetUp() override {
    SetInt("Terms", 1);
    SetInt("Coin", 50);
    StartGame();
    FirstFrame();
    rc = RemoteConfigController::instance.get();
    ASSERT_NE(rc, nullptr);
  }
  std::string Label() { return rc->menuCoinsText->text; }
  RemoteConfigController* rc = nullptr;
};

TEST_F(CoinCounterTest, TwoRewardsInOneFrameBothReachTheStoredBalance) {
  rc->IncreaseTotalCoins(30);
  rc->IncreaseTotalCoins(20);
  EXPECT_EQ(Int("Coin"), 100);  // stored at once
  StepSeconds(0.5f);
  const int midway = std::stoi(Label());
  EXPECT_GT(midway, 50);
  EXPECT_LT(midway, 100);
  StepSeconds(0.6f);
  EXPECT_EQ(Label(), "100");
}

TEST_F(CoinCounterTest, AZeroRewardStillEndsOnTheStoredBalance) {
  SetInt("Coin", 75);  // changed behind the label's back
  rc->IncreaseTotalCoins(0);
  StepSeconds(1.1f);
  EXPECT_EQ(Label(), "75");
}

TEST_F(CoinCounterTest, ACountStartedJustBeforeAReloadFinishesInTheNextScene) {
  rc->IncreaseTotalCoins(40);
  StepSeconds(0.2f);
  LoadScene();  // the next level: the counter's component survives, the rest is rebuilt
  ASSERT_EQ(RemoteConfigController::instance.get(), rc);
  StepSeconds(0.3f);
  EXPECT_LT(std::stoi(Label()), 90) << "the count goes on over the new scene's label";
  StepSeconds(0.7f);
  EXPECT_EQ(Int("Coin"), 90);
  EXPECT_EQ(Label(), "90");
}

}  // namespace
