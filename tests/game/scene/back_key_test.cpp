#include <gtest/gtest.h>

#include "game/flow/sounds_button.h"
#include "game/flow/ui_manager.h"
#include "game/flow/utils.h"
#include "game/services/native_ads.h"
#include "game/services/shop_manager.h"
#include "platform/engine/input.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "support/game_fixture.h"

namespace {

using Corvane::SoundsButton;
using Corvane::UIManager;
using State = UIManager::GameState;

class BackKeyTest : public testsupport::GameSceneTest {
 protected:
  // In the menu with the start-up screen gone.
  void ToMenu() {
    StartGame();
    FirstFrame();
    ASSERT_TRUE(Press("PlayButton"));
    FirstFrame();
    ASSERT_FALSE(IsActive("LoadingPanel"));
  }
  // The back key as the window sends it: down for one frame, then up.
  void Back() {
    tv::Input::QueueKey(tv::KeyCode::Escape, true);
    FirstFrame();
    tv::Input::QueueKey(tv::KeyCode::Escape, false);
    FirstFrame();
  }
};

TEST_F(BackKeyTest, MenuOpensAndClosesTheQuitPromptAndIgnoresTheStartUpScreen) {
  StartGame();
  FirstFrame();
  ASSERT_TRUE(IsActive("LoadingPanel"));
  Back();  // the start-up screen swallows the key
  EXPECT_FALSE(IsActive("GameQuitPanel"));
  ASSERT_TRUE(Press("PlayButton"));
  Back();
  EXPECT_TRUE(IsActive("GameQuitPanel"));
  Back();
  EXPECT_FALSE(IsActive("GameQuitPanel"));
  EXPECT_EQ(UIManager::gameState, State::MENU);
}

TEST_F(BackKeyTest, LoadingScreenWinsOverEveryPanelBehindIt) {
  StartGame();
  FirstFrame();
  ShopManager::instance->rateUsPanel->SetActive(true);
  Back();
  EXPECT_TRUE(IsActive("RateUsPanel"));
  EXPECT_TRUE(IsActive("LoadingPanel"));
}

TEST_F(BackKeyTest, DuringARunWithNoPanelNothingHappens) {
  ToMenu();
  ASSERT_TRUE(Press("StartButton"));
  Back();
  EXPECT_EQ(UIManager::gameState, State::GAME);
  EXPECT_FALSE(IsActive("GameQuitPanel"));
}

// Panels close in the order of the table: the topmost first, one per press.
TEST_F(BackKeyTest, PanelsCloseOneAPressInOrder) {
  ToMenu();
  ASSERT_TRUE(Press("SettingsButton"));
  ASSERT_EQ(UIManager::gameState, State::SETTINGS);
  ShopManager* shop = ShopManager::instance.get();
  shop->rateUsPanel->SetActive(true);
  shop->surpriseGiftBoxPanel->SetActive(true);
  shop->keyRewardBoxPanel->SetActive(true);
  SetInt("Keys", 2);
  Back();
  EXPECT_FALSE(IsActive("SurpriseGiftBoxPanel"));
  EXPECT_TRUE(IsActive("RateUsPanel"));
  Back();
  EXPECT_FALSE(IsActive("RateUsPanel"));
  EXPECT_TRUE(IsActive("KeyRewardBoxPanel"));
  Back();  // the key box's decline: its keys are gone
  EXPECT_FALSE(IsActive("KeyRewardBoxPanel"));
  EXPECT_EQ(Int("Keys"), 0);
  EXPECT_EQ(UIManager::gameState, State::SETTINGS);
  Back();
  EXPECT_EQ(UIManager::gameState, State::MENU);
  EXPECT_FALSE(IsActive("SETTINGS"));
}

TEST_F(BackKeyTest, ResultScreensPressTheirButtonOnceItShows) {
  ToMenu();
  ASSERT_TRUE(Press("StartButton"));
  UIManager::setGameoverDelegate.Invoke();
  StepSeconds(1.0f);
  ASSERT_TRUE(IsActive("GameOverPanelNew"));
  Back();  // the retry button is not there yet: a tap would miss it too
  EXPECT_EQ(UIManager::gameState, State::GAMEOVER);
  StepSeconds(4.0f);
  Back();
  EXPECT_EQ(UIManager::gameState, State::MENU);
  EXPECT_TRUE(UIManager::isGameOverRetry);
}

TEST_F(BackKeyTest, QuitFlushesTheStoreAndStopsTheApp) {
  ToMenu();
  Back();
  const int saves = store.saves;
  ASSERT_TRUE(Press("GameQuitYesButton"));
  EXPECT_EQ(store.saves, saves + 1);
  EXPECT_TRUE(engine->quitRequested());
}

// With an exit native ad waiting, back on the menu opens the quit prompt's native panel over a
// menu cleared of its counter and buttons; back again closes it through its own No control and
// gives the menu back. The next exit ad is asked for at once: until it loads back opens the plain
// quit prompt, and once it has, the native panel again, whose Quit flushes the store and quits.
TEST_F(BackKeyTest, ExitNativeAdOpensOverTheMenuAndItsCloseGivesTheMenuBack) {
  SetInt("NativeAdGameExit", 1);
  ToMenu();
  StepSeconds(1.0f);
  NativeAds* na = NativeAds::instance.get();
  ASSERT_TRUE(na->nativeadloadedexitgame);
  Back();
  EXPECT_TRUE(IsActive("ExitNativeAd"));
  EXPECT_FALSE(IsActive("GameQuitPanel"));
  EXPECT_FALSE(IsActive("Coins"));
  EXPECT_FALSE(IsActive("ArrowBoosterButton"));
  EXPECT_FALSE(na->nativeadloadedexitgame);  // the waiting ad went into the panel
  EXPECT_EQ(Find("ExitNativeAdHeadline")->GetComponent<tv::Text>()->text, "Test native ad");
  EXPECT_EQ(Find("ExitNativeAdLabel")->GetComponent<tv::Text>()->text, "TEST AD");
  EXPECT_EQ(UIManager::gameState, State::MENU);

  Back();
  EXPECT_FALSE(IsActive("ExitNativeAd"));
  EXPECT_FALSE(IsActive("ExitViews"));
  EXPECT_TRUE(IsActive("Coins"));
  EXPECT_TRUE(IsActive("ArrowBoosterButton"));
  EXPECT_TRUE(IsActive("ShieldBoosterButton"));
  EXPECT_FALSE(IsActive("GameQuitPanel"));
  EXPECT_EQ(UIManager::gameState, State::MENU);

  Back();
  EXPECT_TRUE(IsActive("GameQuitPanel"));
  EXPECT_FALSE(IsActive("ExitNativeAd"));
  Back();
  EXPECT_FALSE(IsActive("GameQuitPanel"));
  StepSeconds(1.0f);
  ASSERT_TRUE(na->nativeadloadedexitgame);
  Back();
  EXPECT_TRUE(IsActive("ExitNativeAd"));
  const int saves = store.saves;
  ASSERT_TRUE(Press("ExitNativeAdQuitButton"));
  EXPECT_EQ(store.saves, saves + 1);
  EXPECT_TRUE(engine->quitRequested());
}

TEST_F(BackKeyTest, TogglesStoreBothSettingsAndSurviveAReload) {
  ToMenu();
  EXPECT_TRUE(SoundsButton::stateSound);
  ASSERT_TRUE(Press("SettingsButton"));
  ASSERT_TRUE(Press("SoundToggle"));
  EXPECT_EQ(Int("SOUNDS"), 1);
  EXPECT_EQ(Int("VIBRATE"), 0);
  EXPECT_EQ(Find("SoundToggle")->GetComponent<tv::Image>()->sprite, "sound_off");
  ASSERT_TRUE(Press("SoundToggle"));
  EXPECT_EQ(Int("SOUNDS"), 0);
  EXPECT_EQ(Int("VIBRATE"), 0);
  ASSERT_TRUE(Press("VibrateToggle"));
  EXPECT_EQ(Int("VIBRATE"), 1);
  EXPECT_FALSE(SoundsButton::stateVibrate);

  // A fresh process reads them back from the store.
  SoundsButton::ResetStatics();
  LoadScene();
  FirstFrame();
  EXPECT_TRUE(SoundsButton::stateSound);
  EXPECT_FALSE(SoundsButton::stateVibrate);
  EXPECT_EQ(Find("VibrateToggle")->GetComponent<tv::Image>()->sprite, "vibrate_off");
}

TEST(DisplayHelpers, ImageFitsItsParentKeepingItsAspect) {
  tv::Engine engine;
  tv::GameObject* parent = tv::GameObject::Create("Frame");
  auto* prt = parent->AddComponent<tv::RectTransform>();
  prt->sizeDelta = tv::Vec2(100, 100);
  tv::GameObject* go = tv::GameObject::Create("Picture", parent->transform());
  go->AddComponent<tv::RectTransform>();
  auto* img = go->AddComponent<tv::RawImage>();

  EXPECT_EQ(CanvasExtensions::SizeToParent(img, 0), tv::Vec2(0, 0));  // no texture
  img->SetTexture("t", 200, 100);
  EXPECT_EQ(CanvasExtensions::SizeToParent(img, 0), tv::Vec2(100, 50));
  go->transform()->SetLocalEulerAngles(tv::Vec3(0, 0, 90));
  EXPECT_EQ(CanvasExtensions::SizeToParent(img, 0), tv::Vec2(100, 50));
  prt->sizeDelta = tv::Vec2(300, 100);
  go->transform()->SetLocalEulerAngles(tv::Vec3(0));
  EXPECT_EQ(CanvasExtensions::SizeToParent(img, 0.5f), tv::Vec2(100, 50));  // height bound: 0.5 × 100
  go->transform()->SetLocalEulerAngles(tv::Vec3(0, 0, 90));                 // sides swap: 100 wide, 300 high
  EXPECT_EQ(CanvasExtensions::SizeToParent(img, 0), tv::Vec2(100, 50));

  EXPECT_EQ(Corvane::VectorExtension::With(tv::Vec3(1, 2, 3), std::nullopt, 5.0f), tv::Vec3(1, 5, 3));
}

}  // namespace
