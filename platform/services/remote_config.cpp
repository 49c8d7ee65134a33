/*
 * Fetches key/value settings from a URL, keeps them in the player prefs and serves them once they
 * are activated. A worker thread (in the browser, a callback) turns the answer into a Result;
 * Deliver passes it to the main thread, where Apply updates the status, stores the values and
 * finishes the task. ActivateAsync then makes the fetched values the active ones that GetValue
 * reads. Configure comes first, since it loads the kept values. mutex_ guards the state shared
 * with workers; checkMutex_ is held while a check callback runs and is taken before mutex_, never
 * after it.
 */
#include "platform/services/remote_config.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/fetch.h>

#include <cstring>
#include <fstream>
#include <sstream>
#else
#include <curl/curl.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>

#include "platform/engine/dispatcher.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/store/player_prefs.h"

namespace tv {
namespace {

// The variable exists for its initialiser, which registers the module before main runs.
const bool g_registered =
    RegisterModuleFactory(module_order::kRemoteConfig, "remote config", [](Engine& e) { e.AddModule<RemoteConfig>(); });

// Fetched and active values have separate keys, so values fetched but not yet activated survive a
// restart.
constexpr const char* kFetchedKey = "tv.remoteconfig.fetched";
constexpr const char* kActiveKey = "tv.remoteconfig.active";
constexpr const char* kThrottledKey = "tv.remoteconfig.throttledUntil";
constexpr int64_t kDefaultRetryAfterSeconds = 60;

#ifndef __EMSCRIPTEN__
std::once_flag g_curlInit;
#endif

std::string SchemeOf(const std::string& url) {
  const auto colon = url.find("://");
  if (colon == std::string::npos) return {};
  std::string s = url.substr(0, colon);
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

#ifndef __EMSCRIPTEN__
// libcurl may deliver the body in several pieces, so each is appended. Returning any count other
// than the one received would abort the transfer.
size_t WriteBody(char* data, size_t size, size_t n, void* user) {
  static_cast<std::string*>(user)->append(data, size * n);
  return size * n;
}
#endif

// Writes each value as a JSON string, so ParseValues reads back exactly the text that was held.
std::string EncodeValues(const std::map<std::string, std::string>& values) {
  nlohmann::json j = nlohmann::json::object();
  for (const auto& [k, v] : values) j[k] = v;
  return j.dump();
}

}  // namespace

const char* ToString(DependencyStatus status) {
  switch (status) {
    case DependencyStatus::Available: return "Available";
    case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
  }
  return "?";
}

// Milliseconds since the epoch. Fetch and throttle times are compared with this clock, so a
// replacement must keep the unit.
std::function<int64_t()> RemoteConfig::clock = [] {
  return int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count());
};

// ---- FetchTask ----

struct FetchTask::Shared {
  // Guards the state and the continuations together; copies of a task share this block through
  // their shared pointer.
  std::mutex mutex;
  State state = State::Running;
  std::vector<std::function<void(const FetchTask&)>> continuations;
};

FetchTask::FetchTask() : s_(std::make_shared<Shared>()) {}

FetchTask::State FetchTask::state() const {
  std::lock_guard lock(s_->mutex);
  return s_->state;
}

void FetchTask::ContinueWithOnMainThread(std::function<void(const FetchTask&)> fn) const {
  {
    // The state test and the append share one lock, so Finish cannot run between them and leave
    // the continuation behind.
    std::lock_guard lock(s_->mutex);
    if (s_->state == State::Running) {
      s_->continuations.push_back(std::move(fn));
      return;
    }
  }
  // Ended already: the continuation still runs on the main thread, in the next drain.
  FetchTask self = *this;
  // The captured copy keeps the shared block alive until the continuation has run.
  MainThreadDispatcher::Post([self, fn = std::move(fn)] { fn(self); });
}

void FetchTask::Finish(State s) const {
  std::vector<std::function<void(const FetchTask&)>> run;
  {
    std::lock_guard lock(s_->mutex);
    // The first end wins; a second Finish changes nothing and runs nothing.
    if (s_->state != State::Running) return;
    s_->state = s;
    run.swap(s_->continuations);
  }
  // Runs on the calling thread and outside the lock, because a continuation may ask for state() or
  // add another one, which would lock the same mutex again.
  for (auto& fn : run) fn(*this);
}

// ---- RemoteConfig ----

struct RemoteConfig::Result {
  enum class Kind { Ok, Throttled, Error, Canceled } kind = Kind::Error;
  std::map<std::string, std::string> values;
  int64_t retryAfterSeconds = 0;
  std::string detail;
};

RemoteConfig::RemoteConfig() {
#ifndef __EMSCRIPTEN__
  // libcurl's global set-up belongs to the process, so it runs once however many modules are
  // created.
  std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
#endif
}

// Shuts down in order: set aborting_, wake the transfer, then take the threads out of the shared
// list. Locking checkMutex_ waits for a callback that is running, and the raised generation stops
// later ones. The joins come last and hold no lock, because the workers need mutex_ to finish.
RemoteConfig::~RemoteConfig() {
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    aborting_ = true;
#ifdef __EMSCRIPTEN__
    // The browser's request in flight is aborted; its handler sees aborting_ and delivers nothing.
    if (multiWake_) emscripten_fetch_close(static_cast<emscripten_fetch_t*>(multiWake_));
    multiWake_ = nullptr;
#else
    // Called under mutex_: the worker clears multiWake_ under the same lock before it frees the
    // handle, so the handle still exists here.
    if (multiWake_) curl_multi_wakeup(static_cast<CURLM*>(multiWake_));
#endif
    workers.swap(workers_);
  }
  {
    // A check callback that has not run yet never will.
    std::lock_guard lock(checkMutex_);
    ++checkGeneration_;
  }
  for (auto& t : workers)
    if (t.joinable()) t.join();
}

