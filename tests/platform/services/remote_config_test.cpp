/*
 * Tests RemoteConfig against real sockets on the loopback interface, covering fetching,
 * activation, throttling, time-outs and shutdown. Server answers through a handler given by the
 * test, DeadServer never answers, and Client stands for one launch of the game over a store that
 * outlives it. Fetches run on a worker while the test keeps stepping the engine, and fetched
 * values can be read only after ActivateAsync. Making a second Client on the same store shows what
 * survives a restart.
 */
#include "platform/services/remote_config.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/store/store.h"

using namespace tv;
using namespace std::chrono_literals;

namespace {

// Linux lists each thread of the process as a directory here. Names starting with a dot are the
// links to the directory itself and its parent.
int ThreadCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

// A real HTTP server on the loopback interface, for one test.
struct Server {
  httplib::Server http;
  std::thread thread;
  int port = 0;
  // Atomic because the handler runs on the server's threads while the test reads the count.
  std::atomic<int> requests{0};
  explicit Server(std::function<void(const httplib::Request&, httplib::Response&)> handler) {
    http.Get("/config", [this, handler](const httplib::Request& q, httplib::Response& r) {
      ++requests;
      handler(q, r);
    });
    // Binding happens before the thread starts, so the port is known to url(). The wait below
    // makes sure the server is running before a client connects or the destructor stops it.
    port = http.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { http.listen_after_bind(); });
    while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Server() {
    // Stopping makes the listen call return. Joining first would wait forever.
    http.stop();
    thread.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/config"; }
};

// A socket that listens and never accepts: connections are made and no byte ever comes back.
struct DeadServer {
  int fd = -1, port = 0;
  DeadServer() {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero here, which asks the system for a free one, and getsockname then
    // reads back the choice.
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // The kernel completes connections into this backlog without accept, so a client connects and
    // then waits for a reply.
    listen(fd, 4);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~DeadServer() { close(fd); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/config"; }
};

// The engine is declared before rc, which refers to a module inside it. The store is borrowed and
// must outlive the client.
struct Client {
  MemoryStore& store;
  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
  RemoteConfig& rc;
  Client(MemoryStore& s, RemoteConfigSettings settings) : store(s), rc(*engine->FindModule<RemoteConfig>()) {
    // The store has to be in place before Configure, which loads the values activated in an
    // earlier launch.
    engine->SetStore(&store);
    rc.Configure(std::move(settings));
  }
  // Frames keep running while the worker waits on the network: the main thread is never held.
  bool StepUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
    // The limit is real time, not frames. The condition is tested before each step, so one that
    // already holds runs no frame, and false means the time ran out.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      engine->Step();
      std::this_thread::sleep_for(2ms);
    }
    return true;
  }
  FetchTask::State Fetch() {
    FetchTask t = rc.FetchAsync(0);
    bool continued = false;
    // Waiting for the continuation, and not just for the task to finish, also checks that it is
    // delivered while the main thread runs frames.
    t.ContinueWithOnMainThread([&](const FetchTask&) { continued = true; });
    EXPECT_TRUE(StepUntil([&] { return continued; }));
    return t.state();
  }
};

}  // namespace

TEST(RemoteConfig, GoodValuesAreFetchedActivatedAndKeptForTheNextLaunch) {
  Server server([](const httplib::Request&, httplib::Response& r) {
    // Numbers and booleans come back as text, such as 0 as "0" and true as "true", while a null
    // counts as no value.
    r.set_content(R"({"launchad": "2", "bannerAd": 0, "rate": 1.5, "on": true, "gone": null})", "application/json");
  });
  MemoryStore store;
  {
    Client c(store, {.url = server.url()});
    EXPECT_EQ(c.rc.Info().lastFetchStatus, LastFetchStatus::Pending);
    EXPECT_EQ(c.Fetch(), FetchTask::State::Completed);
    EXPECT_EQ(c.rc.Info().lastFetchStatus, LastFetchStatus::Success);
    // Fetched values wait for activation.
    EXPECT_FALSE(c.rc.GetValue("launchad"));
    EXPECT_TRUE(c.rc.ActivateAsync().IsCompleted());
    EXPECT_EQ(c.rc.GetValue("launchad"), "2");
    EXPECT_EQ(c.rc.GetValue("bannerAd"), "0");
    EXPECT_EQ(c.rc.GetValue("rate"), "1.5");
    EXPECT_EQ(c.rc.GetValue("on"), "true");
    EXPECT_FALSE(c.rc.GetValue("gone"));
  }
  // Next launch, offline: the activated values are there before any fetch.
  Client offline(store, {.url = "http://127.0.0.1:1/config"});
  EXPECT_EQ(offline.rc.GetValue("launchad"), "2");
  EXPECT_EQ(offline.Fetch(), FetchTask::State::Faulted);
  EXPECT_EQ(offline.rc.Info().lastFetchFailureReason, FetchFailureReason::Error);
  // Activating after a failed fetch has nothing new to apply and must not wipe what is held.
  offline.rc.ActivateAsync();
  EXPECT_EQ(offline.rc.GetValue("launchad"), "2");
}

TEST(RemoteConfig, FailedFetchesAreErrorsAndKeepTheValuesHeld) {
  struct Case {
    const char* name;
    std::function<void(const httplib::Request&, httplib::Response&)> handler;
  };
  const std::vector<Case> cases = {
      {"HTTP 500", [](auto&, httplib::Response& r) { r.status = 500; r.set_content("oops", "text/plain"); }},
      {"not JSON", [](auto&, httplib::Response& r) { r.set_content("<html>hello</html>", "text/html"); }},
      {"a JSON list", [](auto&, httplib::Response& r) { r.set_content("[1, 2]", "application/json"); }},
      {"cut mid-body",
       [](auto&, httplib::Response& r) {
         // The reply promises 200 bytes but sends 22. The fragment carries a different launchad
         // value, so using part of a body would show up as 1 where 3 is expected.
         r.set_content_provider(200, "application/json", [](size_t, size_t, httplib::DataSink& sink) {
           sink.write(R"({"launchad": "1", "ban)", 22);
           return false;  // the connection goes down with most of the body unsent
         });
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Server server(k.handler);
    MemoryStore store;
    // Stored before the client exists, because its constructor is what reads it.
    store.SetString("tv.remoteconfig.active", R"({"launchad": "3"})");
    Client c(store, {.url = server.url()});
    EXPECT_EQ(c.Fetch(), FetchTask::State::Faulted);
    const ConfigInfo info = c.rc.Info();
    EXPECT_EQ(info.lastFetchStatus, LastFetchStatus::Failure);
    EXPECT_EQ(info.lastFetchFailureReason, FetchFailureReason::Error);
    // Only throttling sets an end time; ordinary failures leave it at zero.
    EXPECT_EQ(info.throttledEndTime, 0);
    c.rc.ActivateAsync();
    EXPECT_EQ(c.rc.GetValue("launchad"), "3");
  }
}

TEST(RemoteConfig, A429IsThrottledUntilRetryAfterAndNoRequestGoesOutMeanwhile) {
  Server server([](auto&, httplib::Response& r) {
    r.status = 429;
    r.set_header("Retry-After", "120");
  });
  // Milliseconds, moved by hand so that no real waiting is needed. The clock is shared by all
  // clients, so the old one is put back at the end.
  int64_t now = 1'800'000'000'000;
  auto savedClock = RemoteConfig::clock;
  RemoteConfig::clock = [&] { return now; };
  MemoryStore store;
  {
    Client c(store, {.url = server.url()});
    EXPECT_EQ(c.Fetch(), FetchTask::State::Faulted);
    ConfigInfo info = c.rc.Info();
    EXPECT_EQ(info.lastFetchStatus, LastFetchStatus::Failure);
    EXPECT_EQ(info.lastFetchFailureReason, FetchFailureReason::Throttled);
    // Retry-After is given in seconds, so 120 becomes 120,000 on this clock.
    EXPECT_EQ(info.throttledEndTime, now + 120'000);
    EXPECT_EQ(server.requests, 1);

    now += 60'000;
    EXPECT_EQ(c.Fetch(), FetchTask::State::Faulted);
    EXPECT_EQ(c.rc.Info().lastFetchFailureReason, FetchFailureReason::Throttled);
    EXPECT_EQ(server.requests, 1) << "a throttled client does not ask the server";
  }
  // The end holds across launches; after it the server is asked again.
  Client next(store, {.url = server.url()});
  EXPECT_EQ(next.Fetch(), FetchTask::State::Faulted);
  EXPECT_EQ(server.requests, 1);
  // Together with the 60 s above this makes 121 s, one past the end of the throttle, so the second
  // request may go out.
  now += 61'000;
  next.Fetch();
  EXPECT_EQ(server.requests, 2);
  RemoteConfig::clock = savedClock;
}

TEST(RemoteConfig, ADeadServerTimesOutWithoutHoldingFramesAndNeverHoldsTheExit) {
  DeadServer dead;
  // Taken before any client exists, so a worker left behind would raise the later count.
  const int threadsBefore = ThreadCount();
  {
    MemoryStore store;
    Client c(store, {.url = dead.url(), .timeoutSeconds = 0.4});
    int frames = 0;
    FetchTask t = c.rc.FetchAsync(0);
    EXPECT_TRUE(c.StepUntil([&] {
      ++frames;
      return t.IsCompleted();
    }));
    EXPECT_TRUE(t.IsFaulted());
    // At roughly 2 ms a frame, 0.4 s leaves room for far more than 20, which allows for a slow
    // machine. A fetch that blocked the main thread would give only one or two.
    EXPECT_GT(frames, 20) << "frames ran while the fetch waited";
    EXPECT_EQ(c.rc.Info().lastFetchFailureReason, FetchFailureReason::Error);
  }
  // A long time-out: the engine's end aborts the transfer and joins the worker at once.
  MemoryStore store;
  auto c = std::make_unique<Client>(store, RemoteConfigSettings{.url = dead.url(), .timeoutSeconds = 60});
  c->rc.FetchAsync(0);
  // A few frames let the transfer get under way, so that the shutdown below has something to
  // abort.
  c->engine->StepFrames(5);
  EXPECT_EQ(c->rc.busy(), 1);
  const auto start = std::chrono::steady_clock::now();
  // Ends the engine with the fetch still open. Waiting for the transfer would take up to 60 s, far
  // beyond the 5 s allowed.
  c.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "the exit waited for the 60 s time-out";
  EXPECT_EQ(ThreadCount(), threadsBefore) << "no worker thread is left";
}

TEST(RemoteConfig, FileAddressesServeLocalWorkAndRedirectsNeverReachFiles) {
  const auto file = std::filesystem::temp_directory_path() / ("tv_rc_" + std::to_string(getpid()) + ".json");
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // fetched.
  std::ofstream(file) << R"({"bannerAd": "1"})";
  MemoryStore store;
  {
    Client c(store, {.url = "file://" + file.string()});
    EXPECT_EQ(c.Fetch(), FetchTask::State::Completed);
    c.rc.ActivateAsync();
    EXPECT_EQ(c.rc.GetValue("bannerAd"), "1");
  }
  // Points at the same good file that was just read, so the failure can only come from refusing
  // the redirect and not from a missing or broken file.
  Server redirect([&](auto&, httplib::Response& r) { r.set_redirect("file://" + file.string()); });
  MemoryStore other;
  Client c(other, {.url = redirect.url()});
  EXPECT_EQ(c.Fetch(), FetchTask::State::Faulted);
  c.rc.ActivateAsync();
  EXPECT_FALSE(c.rc.GetValue("bannerAd"));
  std::filesystem::remove(file);
}

TEST(RemoteConfig, ServiceCheckReportsOnAWorkerThread) {
  struct Case {
    std::string url;
    DependencyStatus status;
  };
  // The .example domain is reserved and has no real host, so the first row cannot depend on
  // reaching a server. An empty address means disabled, and an unsupported scheme means invalid.
  for (const Case& k : std::vector<Case>{{"https://config.example/x.json", DependencyStatus::Available},
                                         {"", DependencyStatus::UnavailableDisabled},
                                         {"ftp://config.example/x.json", DependencyStatus::UnavailableInvalid}}) {
    MemoryStore store;
    Client c(store, {.url = k.url});
    std::atomic<bool> done{false};
    std::thread::id where;
    DependencyStatus got{};
    c.rc.CheckAndFixDependenciesAsync([&](DependencyStatus s) {
      where = std::this_thread::get_id();
      got = s;
      // Set last: the other two results are plain variables, and this atomic store makes them
      // visible to the main thread once it reads true.
      done = true;
    });
    EXPECT_TRUE(c.StepUntil([&] { return done.load(); }));
    EXPECT_EQ(got, k.status);
    EXPECT_NE(where, std::this_thread::get_id());
  }
}
