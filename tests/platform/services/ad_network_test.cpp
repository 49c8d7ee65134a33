/*
 * Runs AdNetwork inside an engine and checks the events, state and log its ads produce under
 * different settings. Net parses a comma-separated spec into the network, and a test then creates
 * an ad, hooks counters to its events, loads it, runs frames and shows it. Load and Show only
 * start the work: their events come during a later step, so frames must run before the counters
 * are read. Closing by CloseShowing is the exception, as its event is raised within the call.
 */
#include "platform/services/ad_network.h"

#include <gtest/gtest.h>

using namespace tv;
using namespace tv::ads;

namespace {

// The engine is declared first because net refers to a module inside it, and members are
// initialised in that order.
struct Net {
  Engine engine;
  AdNetwork& net = *engine.FindModule<AdNetwork>();
  explicit Net(const std::string& spec) { net.Configure(NetworkSettings::Parse(spec, {})); }
  // Counts frames of 1/60 s and rounds to the nearest, so 0.45 s is 27 frames and 1.05 s is 63.
  void Seconds(double s) { engine.StepFrames(int(s * 60 + 0.5)); }
};

}  // namespace

TEST(AdNetwork, LoadsTakeTheirLatencyAndEveryStepIsLogged) {
  Net n("latency=0.5,close=1");
  AdPtr ad = n.net.Create(AdKind::Interstitial, "test-interstitial");
  int loaded = 0, opened = 0, closed = 0;
  ad->loaded.Add([&] { ++loaded; });
  ad->opened.Add([&] { ++opened; });
  ad->closed.Add([&] { ++closed; });
  ad->Load();
  // The latency of 0.5 s is 30 frames: 27 are too few, and the 6 that follow pass it.
  n.Seconds(0.45);
  EXPECT_EQ(loaded, 0);
  n.Seconds(0.1);
  EXPECT_EQ(loaded, 1);
  EXPECT_TRUE(ad->IsLoaded());
  ad->Show();
  EXPECT_EQ(opened, 0) << "events come in the network's phase, not inside the call";
  n.engine.Step();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(n.net.showing(), ad);
  // With close=1 the ad closes by itself after 60 frames, and 63 are run.
  n.Seconds(1.05);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(n.net.showing());
  EXPECT_FALSE(ad->IsLoaded()) << "a shown ad is spent";
  EXPECT_EQ(n.net.LogLines(), (std::vector<std::string>{"interstitial request", "interstitial loaded",
                                                        "interstitial show", "interstitial opened",
                                                        "interstitial close"}));
}

TEST(AdNetwork, FailureModesFillAndUnitIds) {
  struct Case {
    const char* spec;
    AdKind kind;
    const char* unit;
    const char* loadError;  // null: loads
    const char* showError;  // null: shows
  };
  // A failure with a kind before it touches that kind alone, so banner:load leaves an interstitial
  // loading. One without a kind, like show in the fifth row, hits them all.
  const Case cases[] = {
      {"fill=0", AdKind::Interstitial, "u", "No fill", nullptr},
      {"fail=load", AdKind::Rewarded, "u", "Network error", nullptr},
      {"fail=banner:load", AdKind::Interstitial, "u", nullptr, nullptr},
      {"fail=interstitial:show", AdKind::Interstitial, "u", nullptr, "Failed to present"},
      {"fail=show+appopen:load", AdKind::Rewarded, "u", nullptr, "Failed to present"},
      {"fill=1", AdKind::Interstitial, "unused", "Invalid ad unit id", nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.spec);
    // Zero latency makes one step enough for an answer.
    Net n(std::string(k.spec) + ",latency=0");
    AdPtr ad = n.net.Create(k.kind, k.unit);
    // The dash stands for an event that never came, which an empty message could not tell apart.
    std::string loadError = "-", showError = "-";
    ad->failedToLoad.Add([&](const AdError& e) { loadError = e.message; });
    ad->failedToShow.Add([&](const AdError& e) { showError = e.message; });
    ad->Load();
    n.engine.Step();
    EXPECT_EQ(loadError, k.loadError ? k.loadError : "-");
    if (k.loadError) continue;
    ad->Show();
    n.engine.Step();
    EXPECT_EQ(showError, k.showError ? k.showError : "-");
    EXPECT_EQ(bool(n.net.showing()), !k.showError);
  }
  // A hanging network never answers.
  Net hang("fail=hang");
  AdPtr ad = hang.net.Create(AdKind::Banner, "b");
  ad->Load();
  hang.Seconds(5);
  EXPECT_TRUE(ad->IsLoading());
}