RemoteConfig* RemoteConfig::Find() {
  Engine* e = Engine::Current();
  return e ? e->FindModule<RemoteConfig>() : nullptr;
}

void RemoteConfig::Configure(RemoteConfigSettings settings) {
  settings_ = std::move(settings);
  // Must come before the lock below, since LoadKept takes mutex_ itself.
  LoadKept();
  std::lock_guard lock(mutex_);
  // With settleFrames 5 at frame 10, results are held until frame 15; with 0 they are posted as
  // they come.
  settling_ = settings_.settleFrames > 0;
  settleFrame_ = (Engine::Current() ? Time::frameCount() : 0) + uint64_t(std::max(0, settings_.settleFrames));
}

// Worker threads (and the main thread): hands a result to the main thread, or holds it until the
// settle frame of a repeatable run.
void RemoteConfig::Deliver(Result r, FetchTask task) {
  std::lock_guard lock(mutex_);
  // Tested under the lock that OnInput holds when it ends settling, so no result lands in held_
  // after it was emptied.
  if (settling_) {
    held_.emplace_back(std::make_shared<Result>(std::move(r)), task);
    return;
  }
  MainThreadDispatcher::Post([this, task, r = std::move(r)] { Apply(r, task); });
}

// Ends the settle phase of a repeatable run. From the settle frame on it blocks the main thread
// until the check and its fetch have answered, then applies the results in that frame, so network
// speed doesn't change when they appear.
void RemoteConfig::OnInput() {
  std::vector<std::pair<std::shared_ptr<Result>, FetchTask>> held;
  {
    std::unique_lock lock(mutex_);
    if (!settling_ || Time::frameCount() < settleFrame_) return;
    // Wait for the check and the fetch it starts, at most the time-out and a little more.
    const auto limit = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(int64_t((settings_.timeoutSeconds + 1) * 1000));
    // inFlight_ is cleared in Apply on this very thread, so it cannot change during the wait; a
    // non-empty held_ is the sign that the fetch has ended. With a time-out of 10 seconds the wait
    // lasts at most 11.
    changed_.wait_until(lock, limit, [&] { return pendingChecks_ == 0 && (!inFlight_ || !held_.empty()); });
    settling_ = false;
    held.swap(held_);
  }
  // Runs after the lock is released, because Apply takes mutex_ again.
  for (auto& [r, task] : held) Apply(*r, task);
}

void RemoteConfig::LoadKept() {
  // Loads once, so a later Configure does not replace newer values in memory with the stored ones.
  if (loaded_) return;
  loaded_ = true;
  bool ok = false;
  active_ = ParseValues(PlayerPrefs::GetString(kActiveKey), ok);
  fetched_ = ParseValues(PlayerPrefs::GetString(kFetchedKey), ok);
  // `ok` now speaks for the fetched values alone, since each ParseValues call resets it. The empty
  // text that activation stores fails to parse and so means nothing is waiting.
  hasFetched_ = ok;
  const std::string throttled = PlayerPrefs::GetString(kThrottledKey);
  std::lock_guard lock(mutex_);
  try {
    // stoll throws on text that is no number or is out of range; such a value then counts as no
    // throttle.
    info_.throttledEndTime = throttled.empty() ? 0 : std::stoll(throttled);
  } catch (const std::exception&) {
    info_.throttledEndTime = 0;
  }
}

