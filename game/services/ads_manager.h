#pragma once
// Every advertising placement except the native panels: the banner, the launch app-open ad and
// interstitial, the app-open ad on a return through the home button, the level-end interstitial
// and the two rewarded placements. It also runs the start-up countdown that ends the wait for a
// launch ad, pauses the audio under a full-screen ad and stops game time while the app is out of
// focus. Survives scene reloads; a copy in a reloaded scene removes itself.
//
// The launch phase (isLaunchAdShown false) lasts from process start to the first of: the terms
// accepted, a remote decision for no launch ad, the launch app-open ad shown or closed or failing to
// show, the launch interstitial loaded or failing or opening or closing, the countdown's end, or a
// start offline with the terms accepted. While it lasts, focus gains do nothing.

#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/routine.h"
#include "platform/services/ad_network.h"

class AdsManager : public tv::Behaviour<AdsManager> {
 public:
  enum class AdShowType { Testing = 0, Release = 1 };

  static tv::Ref<AdsManager> instance;
  static bool isLaunchAdShown;
  // True after the banner loaded, false after a banner load failure; nothing reads it.
  static bool isBannerAdLoaded;

  AdShowType adShowType = AdShowType::Testing;
  // Seconds of real time the start-up screen waits for a launch ad.
  int launchCountdownSeconds = 10;

  tv::ads::AdPtr appOpenAd;  // shared by the launch and the app-resume placements
  tv::ads::AdPtr bannerView, interstitialLaunch, interstitialGame, rewardedAd, rewardedAdGame;
  // Failed loads of the level-end interstitial in this process; only the first is retried.
  int rewardVideoAdCounter = 0;
  // The countdown; set once, never cleared.
  tv::RoutineHandle adLoadWaitingCoroutine;
  bool currentActivity = false;

  // Unit ids: production (Android), iOS (never read) and test, per placement.
  std::string launchAppOpenIdAndroid = "tarnvale/launch-app-open", launchAppOpenIdIOS = "tarnvale-ios/launch-app-open",
              launchAppOpenIdTest = "test/app-open-launch";
  std::string launchIntertitialIdAndroid = "tarnvale/launch-interstitial",
              launchIntertitialIdIOS = "tarnvale-ios/launch-interstitial", launchIntertitialIdTest = "test/interstitial-launch";
  std::string appResumeIdAndroid = "tarnvale/app-resume", appResumeIdIOS = "tarnvale-ios/app-resume",
              appResumeIdTest = "test/app-open-resume";
  std::string bannerIdAndroid = "tarnvale/banner", bannerIdIOS = "tarnvale-ios/banner", bannerIdTest = "test/banner";
  std::string gameOverIdAndroid = "tarnvale/level-end", gameOverIdIOS = "tarnvale-ios/level-end",
              gameOverIdTest = "test/interstitial-level-end";
  std::string rewardVideoIdAndroid = "tarnvale/rewarded", rewardVideoIdIOS = "tarnvale-ios/rewarded",
              rewardVideoIdTest = "test/rewarded";
  std::string rewardVideoGameIdAndroid = "tarnvale/rewarded-game", rewardVideoGameIdIOS = "tarnvale-ios/rewarded-game",
              rewardVideoGameIdTest = "test/rewarded-game";

  // What the running rewarded video pays (the rewarded flows set and read them).
  bool giveReward = false, watchVideoForDoubleCoins = false, watchVideoForColorChange = false,
       watchVideoForRocket = false, watchVideoForArrow = false, watchVideoForShield = false, giveRewardkey = false,
       watchVideoForkeyDouble = false;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnApplicationFocus(bool focus) override;

  // The unit id `adShowType` picks: production, test, or "unused".
  std::string UnitId(const std::string& production, const std::string& test) const;

  void ActivateTimer();
  void RequestLaunchAppOpenAd();
  void ShowAppOpenAdLaunch();
  void RequestLaunchInterstitial();
  void ShowInterstitial();
  void RequestAppResumeAppOpenAd();
  void ShowAppOpenAd();
  void RequestBanner();
  void ShowBannerAd();
  void HideBannerAd();
  // During play the banner follows the stored "BannerAd" switch.
  void ShowBannerAdInGamePlay();
  void RequestGameInterstitial();
  bool IsAdLoadedGame() const;
  void ShowInterstitialGame();
  // Asks the native host to resume and fades the start-up screen out.
  void ResumeHostView();
  void CallHomeButtonListener();
  // Host calls: false when the host could not be reached (the caller then stops).
  bool GetIsHomeButtonPressed(bool& pressed);
  bool ResetIsHomeButtonPressed();
  void PrintStatus(const std::string& text);

  // Rewarded videos. The in-app placement pays coins, a colour spin or a booster; `status` is the
  // caller's request flag, set here. The game-rewards placement pays the key box and the gift box.
  void RequestRewardVideoAd();
  bool IsRewardedAdLoaded() const;
  void ShowRewardedAd(bool& status);
  void ResetBoolValues();
  void RequestRewardVideoAdGameRewards();
  bool IsRewardedAdLoadedGame() const;
  void ShowRewardedAdGame(bool status = false);
  void ResetBoolValuesGame();

  static void ResetStatics();

 private:
  tv::Routine StartCountdownTimer(float maxDurationInSec);
  tv::Routine ShowAppOpenAdWithLoading();
  tv::Routine ToggleAudio(bool paused);
  tv::Routine ToggleAudioGame(bool paused);
  void StopCountdown();
  // The loading overlay shown while a pressed video is still on its way.
  bool OverlayUp() const;
  void SetOverlay(bool on);
  void RewardedInAppClosed();
  void RewardedGameClosed();
  tv::Routine DoubleEarnedCoinsForWatchingVideo();
  tv::Routine ColorChangeForWatchingVideo();
  tv::Routine GiveBoosterForWatchingVideo(const char* key, const char* name);
  tv::Routine GiveCoinsForWatchingVideo(int coins);
  tv::Routine DoubleEarnedKeysForWatchingVideo();
  tv::Routine EarnedSurpriseGiftBox();
  void HideLoadingPanel();
  void FadeLoadingPanelOut();
};
