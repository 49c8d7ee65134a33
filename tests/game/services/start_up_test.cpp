// Start-up against real servers on 127.0.0.1: what each answer leaves in the stored switches and
// which launch-ad decision it takes.

#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

#include "game/flow/ui_manager.h"
#include "game/scene/game_bootstrap.h"
#include "game/services/remote_config_controller.h"
#include "services_fixture.h"

namespace {

using namespace servicestest;
using namespace std::chrono_literals;
namespace K = Corvane::Keys;

// Starts the game against local HTTP servers and compares what it stored and decided with the
// answer it was given. This helper serves one handler at /rc from its own thread: the port is
// bound before that thread starts, and the constructor returns only once the server is running. A
// test stores its starting values, points remoteConfigUrl at the server and steps past frame 30,
// where the answer settles. The five values are parsed first, then stored, and only then is the
// launch ad decided, so a bad answer leaves both storage and the launch phase as they were.
struct Server {
  httplib::Server http;
  std::thread thread;
  int port = 0;
  explicit Server(std::function<void(const httplib::Request&, httplib::Response&)> handler) {
    http.Get("/rc", handler);
    // Binding here, not on the thread, makes the port known before url() can be asked for it; the
    // system picks a free one.
    port = http.bind_to_any_port("127.0.0.1");
    // The thread works on this object's own server, so the object must stay in place until the
    // thread is joined.
    thread = std::thread([this] { http.listen_after_bind(); });
    while (!http.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~Server() {
    // Stopping makes the listen call return, without which the join would wait forever. Destroying
    // a thread that is still joinable would end the process.
    http.stop();
    thread.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/rc"; }
};

// Linux lists one directory per thread of the process under /proc/self/task; names starting with a
// dot are not threads. The result is 0 if the directory can't be opened.
int ThreadCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

class StartUpTest : public ServicesTest {
 protected:
  // The order has to match the `stored` lists of the cases, which are compared element by element.
  std::vector<int> StoredSwitches() {
    return {Int(K::kBannerAd), Int(K::kAppResumeAppOpenAdStatus), Int(K::kLaunchAd), Int(K::kNativeAdGameOver),
            Int(K::kNativeAdGameExit)};
  }
};

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

Handler Answer(int status, std::string body) {
  // Status and body are captured by value because the server's thread calls the handler after
  // Answer has returned.
  return [status, body](const httplib::Request&, httplib::Response& r) {
    r.status = status;
    r.set_content(body, "application/json");
  };
}

TEST_F(StartUpTest, EachServerAnswerEndsInItsSwitchesAndLaunchDecision) {
  const std::string good = R"({"launchad": "0", "app_resume_appopenad": "1", "native_game_over": "1",
                              "native_exit": "0", "bannerAd": "1"})";
  // The values a previous launch activated; an answer that brings nothing new falls back on them.
  const std::string held = R"({"launchad": "3", "app_resume_appopenad": "0", "native_game_over": "0",
                              "native_exit": "1", "bannerAd": "0"})";
  struct Case {
    const char* name;
    Handler handler;
    bool withHeld;
    std::vector<int> stored;  // BannerAd, AppResume, LaunchAd, NativeGameOver, NativeGameExit
    bool phaseOver;           // the launch decision ran (here: no launch ad, phase over)
  };
  // 7 is written to all five switches before each start and appears in no answer, so finding it
  // afterwards proves that nothing was stored.
  const std::vector<int> untouched = {7, 7, 7, 7, 7};
  // A row lists the answer, whether older values are held, the five switches expected and whether
  // the phase ends. In the last row " 0 ", the JSON number 1, "+1", "-2" and "1" parse to 0, 1, 1,
  // -2 and 1, listed here in storage order as 1, 1, 0, 1, -2.
  const Case cases[] = {
      {"good values", Answer(200, good), false, {1, 1, 0, 1, 0}, true},
      {"HTTP 500, nothing held", Answer(500, "down"), false, untouched, false},
      {"HTTP 500, values held", Answer(500, "down"), true, {0, 0, 3, 0, 1}, true},
      {"429 with Retry-After",
       [](const httplib::Request&, httplib::Response& r) {
         r.status = 429;
         r.set_header("Retry-After", "3600");
       },
       true, {0, 0, 3, 0, 1}, true},
      {"cut mid-body",
       [](const httplib::Request&, httplib::Response& r) {
         // Announces 400 bytes, sends 18 and returns false, which breaks off the transfer, so the
         // client never gets the promised length.
         r.set_content_provider(400, "application/json", [](size_t, size_t, httplib::DataSink& sink) {
           sink.write(R"({"launchad": "1", )", 18);
           return false;
         });
       },
       false, untouched, false},
      {"not JSON", Answer(200, "<html>maintenance</html>"), false, untouched, false},
      {"a value that is not a number", Answer(200, R"({"launchad": "0", "app_resume_appopenad": "yes",
          "native_game_over": "1", "native_exit": "1", "bannerAd": "1"})"), false, untouched, false},
      {"a value missing", Answer(200, R"({"launchad": "0", "bannerAd": "1"})"), false, untouched, false},
      {"numbers and spaces", Answer(200, R"({"launchad": " 0 ", "app_resume_appopenad": 1,
          "native_game_over": "+1", "native_exit": "-2", "bannerAd": "1"})"), false, {1, 1, 0, 1, -2}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Lives until the end of the round, so the game is torn down while its server still exists.
    Server server(k.handler);
    store.inner.Clear();
    for (const char* key : {K::kBannerAd, K::kAppResumeAppOpenAdStatus, K::kLaunchAd, K::kNativeAdGameOver,
                            K::kNativeAdGameExit})
      SetInt(key, 7);
    SetInt(K::kTerms, 1);
    // Puts the held values where the configuration layer looks for its last activated answer; this
    // must happen before the start.
    if (k.withHeld) store.SetString("tv.remoteconfig.active", held);
    services.remoteConfigUrl = server.url();
    StartGame();
    engine->StepFrames(40);  // the answer settles at frame 30
    EXPECT_EQ(StoredSwitches(), k.stored);
    EXPECT_EQ(AdsManager::isLaunchAdShown, k.phaseOver);
    EXPECT_EQ(IsActive("LoadingPanel"), !k.phaseOver);
    // No row may request a launch ad: the values that get through are 0 or 3, and the "1" in the
    // cut body is dropped with the rest of that answer.
    EXPECT_EQ(Count(kLaunchAppOpen, "request") + Count(kLaunchInterstitial, "request"), 0);
    TearDown();
    SetUp();
  }
}