TEST(AdNetwork, FillRateIsDrawnFromTheNetworksOwnSeed) {
  auto fills = [](uint64_t seed) {
    Net n("fill=0.5,latency=0,seed=" + std::to_string(seed));
    int filled = 0;
    // Holds every ad until the step has answered it.
    std::vector<AdPtr> keep;
    for (int i = 0; i < 200; ++i) {
      keep.push_back(n.net.Create(AdKind::Interstitial, "u"));
      keep.back()->loaded.Add([&] { ++filled; });
      keep.back()->Load();
    }
    n.engine.Step();
    return filled;
  };
  EXPECT_EQ(fills(3), fills(3));
  // The spread of 200 even draws is about 7, so 25 is generous, and a fixed seed gives the same
  // count on each run.
  EXPECT_NEAR(fills(3), 100, 25);
}

TEST(AdNetwork, RewardedAdsEarnOnlyWhenWatchedLongEnough) {
  // The reward needs 2 s of watching: 30 frames fall short of the 120 required and 150 exceed
  // them.
  for (double watch : {0.5, 2.5}) {
    Net n("latency=0,close=0,reward=2");
    AdPtr ad = n.net.Create(AdKind::Rewarded, "r");
    int rewards = 0, closed = 0;
    ad->earnedReward.Add([&](const std::string&, double) { ++rewards; });
    ad->closed.Add([&] { ++closed; });
    ad->Load();
    n.engine.Step();
    ad->Show();
    n.engine.Step();
    n.Seconds(watch);
    EXPECT_TRUE(n.net.showing()) << "close=0 waits for the player";
    EXPECT_TRUE(n.net.CloseShowing());
    // No step runs after CloseShowing, so this also checks that the event is raised at once.
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(rewards, watch > 2 ? 1 : 0);
  }
}

TEST(AdNetwork, AppOpenLoadsAnswerThroughTheirCompletionAndBannersShowOnceLoaded) {
  Net n("latency=0.2");
  AdPtr got;
  const AdError* error = nullptr;
  n.net.LoadAppOpen("app-open", [&](AdPtr ad, const AdError* e) {
    got = ad;
    error = e;
  });
  n.Seconds(0.25);
  // The error starts out null as well, so only the ad proves that the completion ran.
  ASSERT_TRUE(got);
  EXPECT_EQ(error, nullptr);
  EXPECT_TRUE(got->IsLoaded());

  AdPtr banner = n.net.Create(AdKind::Banner, "banner");
  banner->Load();
  EXPECT_FALSE(n.net.banner());
  n.Seconds(0.25);
  // A banner appears without a call to Show. Hide and Show then toggle it without another load.
  EXPECT_EQ(n.net.banner(), banner);
  banner->Hide();
  EXPECT_FALSE(n.net.banner());
  banner->Show();
  EXPECT_EQ(n.net.banner(), banner);
  banner->Destroy();
  EXPECT_FALSE(n.net.banner());
}

TEST(AdNetwork, BadSettingsAreRefusedByName) {
  // Each entry breaks one rule: range, sign, failure mode, ad kind, key, missing value and
  // trailing text.
  for (const char* bad : {"fill=2", "latency=-1", "fail=boom", "fail=poster:load", "speed=3", "fill", "fill=0.5x"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(NetworkSettings::Parse(bad, {}), std::invalid_argument);
  }
  // The kind before a colon ends at the plus sign, so show fails for app-open ads alone while load
  // fails for banners too.
  const NetworkSettings s = NetworkSettings::Parse("fill=0.8,latency=1.5,fail=appopen:show+load", {});
  EXPECT_DOUBLE_EQ(s.fill, 0.8);
  EXPECT_DOUBLE_EQ(s.latency, 1.5);
  EXPECT_TRUE(s.Fails(AdKind::AppOpen, "show"));
  EXPECT_FALSE(s.Fails(AdKind::Banner, "show"));
  EXPECT_TRUE(s.Fails(AdKind::Banner, "load"));
}
