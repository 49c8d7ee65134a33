/*
 * Throws coins from the pools of NativeAds and ShopManager in a started scene and follows each
 * throw until it lands. Coins in the air are seen in two ways: as active FlyingCoin children of
 * the pool, with their distance to the coin icon, and as the shortfall of coinsQueue, which holds
 * the idle ones. A coin leaves the queue when thrown and is back in it, inactive, after landing.
 * Sounds are counted on the shared AudioBus, which the fixture clears after the first frame so
 * that counts start at zero.
 */
#include <gtest/gtest.h>

#include "game/economy/player_manager.h"
#include "game/flow/prefs_manager.h"
#include "game/flow/ui_manager.h"
#include "game/services/native_ads.h"
#include "game/services/remote_config_controller.h"
#include "game/services/shop_manager.h"
#include "platform/media/audio_bus.h"
#include "platform/ui/graphic.h"
#include "support/game_fixture.h"

namespace {

namespace Keys = Corvane::Keys;

class FlyingCoinsTest : public testsupport::GameSceneTest {
 protected:
  void SetUp() override {
    SetInt(Keys::kTerms, 1);
    StartGame();
    FirstFrame();
    tv::AudioBus::Get().Clear();
  }
  static tv::Vec3 Icon() { return tv::FindObjectByName("CoinIcon", true)->transform()->position(); }
  // Active coin pictures of a pool, and their distances to the coin icon.
  static std::vector<float> Flying(tv::Transform* parent) {
    std::vector<float> out;
    // Idle coins stay children of the pool, so the active flag is what tells a flying coin from a
    // parked one.
    for (tv::Transform* c : parent->children())
      if (c->gameObject()->name == "FlyingCoin" && c->gameObject()->activeSelf())
        out.push_back(glm::length(c->position() - Icon()));
    return out;
  }
  static int CoinSounds() { return tv::AudioBus::Get().PlayCount("coins"); }
};

TEST_F(FlyingCoinsTest, AWonLevelsPayThrowsFiveCoinsThatLandOnTheCounterAndComeBack) {
  NativeAds* na = NativeAds::instance.get();
  tv::Transform* pool = na->transform()->GetChild(0);
  ASSERT_EQ(na->flyingCoins.coinsQueue.size(), 5u);
  EXPECT_TRUE(Flying(pool).empty());

  ASSERT_TRUE(Press("StartButton"));
  // At 20 per runner even one survivor earns a pay, so the win has coins to throw.
  PlayerManager::instance->coinsMultiplyLvlComplete = 20;
  Corvane::UIManager::instance->SetLevelComplete();
  EXPECT_EQ(CoinSounds(), 1);
  engine->Step();
  const std::vector<float> start = Flying(pool);
  ASSERT_EQ(start.size(), 5u);
  StepSeconds(0.3f);
  const std::vector<float> mid = Flying(pool);
  ASSERT_EQ(mid.size(), 5u);
  // Index i is the same coin in both lists, because both follow the child order and all five are
  // in the air each time.
  for (size_t i = 0; i < mid.size(); ++i) EXPECT_LT(mid[i], start[i]) << "coin " << i << " nears the icon";
  StepSeconds(na->flyingCoins.maxAnimDuration);
  EXPECT_TRUE(Flying(pool).empty());
  EXPECT_EQ(na->flyingCoins.coinsQueue.size(), 5u);
}

TEST_F(FlyingCoinsTest, WithThePoolEmptyTheSoundStillPlaysAndNoCoinFlies) {
  NativeAds* na = NativeAds::instance.get();
  tv::Transform* pool = na->transform()->GetChild(0);
  // This throw empties the queue of five, so the AddCoins call after it finds nothing to send and
  // adds no sound.
  na->CoinAnimateReward();
  na->AddCoins(tv::Vec3(100, 100, 0), 3);  // none idle: skipped
  EXPECT_EQ(CoinSounds(), 1);
  engine->Step();
  EXPECT_EQ(Flying(pool).size(), 5u);
  na->CoinAnimateReward();
  EXPECT_EQ(CoinSounds(), 2);
  EXPECT_EQ(Flying(pool).size(), 5u);
}

TEST_F(FlyingCoinsTest, TheShopSendsFourCoinsATenthOfASecondApart) {
  ShopManager* shop = ShopManager::instance.get();
  tv::Transform* pool = shop->transform()->GetChild(0);
  auto inFlight = [&] { return 5 - int(shop->flyingCoins.coinsQueue.size()); };
  shop->CoinAnimateReward(tv::Vec3(270, 480, 0));
  EXPECT_EQ(CoinSounds(), 1) << "at once";
  EXPECT_EQ(inFlight(), 1);
  // Coins leave at 0, 0.1, 0.2 and 0.3 s: three are out by 0.25 s and all four by 0.45 s, with one
  // of the five left idle.
  StepSeconds(0.25f);
  EXPECT_EQ(inFlight(), 3);
  StepSeconds(0.2f);
  EXPECT_EQ(inFlight(), 4);
  for (float d : Flying(pool)) EXPECT_GT(d, 0.0f);
  StepSeconds(shop->flyingCoins.maxAnimDuration + 0.2f);
  EXPECT_EQ(inFlight(), 0);
  EXPECT_TRUE(Flying(pool).empty());
}

}  // namespace