TEST_F(StartUpTest, NonNumericValuesStopTheAssignmentAtTheirPlace) {
  Remote(R"({"launchad": "2", "app_resume_appopenad": "1", "native_game_over": "1.5", "native_exit": "1",
             "bannerAd": "1"})");
  SetInt(K::kTerms, 1);
  StartGame();
  engine->StepFrames(40);
  RemoteConfigController& rc = *RemoteConfigController::instance.get();
  EXPECT_EQ(rc.launchAdState, 2);
  EXPECT_EQ(rc.appOpenResumeState, 1);
  // "1.5" is not a decimal integer, so parsing stops at this third value. The two before it are
  // already in their fields, while this one keeps its 0.
  EXPECT_EQ(rc.nativeAdStategameover, 0);
  // Storing starts only after all five values have parsed, so even the good "2" for the launch ad
  // is not written.
  EXPECT_FALSE(store.HasKey(K::kLaunchAd));
  // A launch value of 2 would request the interstitial, but the decision comes after the storing
  // and is never reached.
  EXPECT_EQ(Count(kLaunchInterstitial, "request"), 0);
  EXPECT_FALSE(AdsManager::isLaunchAdShown);
}

TEST_F(StartUpTest, ADeadServerHoldsNeitherTheFramesNorTheExit) {
  // Listens and never accepts: the connection is made and nothing ever comes back.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  // Zeroing the address leaves the port at 0, which lets the system choose a free one; getsockname
  // reads it back below.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // The system completes connections into the backlog by itself, so the client connects although
  // nobody accepts.
  listen(fd, 4);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  // Taken before the game exists, so that the comparison after the exit catches any thread the
  // game left behind.
  const int threadsBefore = ThreadCount();

  SetInt(K::kTerms, 1);
  // Without fill no ad can end the launch phase, which leaves the countdown as the only way out.
  services.ads = "fill=0";
  services.remoteConfigUrl = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/rc";
  services.remoteConfigSettleFrames = 0;  // as the window runs: results come when they come
  StartGame();
  // Real time, not game time: 120 frames must finish well before the fetch's own time-out, or the
  // frames were waiting for it.
  const auto start = std::chrono::steady_clock::now();
  engine->StepFrames(120);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "frames ran while the fetch waited (its time-out is 10 s)";
  EXPECT_EQ(Corvane::UIManager::gameState, Corvane::UIManager::GameState::MENU);
  EXPECT_TRUE(IsActive("LoadingPanel"));
  EXPECT_FALSE(store.HasKey(K::kBannerAd));
  // The countdown still ends the launch phase.
  StepSeconds(10);
  EXPECT_FALSE(IsActive("LoadingPanel"));

  const auto quit = std::chrono::steady_clock::now();
  // Destroying the engine is the exit under test, done while the fetch is still unanswered.
  engine.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - quit, 3s) << "the exit waited for the fetch";
  EXPECT_EQ(ThreadCount(), threadsBefore) << "no thread is left";
  // The socket stays open until now because closing it earlier would end the fetch with an error
  // and make the exit look quick.
  close(fd);
}

