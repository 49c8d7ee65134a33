#include <gtest/gtest.h>

#include "game/flow/ui_manager.h"
#include "game/level/road_manager.h"
#include "game/services/ads_manager.h"
#include "game/services/native_ads.h"
#include "game/services/remote_config_controller.h"
#include "game/services/shop_manager.h"
#include "platform/services/host_bridge.h"
#include "platform/ui/graphic.h"
#include "support/game_fixture.h"

namespace {

using Corvane::RoadManager;
using Corvane::UIManager;
using State = UIManager::GameState;

class GameplaySceneTest : public testsupport::GameSceneTest {
 protected:
  // The pieces of the road, as names and z positions.
  std::vector<std::pair<std::string, float>> Road() {
    std::vector<std::pair<std::string, float>> out;
    RoadManager* rm = RoadManager::instance.get();
    EXPECT_NE(rm, nullptr);
    if (!rm) return out;
    for (tv::Transform* c : rm->transform()->children()) out.emplace_back(c->gameObject()->name, c->position().z);
    return out;
  }
  void ExpectServicesOnce() {
    for (const char* name : {"RemoteConfigController", "AdsManager", "NativeAds", "ShopManager"})
      EXPECT_EQ(CountNamed(name), 1) << name;
  }
};

// The whole spine, headless: a fresh store starts in MENU on level 1, the start control runs the
// level, a game over offers retry, and retry reloads the scene with the same road while the
// service objects survive once each.
TEST_F(GameplaySceneTest, MenuStartGameOverRetryReloadsTheSameRoad) {
  StartGame();
  FirstFrame();
  EXPECT_EQ(UIManager::gameState, State::MENU);
  EXPECT_TRUE(IsActive("MENU"));
  EXPECT_EQ(Find("LevelNoStart")->GetComponent<tv::Text>()->text, "Level 1");
  EXPECT_TRUE(IsActive("LoadingPanel"));  // first launch: the terms view
  EXPECT_TRUE(IsActive("PlayButton"));
  ASSERT_TRUE(Press("PlayButton"));
  EXPECT_FALSE(IsActive("LoadingPanel"));
  EXPECT_EQ(Int("Terms"), 1);
  EXPECT_EQ(store.saves, 1);

  const auto road = Road();
  ASSERT_FALSE(road.empty());
  EXPECT_EQ(road.front().first, "Chunk_start");
  EXPECT_EQ(road.back().first, "Chunk_fortress");
  EXPECT_FLOAT_EQ(road.front().second, 0);
  EXPECT_GT(RoadManager::GetFinishPosition().z, road.back().second);

  tv::Ref<NativeAds> native = NativeAds::instance;
  tv::Ref<RemoteConfigController> remote = RemoteConfigController::instance;
  tv::Ref<ShopManager> shop = ShopManager::instance;
  tv::Ref<AdsManager> ads = AdsManager::instance;
  ExpectServicesOnce();

  ASSERT_TRUE(Press("StartButton"));
  EXPECT_EQ(UIManager::gameState, State::GAME);
  EXPECT_TRUE(IsActive("GAME"));
  StepSeconds(1.0f);

  // The squad is wiped out.
  UIManager::setGameoverDelegate.Invoke();
  EXPECT_EQ(UIManager::gameState, State::GAMEOVER);
  StepSeconds(0.5f);
  EXPECT_TRUE(IsActive("GameOverPanelNew"));
  EXPECT_FALSE(IsActive("RetryButton"));
  EXPECT_FALSE(Press("RetryButton"));  // not there yet
  StepSeconds(4.0f);
  ASSERT_TRUE(IsActive("RetryButton"));
  EXPECT_EQ(Int("LEVEL"), 0);

  const int loads = engine->sceneLoadCount();
  ASSERT_TRUE(Press("RetryButton"));
  EXPECT_EQ(UIManager::gameState, State::MENU);
  EXPECT_TRUE(UIManager::isGameOverRetry);
  FirstFrame();  // the reload lands at the start of the next frame
  EXPECT_EQ(engine->sceneLoadCount(), loads + 1);
  FirstFrame();  // the new scene's first frame

  EXPECT_EQ(UIManager::gameState, State::MENU);
  EXPECT_TRUE(IsActive("MENU"));
  EXPECT_FALSE(IsActive("GameOverPanelNew"));
  EXPECT_EQ(Find("LevelNoStart")->GetComponent<tv::Text>()->text, "Level 1");
  EXPECT_EQ(Road(), road);
  ExpectServicesOnce();
  EXPECT_EQ(NativeAds::instance, native);
  EXPECT_EQ(RemoteConfigController::instance, remote);
  EXPECT_EQ(ShopManager::instance, shop);
  EXPECT_EQ(AdsManager::instance, ads);
  EXPECT_FALSE(IsActive("LoadingPanel"));  // terms accepted: no start-up screen on a reload

  // The reloaded scene plays again.
  ASSERT_TRUE(Press("StartButton"));
  EXPECT_EQ(UIManager::gameState, State::GAME);
}

TEST_F(GameplaySceneTest, LevelCompleteAndNextBuildTheNextLevel) {
  SetInt("Terms", 1);
  StartGame();
  FirstFrame();
  const auto first = Road();
  ASSERT_TRUE(Press("StartButton"));
  UIManager::instance->SetLevelComplete();
  EXPECT_EQ(Int("LEVEL"), 1);
  StepSeconds(4.5f);
  ASSERT_TRUE(IsActive("NextButton"));
  ASSERT_TRUE(Press("NextButton"));
  EXPECT_FALSE(IsActive("LevelCompletePanel"));
  FirstFrame();
  FirstFrame();
  EXPECT_EQ(UIManager::gameState, State::MENU);
  EXPECT_EQ(Find("LevelNoStart")->GetComponent<tv::Text>()->text, "Level 2");
  EXPECT_NE(Road(), first);
  EXPECT_EQ(RoadManager::randomLevelno, 1);
  ExpectServicesOnce();
}

TEST_F(GameplaySceneTest, ALaunchWithTheTermsAcceptedClosesTheStartUpScreenAfterTheCountdown) {
  SetInt("Terms", 1);
  services.ads = "fill=0";  // the launch ad never comes
  StartGame();
  FirstFrame();
  EXPECT_TRUE(IsActive("LoadingPanel"));
  EXPECT_TRUE(IsActive("LoadingView"));
  EXPECT_FALSE(IsActive("PlayButton"));
  StepSeconds(9.5f);
  EXPECT_TRUE(IsActive("LoadingPanel"));
  StepSeconds(1.0f);
  EXPECT_FALSE(IsActive("LoadingPanel"));
  EXPECT_TRUE(AdsManager::isLaunchAdShown);
}

TEST_F(GameplaySceneTest, AnOfflineLaunchWithTheTermsAcceptedSkipsTheWait) {
  SetInt("Terms", 1);
  tv::Network::SetReachable(false);
  StartGame();
  FirstFrame();
  tv::Network::SetReachable(true);
  EXPECT_FALSE(IsActive("LoadingPanel"));
  EXPECT_TRUE(AdsManager::isLaunchAdShown);
}

}  // namespace
