// The placements' show rules and failure paths on the simulated network.

#include "game/flow/ui_manager.h"
#include "platform/engine/time.h"
#include "platform/ui/canvas.h"
#include "services_fixture.h"

namespace {

using namespace servicestest;
namespace K = Corvane::Keys;

// Plays whole game sessions against the simulated ad network and judges them by its event log,
// read per ad unit. A test first stores switches, writes the remote configuration and sets the
// network's behaviour, because the scene's start already sends requests. It then starts the game
// and steps frames to fixed moments: the remote values are assigned around frame 30, and a load
// takes half a second. Home and Back imitate leaving and returning, and static state such as
// isLaunchAdShown tells whether the launch phase is over.
class AdsRulesTest : public ServicesTest {};

TEST_F(AdsRulesTest, LaunchAppOpenShowsOnceLoadedAndEndsThePhase) {
  SetInt(K::kTerms, 1);
  Remote(Switches("1", "0", "1"));
  StartGame();
  engine->StepFrames(30);  // the assignment: the launch app-open ad is requested
  EXPECT_EQ(Events(kLaunchAppOpen), (std::vector<std::string>{"request"}));
  EXPECT_TRUE(IsActive("LoadingPanel"));
  engine->StepFrames(32);  // 0.5 s of load, then the show and its presented event
  EXPECT_EQ(Events(kLaunchAppOpen), (std::vector<std::string>{"request", "loaded", "show", "opened"}));
  EXPECT_TRUE(AdsManager::isLaunchAdShown);
  EXPECT_EQ(tv::HostBridge::resumeCalls(), 1);
  engine->StepFrames(15);  // the start-up screen is hidden
  EXPECT_FALSE(IsActive("LoadingPanel"));
  StepSeconds(3.1f);  // the test creative closes itself; the ad is forgotten
  EXPECT_EQ(Count(kLaunchAppOpen, "close"), 1);
  EXPECT_EQ(Ads().appOpenAd, nullptr);
  StepSeconds(10);  // the countdown was stopped; nothing else happens
  // The five entries are request, loaded, show, opened and close; a sixth would mean that the
  // ended phase had acted again.
  EXPECT_EQ(Events(kLaunchAppOpen).size(), 5u);
}

TEST_F(AdsRulesTest, LaunchInterstitialPausesTheAudioWhileItCoversTheScreen) {
  SetInt(K::kTerms, 1);
  Remote(Switches("2", "0", "1"));
  StartGame();
  // Stops on the very frame of the show, so that the single step below isolates the opening and
  // its audio pause.
  ASSERT_TRUE(engine->StepUntil([&] { return Count(kLaunchInterstitial, "show") == 1; }, 120));
  EXPECT_EQ(Events(kLaunchInterstitial), (std::vector<std::string>{"request", "loaded", "show"}));
  EXPECT_TRUE(AdsManager::isLaunchAdShown);
  EXPECT_FALSE(tv::AudioListener::pause());
  engine->Step();  // opening: the pause lands at the end of that frame
  EXPECT_EQ(Count(kLaunchInterstitial, "opened"), 1);
  EXPECT_TRUE(tv::AudioListener::pause());
  StepSeconds(3.1f);
  EXPECT_EQ(Count(kLaunchInterstitial, "close"), 1);
  EXPECT_FALSE(tv::AudioListener::pause());
  EXPECT_FALSE(IsActive("LoadingPanel"));
  EXPECT_EQ(Ads().interstitialLaunch, nullptr);
}

TEST_F(AdsRulesTest, LaunchInterstitialFailingToLoadEndsThePhaseAtOnce) {
  SetInt(K::kTerms, 1);
  Remote(Switches("2", "0", "1"));
  services.ads = "fail=interstitial:load";
  StartGame();
  // 62 frames are the 30 up to the assignment plus the 32 that cover the load, far short of the
  // countdown.
  engine->StepFrames(62);
  EXPECT_EQ(Count(kLaunchInterstitial, "failed"), 1);
  EXPECT_TRUE(AdsManager::isLaunchAdShown);
  EXPECT_FALSE(IsActive("LoadingPanel"));
}

TEST_F(AdsRulesTest, WithNoFillTheCountdownEndsThePhase) {
  SetInt(K::kTerms, 1);
  Remote(Switches("1", "0", "1"));
  services.ads = "fill=0";
  StartGame();
  StepSeconds(9.5f);
  // Unlike the failed interstitial, a failed app-open ad leaves the phase open, so only the
  // countdown, running out between 9.5 and 10.5 s, closes it.
  EXPECT_EQ(Count(kLaunchAppOpen, "failed"), 1);
  EXPECT_TRUE(IsActive("LoadingPanel"));
  EXPECT_FALSE(AdsManager::isLaunchAdShown);
  StepSeconds(1);
  EXPECT_FALSE(IsActive("LoadingPanel"));
  EXPECT_TRUE(AdsManager::isLaunchAdShown);
}

TEST_F(AdsRulesTest, AHomeReturnShowsWelcomeBackThenTheLoadedAppResumeAd) {
  SetInt(K::kTerms, 1);
  // The app-resume request at the scene's start reads the stored switch, before the remote answer
  // is in, so both are set to 1.
  SetInt(K::kAppResumeAppOpenAdStatus, 1);
  Remote(Switches("0", "1", "1"));
  StartGame();
  StepSeconds(1);
  EXPECT_EQ(Events(kResumeAppOpen), (std::vector<std::string>{"request", "loaded"}));
  EXPECT_FALSE(IsActive("LoadingPanel"));

  Home();
  EXPECT_EQ(tv::Time::timeScale(), 0) << "game time stops out of focus";
  Back();
  EXPECT_EQ(tv::Time::timeScale(), 1);
  EXPECT_FALSE(tv::HostBridge::IsHomeButtonPressed()) << "the flag is reset as the ad is about to show";
  EXPECT_TRUE(IsActive("LoadingPanel"));
  EXPECT_EQ(LoadingText(), "Welcome back");
  // 0.9 s and then 0.2 s more bracket the one-second wait between the welcome screen and the show.
  StepSeconds(0.9f);
  EXPECT_EQ(Count(kResumeAppOpen, "show"), 0);
  StepSeconds(0.2f);
  EXPECT_EQ(Count(kResumeAppOpen, "show"), 1);
  StepSeconds(3.3f);  // dismissed: the screen fades out, the ad goes, the next one is requested
  EXPECT_EQ(Count(kResumeAppOpen, "destroy"), 1);
  // One request came from the scene's start, the other follows the destruction of the shown ad.
  EXPECT_EQ(Count(kResumeAppOpen, "request"), 2);
  EXPECT_FALSE(IsActive("LoadingPanel"));
  EXPECT_EQ(LoadingText(), "Welcome back") << "the text is not set back";
}

TEST_F(AdsRulesTest, AHomeReturnWithoutALoadedAdRequestsOneAndKeepsTheFlag) {
  SetInt(K::kTerms, 1);
  SetInt(K::kAppResumeAppOpenAdStatus, 1);
  Remote(Switches("0", "1", "1"));
  services.ads = "fail=appopen:load";
  StartGame();
  StepSeconds(1);
  EXPECT_EQ(Count(kResumeAppOpen, "failed"), 1);
  Home();
  Back();
  // The start's request failed, so this return finds nothing to show and sends the second one. The
  // home flag stays set because it is only reset when an ad is about to show.
  EXPECT_EQ(Count(kResumeAppOpen, "request"), 2);
  EXPECT_TRUE(tv::HostBridge::IsHomeButtonPressed());
  EXPECT_FALSE(IsActive("LoadingPanel"));

  // A return without the home button (the game's own full-screen ad) with an ad loaded shows none.
  tv::ads::AdNetwork::Find()->Configure({});
  // The flag is still set from the return above and has to be cleared by hand, or the next return
  // would count as one from the home button.
  tv::HostBridge::SetHomeButtonPressed(false);
  engine->SetApplicationFocus(false);
  engine->Step();
  Back();
  StepSeconds(1);
  // This return found no ad and requested one, which loads now that the forced failure is lifted.
  // The next return therefore has an ad ready, and only the missing flag holds it back.
  EXPECT_EQ(Count(kResumeAppOpen, "loaded"), 1);
  engine->SetApplicationFocus(false);
  engine->Step();
  Back();
  StepSeconds(2);
  EXPECT_EQ(Count(kResumeAppOpen, "show"), 0);
}

TEST_F(AdsRulesTest, FocusGainsDoNothingWhileTheLaunchPhaseLasts) {
  SetInt(K::kAppResumeAppOpenAdStatus, 1);
  StartGame();  // terms view up, the phase open
  StepSeconds(1);
  Home();
  Back();
  StepSeconds(2);
  // The single request is the one from the scene's start. The home return adds neither a request
  // nor a show, although the flag is set.
  EXPECT_EQ(Count(kResumeAppOpen, "request"), 1);
  EXPECT_EQ(Count(kResumeAppOpen, "show"), 0);
}

TEST_F(AdsRulesTest, ALateLaunchAdWaitsForTheNextHomeReturn) {
  Remote(Switches("1", "0", "1"));
  StartGame();
  // Frame 20 lies before the assignment at frame 30, so the terms are accepted before the launch
  // ad is even requested.
  engine->StepFrames(20);
  ASSERT_TRUE(Press("PlayButton"));  // the terms accepted before the ad arrives
  StepSeconds(1);
  EXPECT_EQ(Count(kLaunchAppOpen, "loaded"), 1);
  EXPECT_EQ(Count(kLaunchAppOpen, "show"), 0);
  // The unshown ad must stay held here, because the home return below shows this very object; the
  // app-resume switch is 0.
  ASSERT_NE(Ads().appOpenAd, nullptr);
  Home();
  Back();
  StepSeconds(1.1f);
  EXPECT_EQ(Count(kLaunchAppOpen, "show"), 1);
}

TEST_F(AdsRulesTest, AFailingHostCallEndsTheFocusHandling) {
  SetInt(K::kTerms, 1);
  SetInt(K::kAppResumeAppOpenAdStatus, 1);
  Remote(Switches("0", "1", "1"));
  // With no fill the start's request fails, so a home return would normally send a second one.
  // That makes the missing request below a sign of the failed host call.
  services.ads = "fill=0";
  StartGame();
  StepSeconds(1);
  tv::HostBridge::SetHostAvailable(false);
  Home();
  Back();
  EXPECT_EQ(Count(kResumeAppOpen, "request"), 1) << "no request after the failed call";
  // Game time runs again even though the rest of the focus handling was cut short.
  EXPECT_EQ(tv::Time::timeScale(), 1);
}

TEST_F(AdsRulesTest, TheLevelEndInterstitialIsRetriedOncePerProcess) {
  SetInt(K::kTerms, 1);
  Remote(Switches("0", "0", "1"));
  services.ads = "fail=interstitial:load";
  StartGame();
  StepSeconds(2);
  EXPECT_EQ(Count(kLevelEnd, "request"), 2) << "the first failure is retried at once";
  EXPECT_EQ(Ads().rewardVideoAdCounter, 2);
  // The scene's next start asks again, and that failure is not retried.
  LoadScene();
  StepSeconds(2);
  EXPECT_EQ(Count(kLevelEnd, "request"), 3);
  // The count goes on from 2 across the reload instead of starting over, and the third failure
  // brings no further request.
  EXPECT_EQ(Ads().rewardVideoAdCounter, 3);
}

TEST_F(AdsRulesTest, TheLevelEndInterstitialShowsAtGameOverAndIsRequestedAgainAfterClosing) {
  SetInt(K::kTerms, 1);
  Remote(Switches("0", "0", "1"));
  StartGame();
  StepSeconds(1);
  EXPECT_TRUE(Ads().IsAdLoadedGame());
  Ads().ShowInterstitialGame();
  // Two frames are needed: the ad opens on the frame after the show, and the pause lands at the
  // end of it.
  engine->StepFrames(2);
  EXPECT_TRUE(tv::AudioListener::pause());
  StepSeconds(3.1f);
  EXPECT_FALSE(tv::AudioListener::pause());
  EXPECT_EQ(Count(kLevelEnd, "request"), 2);
  StepSeconds(1);
  EXPECT_TRUE(Ads().IsAdLoadedGame());
}

TEST_F(AdsRulesTest, TheBannerFollowsBannerAdDuringPlayAndShowsOnTheEndScreens) {
  for (int switchValue : {0, 1}) {
    SCOPED_TRACE(switchValue);
    SetInt(K::kTerms, 1);
    // The temporary string lives until the whole call is done, and Switches copies its characters,
    // so c_str() does not dangle.
    Remote(Switches("0", "0", std::to_string(switchValue).c_str()));
    StartGame();
    StepSeconds(1);
    EXPECT_EQ(Int(K::kBannerAd), switchValue);
    EXPECT_EQ(Net().banner(), nullptr) << "the scene's start hides the banner";
    ASSERT_TRUE(Press("StartButton"));
    engine->Step();
    EXPECT_EQ(Net().banner() != nullptr, switchValue == 1);
    // Called directly, it brings up the banner even in the round where the switch is 0.
    Ads().ShowBannerAd();  // what the level-complete and game-over screens do
    EXPECT_NE(Net().banner(), nullptr);
    // Each round needs a fresh fixture and an empty store. Ending on SetUp leaves a valid state
    // for the TearDown the test framework runs last.
    TearDown();
    store.inner.Clear();
    SetUp();
  }
}

TEST_F(AdsRulesTest, OfflineAtStartThereIsNoBannerAndThePhaseEndsAtOnce) {
  SetInt(K::kTerms, 1);
  tv::Network::SetReachable(false);
  StartGame();
  FirstFrame();
  // Reachability is restored after the first frame, which also shows that the decision taken
  // offline is not revisited: two seconds later there is still no banner request.
  tv::Network::SetReachable(true);
  EXPECT_TRUE(AdsManager::isLaunchAdShown);
  EXPECT_FALSE(IsActive("LoadingPanel"));
  StepSeconds(2);
  EXPECT_EQ(Count(kBanner, "request"), 0);
}

TEST_F(AdsRulesTest, AnUnknownShowTypeAsksForTheUnusedUnit) {
  SetInt(K::kTerms, 1);
  SetInt(K::kAppResumeAppOpenAdStatus, 1);
  Remote(Switches("0", "1", "1"));
  StartGame(false);
  LoadScene();
  // The value is set after the load but before the stepping, early enough that even the banner
  // request goes to the unused unit.
  Ads().adShowType = AdsManager::AdShowType(2);
  StepSeconds(1.5f);
  EXPECT_EQ(Ads().UnitId("prod", "test"), "unused");
  // The banner, the app-resume ad, the level-end interstitial (retried once) and the two rewarded
  // videos: none can load.
  EXPECT_EQ(Count("unused", "request"), 6);
  // The sum is 1 banner, 1 app-resume, 2 level-end and 2 rewarded requests, and 1.5 s is long
  // enough for all six to fail.
  EXPECT_EQ(Count("unused", "failed"), 6);
  EXPECT_EQ(Count(kBanner, "request"), 0);
  Ads().adShowType = AdsManager::AdShowType::Release;
  EXPECT_EQ(Ads().UnitId("prod", "test"), "prod");
}

}  // namespace
