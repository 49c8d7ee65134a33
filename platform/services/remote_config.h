#pragma once
// The remote-configuration client: a service check, a fetch over HTTP(S) (or file:// for local work)
// on a worker thread, activation, values by key, and what the last fetch really did.
//
//   tv::RemoteConfig& rc = *tv::RemoteConfig::Find();
//   rc.Configure({.url = "https://config.example/tarnvale.json"});
//   rc.FetchAsync(0).ContinueWithOnMainThread([](const tv::FetchTask& t) {
//     if (rc.Info().lastFetchStatus == tv::LastFetchStatus::Success) rc.ActivateAsync();
//     std::optional<std::string> v = rc.GetValue("launchad");
//   });
//
// The server answers a JSON object of key -> value; strings are kept as they are, numbers and
// booleans as their JSON text. A 200 with such a body is a success; a 429 is "throttled" until its
// Retry-After (seconds or an HTTP date; 60 s when absent) and no request goes out before then; any
// other status, a body that is not a JSON object, a cut connection or the time-out is an error.
//
// Fetched and activated values, and the throttled-until time, are kept in the engine's store under
// keys of the client's own ("tv.remoteconfig.*"), so a launch without network holds the last good
// values. Results reach the main thread through the dispatcher; the module's destruction (the
// engine going away) aborts a transfer in flight and joins every worker, so a dead server never
// holds the exit.

#include <cstdint>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/engine.h"

namespace tv {

enum class DependencyStatus { Available, UnavailableDisabled, UnavailableInvalid };
const char* ToString(DependencyStatus status);

enum class LastFetchStatus { Success, Failure, Pending };
enum class FetchFailureReason { Invalid, Throttled, Error };

struct ConfigInfo {
  LastFetchStatus lastFetchStatus = LastFetchStatus::Pending;
  FetchFailureReason lastFetchFailureReason = FetchFailureReason::Invalid;
  // Milliseconds since the Unix epoch; 0 when not throttled.
  int64_t throttledEndTime = 0;
  // When the last fetch finished (ms since the epoch; 0: none finished in this process).
  int64_t fetchTime = 0;
  // What went wrong, for the log ("HTTP 500", "connection cut: ...").
  std::string detail;
};

struct RemoteConfigSettings {
  std::string url;  // http://, https:// or file://; empty: the service is disabled
  double timeoutSeconds = 10;
  double connectTimeoutSeconds = 5;
  // Repeatable runs (scenarios, the bot): the first results of this client are applied exactly
  // this many frames after Configure, the main thread waiting there (at most the time-out) for the
  // check and the fetch. 0: results are applied in the frame after they arrive.
  int settleFrames = 0;
};

// The handle of one asynchronous operation. Its state is final once the operation ends;
// a continuation runs on the main thread (at once if the task already ended).
class FetchTask {
 public:
  enum class State { Running, Completed, Canceled, Faulted };
  FetchTask();
  State state() const;
  // True once the task ended in any way (also canceled or faulted).
  bool IsCompleted() const { return state() != State::Running; }
  bool IsCanceled() const { return state() == State::Canceled; }
  bool IsFaulted() const { return state() == State::Faulted; }
  void ContinueWithOnMainThread(std::function<void(const FetchTask&)> fn) const;

  // For the client: ends the task and runs the continuations (main thread).
  void Finish(State s) const;
  bool SameAs(const FetchTask& other) const { return s_ == other.s_; }

 private:
  struct Shared;
  std::shared_ptr<Shared> s_;
};

class RemoteConfig : public EngineModule {
 public:
  RemoteConfig();
  ~RemoteConfig() override;
  static RemoteConfig* Find();

  // Main thread, with the engine's store set: the address and time-outs, and the values kept from
  // earlier launches.
  void Configure(RemoteConfigSettings settings);
  const RemoteConfigSettings& settings() const { return settings_; }

  // The service check: `done` runs on a worker thread with the status (available when an address
  // of a supported scheme is configured). Any thread.
  void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done);
  // Waits for a check callback that is running and drops those not run yet (an owner going away).
  void CancelCheckCallbacks();

  // Starts a fetch unless the last success is younger than `cacheExpirationSeconds` (0: always ask
  // the server) or the server throttled us. Any thread; the result is applied on the main thread.
  FetchTask FetchAsync(double cacheExpirationSeconds);
  // Main thread: the fetched values become the active ones at once; the returned task has ended.
  FetchTask ActivateAsync();
  // Main thread: the active value of a key, as text; none when the client holds no value for it.
  std::optional<std::string> GetValue(const std::string& key) const;
  const std::map<std::string, std::string>& activeValues() const { return active_; }
  ConfigInfo Info() const;
  // Fetches in flight and check callbacks not run yet.
  int busy() const;

  void OnInput() override;

  // Wall clock in ms since the epoch; tests move it to check throttling.
  static std::function<int64_t()> clock;

 private:
  struct Result;
  void Apply(const Result& r, const FetchTask& task);
  void LoadKept();
  static std::map<std::string, std::string> ParseValues(const std::string& body, bool& ok);
  void Reap();
  void Deliver(Result r, FetchTask task);
#ifdef __EMSCRIPTEN__
  void StartBrowserFetch(const RemoteConfigSettings& s, std::function<void(Result)> finish);
#endif

  RemoteConfigSettings settings_;
  std::map<std::string, std::string> fetched_, active_;
  bool hasFetched_ = false;  // fetched since the last activation
  bool loaded_ = false;

  mutable std::mutex mutex_;  // guards everything below
  ConfigInfo info_;
  std::optional<FetchTask> inFlight_;
  std::vector<std::thread> workers_;
  std::vector<std::thread::id> finished_;
  bool aborting_ = false;
  int pendingChecks_ = 0;
  void* multiWake_ = nullptr;  // the transfer in flight, for a wake-up on abort

  std::condition_variable changed_;
  uint64_t settleFrame_ = 0;
  bool settling_ = false;
  std::vector<std::pair<std::shared_ptr<Result>, FetchTask>> held_;

  std::mutex checkMutex_;  // held while a check callback runs
  uint64_t checkGeneration_ = 0;
};

}  // namespace tv
