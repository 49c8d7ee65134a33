#pragma once
// The advertising placements other than the native panels, and the start-up countdown that ends the
// wait for a launch ad. Survives scene reloads; a copy in a reloaded scene removes itself.
//
// The placements are created by their requests; until a banner or an interstitial has been
// requested and loaded, showing one does nothing.

#include "platform/engine/game_object.h"
#include "platform/engine/routine.h"

class AdsManager : public tv::Behaviour<AdsManager> {
 public:
  static tv::Ref<AdsManager> instance;
  // The launch-ad phase is over (terms accepted, no launch ad wanted, the ad came and went, or the
  // countdown ran out). Never reset while the process lives.
  static bool isLaunchAdShown;

  // Seconds of real time the start-up screen waits for a launch ad.
  int launchCountdownSeconds = 10;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnApplicationFocus(bool focused) override;

  void ShowBannerAd();
  void HideBannerAd();
  // During play the banner follows the stored "BannerAd" switch.
  void ShowBannerAdInGamePlay();
  bool IsAdLoadedGame() const;
  void ShowInterstitialGame();
  // Starts the launch countdown once per process.
  void ActivateTimer();

  // Ad objects the requests create; none exist until then.
  bool hasBanner = false;
  bool bannerVisible = false;
  bool hasInterstitialGame = false;
  bool interstitialGameLoaded = false;
  int interstitialsShown = 0;

  static void ResetStatics();

 private:
  tv::Routine StartCountdownTimer(int seconds);
  static bool countdownStarted_;
};