std::map<std::string, std::string> RemoteConfig::ParseValues(const std::string& body, bool& ok) {
  std::map<std::string, std::string> out;
  ok = false;
  // Values are flat texts; anything nested deeper than a few levels is dropped while parsing, so
  // writing a value back out as text cannot recurse without bound.
  const nlohmann::json::parser_callback_t shallow = [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
    return depth <= 8;
  };
  // Exceptions are off, so bad JSON comes back discarded and the caller sees ok false with an
  // empty map.
  nlohmann::json j = nlohmann::json::parse(body, shallow, false);
  if (j.is_discarded() || !j.is_object()) return out;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it->is_null()) continue;
    // {"a": 5, "b": "x", "c": null} gives a = "5" and b = "x" and leaves c out; arrays and objects
    // are kept as their JSON text.
    out[it.key()] = it->is_string() ? it->get<std::string>() : it->dump();
  }
  ok = true;
  return out;
}

// Judges the address alone and contacts no server. The answer reaches `done` later, on a worker
// thread on the desktop, so the callback must not assume the main thread.
void RemoteConfig::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
  const std::string scheme = SchemeOf(settings_.url);
  DependencyStatus status = DependencyStatus::Available;
  if (settings_.url.empty())
    status = DependencyStatus::UnavailableDisabled;
  else if (scheme != "http" && scheme != "https" && scheme != "file")
    status = DependencyStatus::UnavailableInvalid;
  uint64_t generation;
  {
    // Taken before mutex_: a running callback holds checkMutex_ and may fetch (mutex_).
    std::lock_guard check(checkMutex_);
    // Remembers the generation at the time of the call; a cancel before the callback starts makes
    // the numbers differ, and the callback is dropped.
    generation = checkGeneration_;
  }
  std::lock_guard lock(mutex_);
  if (aborting_) return;
  // Counted before the worker starts, so a wait in OnInput cannot miss a check whose thread has
  // not run yet.
  ++pendingChecks_;
#ifdef __EMSCRIPTEN__
  // The browser build has no threads: the check answers on the main thread, in the next frame.
  MainThreadDispatcher::Post([this, status, generation, done = std::move(done)] {
    {
      std::lock_guard check(checkMutex_);
      if (generation == checkGeneration_) done(status);
    }
    std::lock_guard lock(mutex_);
    --pendingChecks_;
  });
#else
  workers_.emplace_back([this, status, generation, done = std::move(done)] {
    {
      std::lock_guard check(checkMutex_);
      // checkMutex_ is held during the callback, so `done` must not call CancelCheckCallbacks or
      // start another check: both lock it again.
      if (generation == checkGeneration_) done(status);
    }
    std::lock_guard lock(mutex_);
    // Lowered after the callback, so a fetch the callback starts is already in flight when the
    // count reaches 0 and OnInput keeps waiting for it.
    --pendingChecks_;
    // A thread cannot join itself; it leaves its id for Reap.
    finished_.push_back(std::this_thread::get_id());
    changed_.notify_all();
  });
#endif
}

// Once this returns, callbacks of earlier checks no longer run, because taking the lock waits for
// one in progress.
void RemoteConfig::CancelCheckCallbacks() {
  std::lock_guard check(checkMutex_);
  ++checkGeneration_;
}

