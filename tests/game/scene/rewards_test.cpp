#include <gtest/gtest.h>

#include "game/economy/player_manager.h"
#include "game/flow/ui_manager.h"
#include "game/services/ads_manager.h"
#include "game/services/native_ads.h"
#include "game/services/shop_manager.h"
#include "platform/services/ad_network.h"
#include "platform/services/host_bridge.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "support/game_fixture.h"

namespace {

using Corvane::UIManager;

class RewardsTest : public testsupport::GameSceneTest {
 protected:
  void ToMenu() {
    StartGame();
    FirstFrame();
    ASSERT_TRUE(Press("PlayButton"));
    StepSeconds(1.5f);  // the rewarded videos load
  }
  std::string Text(const std::string& name) { return Find(name)->GetComponentInChildren<tv::Text>(true)->text; }
  AdsManager* ads() { return AdsManager::instance.get(); }
};

// Default network: a rewarded video earns its reward after 2 s and closes by itself after 3 s.
TEST_F(RewardsTest, DoubleCoinsOnLevelCompletePayTwiceTheLevelCoinsAndOfferContinue) {
  ToMenu();
  ASSERT_TRUE(ads()->IsRewardedAdLoaded());
  ASSERT_TRUE(Press("StartButton"));
  PlayerManager::instance->totalCoins = 40;
  const int before = Int("Coin");
  NativeAds::isWatchVidCoinDoubleLvlComplete = true;
  NativeAds::instance->coinDisplay->SetActive(true);
  NativeAds::instance->CoinEarnedLevelComplete();
  EXPECT_EQ(Int("Coin"), before + 40);
  EXPECT_TRUE(IsActive("DoubleCoinsRow"));
  ASSERT_TRUE(Press("WatchVideoCoinsButton"));
  EXPECT_TRUE(ads()->watchVideoForDoubleCoins);
  StepSeconds(3.5f);
  EXPECT_EQ(Int("Coin"), before + 120);
  EXPECT_EQ(Find("CoinEarnedText")->GetComponent<tv::Text>()->text, "80");
  EXPECT_TRUE(IsActive("ContinueGameButton"));
  EXPECT_FALSE(IsActive("TryAgainContinueButton"));
  EXPECT_FALSE(IsActive("DoubleCoinsRow"));
  EXPECT_FALSE(ads()->watchVideoForDoubleCoins);
  EXPECT_TRUE(ads()->rewardedAd && (ads()->rewardedAd->IsLoading() || ads()->rewardedAd->IsLoaded()));
}

TEST_F(RewardsTest, ABoosterVideoWatchedToTheEndAddsOneAndClosesTheShop) {
  ToMenu();
  const int rockets = Int("RocketBoooster");
  ShopManager::instance->getBoosterShopPanel->SetActive(true);
  ShopManager::instance->ShowRewardedVideoForRocket();
  EXPECT_TRUE(ads()->watchVideoForRocket);
  StepSeconds(3.1f);  // closed, and one frame on
  EXPECT_EQ(Int("RocketBoooster"), rockets + 1);
  EXPECT_FALSE(IsActive("BoosterShopPanel"));
  EXPECT_FALSE(ads()->watchVideoForRocket);
  ASSERT_NE(ads()->rewardedAd, nullptr);
  EXPECT_TRUE(ads()->rewardedAd->IsLoading());
}

TEST_F(RewardsTest, AVideoClosedEarlyGrantsNothingAndThePlainVideoPays25) {
  ToMenu();
  const int before = Int("Coin");
  ShopManager::instance->ShowRewardedVideo();
  StepSeconds(1.0f);
  ASSERT_TRUE(tv::ads::AdNetwork::Find()->CloseShowing());
  StepSeconds(1.5f);  // the next one loads
  EXPECT_EQ(Int("Coin"), before);
  ShopManager::instance->ShowRewardedVideo();
  StepSeconds(3.5f);
  EXPECT_EQ(Int("Coin"), before + 25);
}

TEST_F(RewardsTest, OfflineAtThePressClearsTheRequestAndToasts) {
  ToMenu();
  ASSERT_FALSE(IsActive("VideoLoading"));
  ads()->rewardedAd.reset();
  tv::Network::SetReachable(false);
  PlayerManager::instance->WatchVideoForDoubleCoins();
  EXPECT_FALSE(ads()->watchVideoForDoubleCoins);
  EXPECT_FALSE(IsActive("VideoLoading"));
  // Online again: the press asks for a video and waits under the overlay until it plays.
  tv::Network::SetReachable(true);
  PlayerManager::instance->WatchVideoForDoubleCoins();
  EXPECT_TRUE(ads()->watchVideoForDoubleCoins);
  EXPECT_TRUE(IsActive("VideoLoading"));
  StepSeconds(1.0f);
  EXPECT_NE(tv::ads::AdNetwork::Find()->showing(), nullptr);
  StepSeconds(3.5f);  // the overlay goes with the video's close
  EXPECT_FALSE(IsActive("VideoLoading"));
}

// A video asked for that never plays: no fill when the press asks for it, or a show that fails.
struct UnplayedVideoCase {
  const char* name;
  const char* network;  // the network's settings while the colour spin's video is asked for
  bool loadedAtPress;
};

class RewardsUnplayedVideo : public RewardsTest, public ::testing::WithParamInterface<UnplayedVideoCase> {};

TEST_P(RewardsUnplayedVideo, LeavesNoRequestBehindForTheNextVideo) {
  // The paid colour spin's video does not play. The next video the player watches, for a rocket,
  // pays the rocket, not the spin asked for before.
  const UnplayedVideoCase& c = GetParam();
  ToMenu();
  SetInt("FreeSpinCount", 0);
  tv::ads::AdNetwork& net = *tv::ads::AdNetwork::Find();
  const tv::ads::NetworkSettings normal = net.settings();
  net.Configure(tv::ads::NetworkSettings::Parse(c.network, normal));
  if (!c.loadedAtPress) ads()->rewardedAd.reset();
  ASSERT_EQ(ads()->IsRewardedAdLoaded(), c.loadedAtPress);
  const int colour = Int("ColorNumber");
  PlayerManager::instance->startSpin();
  EXPECT_TRUE(ads()->watchVideoForColorChange);
  StepSeconds(1.0f);
  EXPECT_EQ(net.showing(), nullptr);
  EXPECT_FALSE(IsActive("VideoLoading"));
  EXPECT_FALSE(ads()->watchVideoForColorChange);

  net.Configure(normal);
  if (!ads()->IsRewardedAdLoaded()) ads()->RequestRewardVideoAd();
  StepSeconds(1.0f);
  ASSERT_TRUE(ads()->IsRewardedAdLoaded());
  const int rockets = Int("RocketBoooster");
  ShopManager::instance->ShowRewardedVideoForRocket();
  StepSeconds(3.1f);  // watched to its end, and one frame on
  EXPECT_EQ(Int("RocketBoooster"), rockets + 1);
  StepSeconds(3.0f);  // a spin would have turned and landed by now
  EXPECT_EQ(Int("ColorNumber"), colour);
}

INSTANTIATE_TEST_SUITE_P(Cases, RewardsUnplayedVideo,
                         ::testing::Values(UnplayedVideoCase{"NoFill", "fill=0", false},
                                           UnplayedVideoCase{"ShowFails", "fail=rewarded:show", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RewardsTest, KeyBoxOpensWithThreeKeysAndAVideoGivesTwoMore) {
  SetInt("Keys", 3);
  ToMenu();
  ASSERT_TRUE(IsActive("KeyRewardBoxPanel"));
  ShopManager* shop = ShopManager::instance.get();
  ASSERT_EQ(shop->itemValues.size(), 9u);
  int paid = 0;
  const int before = Int("Coin");
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(shop->itemValues[size_t(i)], 10);
    EXPECT_LE(shop->itemValues[size_t(i)], 50);
    paid += shop->itemValues[size_t(i)];
    ASSERT_TRUE(Press("KeyBox" + std::to_string(i + 1)));
  }
  EXPECT_FALSE(Press("KeyBox4"));  // no keys left: the boxes are shut
  EXPECT_EQ(Int("Keys"), 0);
  EXPECT_EQ(Int("Coin"), before + paid);
  EXPECT_TRUE(IsActive("KeyWatchVideoButton"));
  EXPECT_FALSE(IsActive("CloseKeyText"));
  StepSeconds(4.2f);
  EXPECT_TRUE(IsActive("CloseKeyText"));
  EXPECT_FALSE(Find("KeyBox1")->transform()->GetChild(0)->gameObject()->activeSelf());

  ASSERT_TRUE(Press("KeyWatchVideoButton"));
  StepSeconds(3.5f);
  EXPECT_EQ(Int("Keys"), 2);
  EXPECT_FALSE(Press("KeyBox1"));  // opened already
  EXPECT_TRUE(Press("KeyBox4"));
  EXPECT_TRUE(Press("KeyBox5"));
  EXPECT_EQ(Int("Keys"), 0);
  StepSeconds(4.2f);
  ASSERT_TRUE(Press("CloseKeyText"));
  EXPECT_FALSE(IsActive("KeyRewardBoxPanel"));
  EXPECT_EQ(Int("Keys"), 0);
  EXPECT_EQ(ShopManager::keyCountOpened, 0);
}

// More keys than boxes (a store holding twelve): once all nine are open the box ends with its
// continue button instead of waiting for keys that have nothing left to open.
TEST_F(RewardsTest, AllNineBoxesOpenEndTheKeyBoxEvenWithKeysLeft) {
  SetInt("Keys", 12);
  ToMenu();
  for (int i = 1; i <= 9; ++i) ASSERT_TRUE(Press("KeyBox" + std::to_string(i)));
  EXPECT_EQ(Int("Keys"), 3);
  EXPECT_TRUE(IsActive("KeyBoxContinueButton"));
  EXPECT_FALSE(IsActive("KeyWatchVideoButton"));
  ASSERT_TRUE(Press("KeyBoxContinueButton"));
  EXPECT_FALSE(IsActive("KeyRewardBoxPanel"));
}

TEST_F(RewardsTest, GiftBoxOfferedAtStoredLevelFourPaysOneReward) {
  SetInt("LEVEL", 4);
  ToMenu();
  ASSERT_TRUE(Press("StartButton"));
  UIManager::instance->SetLevelComplete();
  // The index that counts is the one of the level just completed.
  SetInt("LEVEL", 4);
  StepSeconds(4.5f);
  const int coins = Int("Coin"), shields = Int("ShiledBooster"), rockets = Int("RocketBoooster"),
            arrows = Int("ArrowBooster");
  ASSERT_TRUE(Press("NextButton"));
  ASSERT_TRUE(IsActive("SurpriseGiftBoxPanel"));
  StepSeconds(1.5f);
  ASSERT_TRUE(IsActive("SurpriseGiftBoxPanel"));  // survives the reload
  ASSERT_TRUE(Press("OpenGiftBoxButton"));
  StepSeconds(3.5f);
  EXPECT_TRUE(IsActive("GiftBoxContinueButton"));
  const int gained = (Int("Coin") - coins) + (Int("ShiledBooster") - shields) + (Int("RocketBoooster") - rockets) +
                     (Int("ArrowBooster") - arrows);
  const std::string label = Find("GiftBoxText")->GetComponent<tv::Text>()->text;
  if (label == "x1")
    EXPECT_EQ(gained, 1);
  else
    EXPECT_EQ("x" + std::to_string(gained), label);
  EXPECT_EQ(Int("watchVideoGiftBoxOpen"), 0);
  ASSERT_TRUE(Press("GiftBoxContinueButton"));
  EXPECT_FALSE(IsActive("SurpriseGiftBoxPanel"));
}

TEST_F(RewardsTest, RateUsOpensTheStorePageOnlyOnline) {
  ToMenu();
  tv::Links::ResetForTests();
  tv::Network::SetReachable(false);
  ShopManager::instance->RateUs();
  EXPECT_TRUE(tv::Links::Opened().empty());
  EXPECT_EQ(Int("RateUs"), 0);
  tv::Network::SetReachable(true);
  ShopManager::instance->RateUs();
  ASSERT_EQ(tv::Links::Opened().size(), 1u);
  EXPECT_EQ(tv::Links::Opened()[0], "market://details?id=com.quillmarsh.tarnvale");
  EXPECT_EQ(Int("RateUs"), 1);
}

}  // namespace