TEST_F(StartUpTest, ARemoteSwitchFetchedNowGovernsTheRequestsAfterIt) {
  // The previous launch stored "AppResumeAppOpenAdStatus" 1; this launch's answer turns it off.
  SetInt(K::kAppResumeAppOpenAdStatus, 1);
  SetInt(K::kTerms, 1);
  Remote(Switches("0", "0", "1"));
  StartGame();
  engine->StepFrames(40);
  EXPECT_EQ(Count(kResumeAppOpen, "request"), 1) << "the start's request saw the stored value";
  EXPECT_EQ(Int(K::kAppResumeAppOpenAdStatus), 0);
  engine->SetApplicationFocus(false);
  engine->Step();
  Back();
  EXPECT_EQ(Count(kResumeAppOpen, "request"), 1) << "later requests see the new value";
}

TEST_F(StartUpTest, TheFirstLaunchWaitsOnTheTermsViewWhateverTheLaunchAd) {
  for (const char* launch : {"1", "2"}) {
    SCOPED_TRACE(launch);
    Remote(Switches(launch, "0", "1"));
    StartGame();
    // 120 frames cover the assignment at frame 30 and the half second of load, so the ad is ready
    // and only the open terms view holds it back.
    engine->StepFrames(120);
    // The launch ad loaded but is not shown; the terms view stays.
    EXPECT_EQ(Count(launch[0] == '1' ? kLaunchAppOpen : kLaunchInterstitial, "loaded"), 1);
    EXPECT_EQ(Count(kLaunchAppOpen, "show") + Count(kLaunchInterstitial, "show"), 0);
    EXPECT_TRUE(IsActive("LoadingPanel"));
    EXPECT_TRUE(IsActive("PlayButton"));
    ASSERT_TRUE(Press("PlayButton"));
    EXPECT_FALSE(IsActive("LoadingPanel"));
    EXPECT_TRUE(AdsManager::isLaunchAdShown);
    EXPECT_EQ(Int(K::kTerms), 1);
    TearDown();
    // Pressing the button stored the accepted terms; without clearing them the next round would
    // start without the terms view.
    store.inner.Clear();
    SetUp();
  }
  // "launchad" 0 or 3: the phase ends as the assignment runs, terms view or not.
  for (const char* launch : {"0", "3"}) {
    SCOPED_TRACE(launch);
    Remote(Switches(launch, "0", "1"));
    StartGame();
    // 29 frames and then 2 more bracket the assignment at frame 30, which shows that it, and not a
    // timer, ends the phase.
    engine->StepFrames(29);
    EXPECT_TRUE(IsActive("LoadingPanel"));
    engine->StepFrames(2);
    EXPECT_FALSE(IsActive("LoadingPanel"));
    EXPECT_TRUE(AdsManager::isLaunchAdShown);
    TearDown();
    store.inner.Clear();
    SetUp();
  }
}