FetchTask RemoteConfig::FetchAsync(double cacheExpirationSeconds) {
  std::lock_guard lock(mutex_);
  // Callers that ask during a running fetch share its task, so one request serves them all.
  if (inFlight_) return *inFlight_;
  FetchTask task;
  if (aborting_) return task;
  const int64_t now = clock();
  auto finishOnMain = [this, task](Result r) { Deliver(std::move(r), task); };
  // With an expiration of 3600 seconds, a success 10 minutes ago (600000 < 3600000 ms) completes
  // without a request. An expiration of 0 always passes this test by.
  if (cacheExpirationSeconds > 0 && info_.lastFetchStatus == LastFetchStatus::Success &&
      now - info_.fetchTime < int64_t(cacheExpirationSeconds * 1000)) {
    // Nothing asked of the server: the fetched values stay as they are.
    MainThreadDispatcher::Post([task] { task.Finish(FetchTask::State::Completed); });
    return task;
  }
  if (info_.throttledEndTime > now) {
    Result r;
    r.kind = Result::Kind::Throttled;
    r.retryAfterSeconds = -1;  // keep the end the server gave
    r.detail = "throttled by the server";
    // Repeats the choice made in Deliver, which cannot be called here because it would lock mutex_
    // a second time.
    if (settling_)
      held_.emplace_back(std::make_shared<Result>(std::move(r)), task);
    else
      MainThreadDispatcher::Post([this, task, r = std::move(r)] { Apply(r, task); });
    return task;
  }
  info_.lastFetchStatus = LastFetchStatus::Pending;
  // Set under the same lock as the test at the top, so two callers cannot both start a request.
  inFlight_ = task;
  // The worker gets its own copy, so a later Configure does not change settings under a running
  // transfer.
  const RemoteConfigSettings s = settings_;
#ifdef __EMSCRIPTEN__
  StartBrowserFetch(s, finishOnMain);
#else
  workers_.emplace_back([this, s, finishOnMain] {
    Result r;
    // The transfer runs through the multi interface because its poll can be woken from another
    // thread, which lets the destructor cut it short.
    CURL* h = curl_easy_init();
    CURLM* m = curl_multi_init();
    std::string body;
    char error[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h, CURLOPT_URL, s.url.c_str());
    // Only the schemes the game uses; a redirect never leads to a local file.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    // Keeps libcurl from using signals for time-outs, which don't mix with several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(s.timeoutSeconds * 1000));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(s.connectTimeoutSeconds * 1000));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "tarnvale/" TARNVALE_VERSION);
    curl_multi_add_handle(m, h);
    {
      std::lock_guard lock(mutex_);
      // Publishes the handle for the destructor's wake-up. If aborting_ was set before this point,
      // the first pass of the loop sees it.
      multiWake_ = m;
    }
    bool canceled = false;
    CURLcode code = CURLE_OK;
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (aborting_) {
          canceled = true;
          break;
        }
      }
      int running = 0;
      curl_multi_perform(m, &running);
      if (!running) {
        int left = 0;
        // How the transfer ended is reported in the DONE message, not by curl_multi_perform, so
        // the messages are read before the handles go.
        while (CURLMsg* msg = curl_multi_info_read(m, &left))
          if (msg->msg == CURLMSG_DONE) code = msg->data.result;
        break;
      }
      // Sleeps until there is network activity, a wake-up or one second has passed, then tests
      // aborting_ again.
      curl_multi_poll(m, nullptr, 0, 1000, nullptr);
    }
    {
      std::lock_guard lock(mutex_);
      // Withdrawn under the lock before the clean-up below, so the destructor cannot wake a freed
      // handle.
      multiWake_ = nullptr;
    }
    long status = 0;
    // Status and Retry-After belong to the easy handle, so they are read before it is freed. The
    // handle is then removed from the multi handle before either is cleaned up.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t retryAfter = 0;
    curl_easy_getinfo(h, CURLINFO_RETRY_AFTER, &retryAfter);
    // A file transfer has no HTTP status, so the test for 200 must not apply to it.
    const bool isFile = SchemeOf(s.url) == "file";
    curl_multi_remove_handle(m, h);
    curl_easy_cleanup(h);
    curl_multi_cleanup(m);

    if (canceled) {
      r.kind = Result::Kind::Canceled;
      r.detail = "canceled";
    } else if (code != CURLE_OK) {
      r.kind = Result::Kind::Error;
      r.detail = std::string(code == CURLE_OPERATION_TIMEDOUT ? "timed out: " : "transfer failed: ") +
                 (error[0] ? error : curl_easy_strerror(code));
    } else if (status == 429) {
      r.kind = Result::Kind::Throttled;
      // A missing or zero Retry-After falls back to 60 seconds.
      r.retryAfterSeconds = retryAfter > 0 ? int64_t(retryAfter) : kDefaultRetryAfterSeconds;
      r.detail = "HTTP 429";
    } else if (!isFile && status != 200) {
      r.kind = Result::Kind::Error;
      r.detail = "HTTP " + std::to_string(status);
    } else {
      bool ok = false;
      r.values = ParseValues(body, ok);
      r.kind = ok ? Result::Kind::Ok : Result::Kind::Error;
      if (!ok) r.detail = "the answer is not a JSON object";
    }
    // A cancelled fetch delivers nothing. Otherwise the result is handed over before the notify
    // below, so OnInput finds it in held_ when it wakes.
    if (!canceled) finishOnMain(std::move(r));
    std::lock_guard lock(mutex_);
    finished_.push_back(std::this_thread::get_id());
    changed_.notify_all();
  });
#endif
  return task;
}

#ifdef __EMSCRIPTEN__
namespace {

// Retry-After in seconds from the answer's headers: a count of seconds or an HTTP date; 0 if none.
EM_JS(double, tv_retry_after_seconds, (const char* headersPtr), {
  var m = /^retry-after:\s*(.+?)\s*$/im.exec(UTF8ToString(headersPtr));
  if (!m) return 0;
  if (/^\d+$/.test(m[1])) return parseInt(m[1], 10);
  var at = Date.parse(m[1]);
  return isNaN(at) ? 0 : Math.max(0, Math.ceil((at - Date.now()) / 1000));
});

}  // namespace

// The browser build: file:// reads the packed files, http(s) goes through the browser's fetch; the
// handlers run on the main thread and hand the result on as the worker does on the desktop.
void RemoteConfig::StartBrowserFetch(const RemoteConfigSettings& s, std::function<void(Result)> finish) {
  if (SchemeOf(s.url) == "file") {
    // Read in the next frame, as a worker's answer would come.
    MainThreadDispatcher::Post([s, finish = std::move(finish)] {
    Result r;
    std::ifstream in(s.url.substr(7), std::ios::binary);
    std::stringstream body;
    if (in) body << in.rdbuf();
    if (!in) {
      r.kind = Result::Kind::Error;
      r.detail = "transfer failed: cannot read " + s.url;
    } else {
      bool ok = false;
      r.values = ParseValues(body.str(), ok);
      r.kind = ok ? Result::Kind::Ok : Result::Kind::Error;
      if (!ok) r.detail = "the answer is not a JSON object";
    }
    finish(std::move(r));
    });
    return;
  }
  struct BrowserFetch {
    RemoteConfig* client;
    std::function<void(Result)> finish;
  };
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.timeoutMSecs = unsigned(std::max(0.0, s.timeoutSeconds * 1000));
  // The handlers are plain function pointers and cannot capture, so their data travels on the
  // heap; the handler deletes it after use.
  attr.userData = new BrowserFetch{this, std::move(finish)};
  attr.onsuccess = attr.onerror = [](emscripten_fetch_t* f) {
    auto* job = static_cast<BrowserFetch*>(f->userData);
    RemoteConfig* self = job->client;
    bool canceled;
    {
      std::lock_guard lock(self->mutex_);
      canceled = self->aborting_;
      // Forgets the request once it has ended, so the destructor does not close it again.
      if (self->multiWake_ == f) self->multiWake_ = nullptr;
    }
    if (!canceled) {
      Result r;
      const long status = f->status;
      if (status == 429) {
        // One byte more than the headers' length, for the closing zero.
        std::string headers(emscripten_fetch_get_response_headers_length(f) + 1, '\0');
        emscripten_fetch_get_response_headers(f, headers.data(), headers.size());
        const int64_t after = int64_t(tv_retry_after_seconds(headers.c_str()));
        r.kind = Result::Kind::Throttled;
        r.retryAfterSeconds = after > 0 ? after : kDefaultRetryAfterSeconds;
        r.detail = "HTTP 429";
      } else if (status == 0) {
        r.kind = Result::Kind::Error;
        r.detail = std::string("transfer failed: ") + (f->statusText[0] ? f->statusText : "no answer");
      } else if (status != 200) {
        r.kind = Result::Kind::Error;
        r.detail = "HTTP " + std::to_string(status);
      } else {
        bool ok = false;
        r.values = ParseValues(std::string(f->data, size_t(f->numBytes)), ok);
        r.kind = ok ? Result::Kind::Ok : Result::Kind::Error;
        if (!ok) r.detail = "the answer is not a JSON object";
      }
      job->finish(std::move(r));
    }
    delete job;
    // Closing from inside emscripten_fetch_close's own error call would free the fetch twice.
    if (!canceled) emscripten_fetch_close(f);
  };
  emscripten_fetch_t* f = emscripten_fetch(&attr, s.url.c_str());
  std::lock_guard lock(mutex_);
  if (f && f->readyState != 4) multiWake_ = f;
}
#endif