TEST_F(StartUpTest, TheFiveSwitchesAreStoredInTheirOrder) {
  // A store that notes the order of the integer writes.
  struct Recording final : tv::Store {
    tv::MemoryStore inner;
    std::vector<std::string> ints;
    int GetInt(const std::string& k) override { return inner.GetInt(k); }
    void SetInt(const std::string& k, int v) override {
      // Noted on every write, repeats included, so a switch stored twice would show up in the
      // comparison below.
      ints.push_back(k);
      inner.SetInt(k, v);
    }
    std::string GetString(const std::string& k) override { return inner.GetString(k); }
    void SetString(const std::string& k, const std::string& v) override { inner.SetString(k, v); }
    bool HasKey(const std::string& k) override { return inner.HasKey(k); }
    void Save() override {}
    void DeleteKey(const std::string& k) override { inner.DeleteKey(k); }
  } rec;
  Remote(Switches("0", "1", "1"));
  // The game is put together by hand here so that it runs on the recording store instead of the
  // fixture's own.
  engine = std::make_unique<tv::Engine>();
  scene::GameSetup setup;
  setup.store = &rec;
  setup.services = services;
  game = std::make_unique<scene::GameBootstrap>(*engine, setup);
  engine->StepFrames(40);
  std::vector<std::string> switches;
  // The game stores other integers too; keeping just the five switches makes their relative order
  // comparable.
  for (const std::string& k : rec.ints)
    if (k == K::kBannerAd || k == K::kAppResumeAppOpenAdStatus || k == K::kLaunchAd || k == K::kNativeAdGameOver ||
        k == K::kNativeAdGameExit)
      switches.push_back(k);
  // Storage order differs from parsing order, which begins with the launch ad. Written as
  // literals, the names also pin the keys under which existing installs hold their values.
  EXPECT_EQ(switches, (std::vector<std::string>{"BannerAd", "AppResumeAppOpenAdStatus", "LaunchAd", "NativeAdGameOver",
                                                "NativeAdGameExit"}));
  // Both hold on to the local store through the setup, so they have to go before it leaves scope.
  engine.reset();
  game.reset();
}

TEST_F(StartUpTest, TermsLinksOpenTheirPagesOnTheConfiguredSite) {
  StartGame();
  FirstFrame();
  ASSERT_TRUE(Press("TermsOfUseButton"));
  ASSERT_TRUE(Press("PrivacyPolicyButton"));
  EXPECT_EQ(tv::Links::Opened(), (std::vector<std::string>{"https://quillmarsh.example/terms-of-use/",
                                                           "https://quillmarsh.example/privacy-policy/"}));
  EXPECT_TRUE(IsActive("LoadingPanel")) << "the links leave the terms view up";
}

TEST(ParseDecimal, AcceptsWhatADecimalIntegerParseAccepts) {
  struct Case {
    const char* text;
    std::optional<int> value;
  };
  // Blanks around the number are accepted, but not between sign and digits. 2147483647 is the
  // largest int; one more gives no value instead of wrapping round to a negative one.
  const Case cases[] = {{"0", 0},      {"1", 1},         {" 2 ", 2},          {"+3", 3},      {"-4", -4},
                        {"", {}},      {"  ", {}},       {"1.0", {}},         {"0x1", {}},    {"1e2", {}},
                        {"true", {}},  {"- 1", {}},      {"2147483647", 2147483647}, {"-2147483648", INT_MIN},
                        {"2147483648", {}}, {"99999999999999999999", {}}};
  for (const Case& k : cases) EXPECT_EQ(RemoteConfigController::ParseDecimal(k.text), k.value) << "'" << k.text << "'";
}

}  // namespace