// Records the outcome under the lock, then stores values and finishes the task outside it. A
// failed fetch leaves earlier fetched and active values as they were.
void RemoteConfig::Apply(const Result& r, const FetchTask& task) {
  FetchTask::State end = FetchTask::State::Completed;
  {
    std::lock_guard lock(mutex_);
    // A result refused by the local throttle test was never in flight, so only the matching task
    // clears the slot.
    if (inFlight_ && inFlight_->SameAs(task)) inFlight_.reset();
    const int64_t now = clock();
    info_.detail = r.detail;
    switch (r.kind) {
      case Result::Kind::Ok:
        info_.lastFetchStatus = LastFetchStatus::Success;
        info_.fetchTime = now;
        break;
      case Result::Kind::Throttled:
        info_.lastFetchStatus = LastFetchStatus::Failure;
        info_.lastFetchFailureReason = FetchFailureReason::Throttled;
        // Retry after 60 seconds ends the throttle at now + 60000. The local refusal passes -1,
        // which keeps the known end instead of pushing it further away.
        if (r.retryAfterSeconds >= 0) info_.throttledEndTime = now + r.retryAfterSeconds * 1000;
        end = FetchTask::State::Faulted;
        break;
      case Result::Kind::Error:
        info_.lastFetchStatus = LastFetchStatus::Failure;
        info_.lastFetchFailureReason = FetchFailureReason::Error;
        info_.fetchTime = now;
        end = FetchTask::State::Faulted;
        break;
      case Result::Kind::Canceled:
        info_.lastFetchStatus = LastFetchStatus::Failure;
        info_.lastFetchFailureReason = FetchFailureReason::Error;
        end = FetchTask::State::Canceled;
        break;
    }
  }
  if (r.kind == Result::Kind::Ok) {
    fetched_ = r.values;
    hasFetched_ = true;
    PlayerPrefs::SetString(kFetchedKey, EncodeValues(fetched_));
  } else if (r.kind == Result::Kind::Throttled) {
    // Info() takes mutex_, so this has to wait until the block above has released it.
    PlayerPrefs::SetString(kThrottledKey, std::to_string(Info().throttledEndTime));
  }
  if (r.kind != Result::Kind::Ok) Log::Info("remote config: fetch failed ({})", r.detail);
  Reap();
  // Comes last, so continuations see the new status and values and may start another fetch, the
  // slot being free.
  task.Finish(end);
}

// Joins workers that have reported their end. One that posted its result but has not yet listed
// its id is left for a later call or the destructor.
void RemoteConfig::Reap() {
  std::vector<std::thread> done;
  {
    std::lock_guard lock(mutex_);
    for (auto id : finished_) {
      auto it = std::find_if(workers_.begin(), workers_.end(), [&](const std::thread& t) { return t.get_id() == id; });
      if (it != workers_.end()) {
        done.push_back(std::move(*it));
        workers_.erase(it);
      }
    }
    finished_.clear();
  }
  // Joined without the lock, so other workers can go on; these threads have only their exit left.
  for (auto& t : done) t.join();
}

FetchTask RemoteConfig::ActivateAsync() {
  FetchTask task;
  // Only values fetched since the last activation replace the active ones.
  if (hasFetched_) {
    // Replaces the whole set, so a key absent from the newly fetched values disappears from the
    // active ones.
    active_ = std::move(fetched_);
    fetched_.clear();
    hasFetched_ = false;
    PlayerPrefs::SetString(kActiveKey, EncodeValues(active_));
    PlayerPrefs::SetString(kFetchedKey, "");
  }
  // The task is returned already completed; a continuation added to it is posted for the next
  // drain.
  task.Finish(FetchTask::State::Completed);
  return task;
}

std::optional<std::string> RemoteConfig::GetValue(const std::string& key) const {
  auto it = active_.find(key);
  // A missing key gives nullopt, which differs from a key whose value is an empty text.
  if (it == active_.end()) return std::nullopt;
  return it->second;
}

ConfigInfo RemoteConfig::Info() const {
  std::lock_guard lock(mutex_);
  return info_;
}

int RemoteConfig::busy() const {
  std::lock_guard lock(mutex_);
  // A fetch counts until Apply has run on the main thread, so one fetch and one pending check give
  // 2.
  return (inFlight_ ? 1 : 0) + pendingChecks_;
}

}  // namespace tv
