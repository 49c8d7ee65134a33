#pragma once
// A simulated advertising network: banner, app-open, interstitial, rewarded and native ads with a
// load latency, a fill rate and failure modes, every event delivered on the main thread (the
// module's input phase), and a log of every request, show and close. Its creatives are test
// creatives: the window draws them as plainly labelled "TEST AD" panels.
//
//   auto ad = tv::ads::AdNetwork::Find()->Create(tv::ads::AdKind::Interstitial, "test-interstitial");
//   ad->loaded.Add([&] { ad->Show(); });
//   ad->closed.Add([&] { ... });
//   ad->Load();
//
// Settings come from assets/game.json ("adNetwork") and from `--ads` flags in the form
// "fill=0.8,latency=0.5,fail=interstitial:load+show,close=3,reward=2,seed=7":
//   fill     chance in [0, 1] that a load fills (else it fails with "No fill")
//   latency  real seconds a load takes
//   fail     modes joined by '+', each for every kind or for one ("appopen:show"):
//            load (loads fail with a network error), show (shows fail to present),
//            hang (loads never finish), none
//   close    real seconds after which a full-screen ad closes by itself (0: it waits for Close)
//   reward   real seconds a rewarded ad must be up to earn its reward
//   seed     the network's own random draws (fill), apart from the game's
// An ad unit id that is empty or "unused" never loads ("Invalid ad unit id").

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/event.h"

namespace tv::ads {

enum class AdKind { Banner, AppOpen, Interstitial, Rewarded, Native };
const char* KindName(AdKind kind);
std::optional<AdKind> KindFromName(const std::string& name);

struct AdError {
  int code = 0;
  std::string message;
  std::string responseInfo;
};

struct NetworkSettings {
  double fill = 1.0;
  double latency = 0.5;
  struct Failure {
    std::optional<AdKind> kind;  // none: every kind
    std::string mode;            // "load", "show" or "hang"
  };
  std::vector<Failure> fail;
  double closeSeconds = 3;
  double rewardSeconds = 2;
  uint64_t seed = 1;

  // Applies "key=value,..." over `base`; throws std::invalid_argument naming the bad part.
  static NetworkSettings Parse(const std::string& spec, NetworkSettings base);
  bool Fails(AdKind kind, const std::string& mode) const;
};

struct LogEntry {
  uint64_t frame = 0;
  double time = 0;  // real seconds since start
  AdKind kind = AdKind::Banner;
  std::string unitId;
  std::string event;  // request, loaded, failed, show, opened, show-failed, close, hide, destroy, reward
  std::string detail;
  // "interstitial show", the form scenarios check.
  std::string Line() const;
};

struct NativeContent {
  std::string headline, body, callToAction, advertiser;
};

class AdNetwork;

class Ad {
 public:
  Ad(AdNetwork& network, AdKind kind, std::string unitId, int id);
  AdKind kind() const { return kind_; }
  const std::string& unitId() const { return unitId_; }
  int id() const { return id_; }

  // A plain request (no keywords, no extras).
  void Load();
  bool IsLoaded() const { return state_ == State::Loaded; }
  bool IsLoading() const { return state_ == State::Loading; }
  // Full-screen kinds take the screen; a banner becomes visible (drawn once loaded).
  void Show();
  void Hide();
  void Destroy();
  bool destroyed() const { return state_ == State::Destroyed; }
  bool visible() const { return visible_ && state_ != State::Destroyed; }
  // Banner size in pixels (anchored adaptive: full width, a height by the width).
  int widthPixels() const;
  int heightPixels() const;
  const NativeContent& content() const { return content_; }

  Event<> loaded;
  Event<const AdError&> failedToLoad;
  Event<> opened;  // presented / opening
  Event<> closed;  // dismissed / closed
  Event<const AdError&> failedToShow;
  Event<> impression;
  Event<const std::string&, int64_t> paid;        // currency code, value in micros
  Event<const std::string&, double> earnedReward;  // type, amount

 private:
  friend class AdNetwork;
  enum class State { Idle, Loading, Loaded, Showing, Shown, Destroyed };
  AdNetwork& network_;
  AdKind kind_;
  std::string unitId_;
  int id_;
  State state_ = State::Idle;
  bool visible_ = false;
  double due_ = 0;  // when the load ends, or when a shown ad closes by itself
  double shownAt_ = 0;
  bool openPending_ = false;
  std::optional<AdError> loadError_, showError_;
  NativeContent content_;
};
using AdPtr = std::shared_ptr<Ad>;

class AdNetwork : public EngineModule {
 public:
  AdNetwork();
  static AdNetwork* Find();

  void Configure(NetworkSettings settings);
  const NetworkSettings& settings() const { return settings_; }

  // The SDK's initialisation; `done` runs on the main thread in the next input phase.
  void Initialize(std::function<void()> done);
  int initializeCalls() const { return initializeCalls_; }

  AdPtr Create(AdKind kind, std::string unitId);
  // App-open ads load through one call with a completion: the ad, or an error.
  void LoadAppOpen(std::string unitId, std::function<void(AdPtr, const AdError*)> done);

  // The full-screen ad on screen (none when the game shows), and the visible loaded banner.
  AdPtr showing() const;
  AdPtr banner() const;
  // The player closes the ad on screen (the window's close control, a scenario).
  bool CloseShowing();

  const std::vector<LogEntry>& log() const { return log_; }
  // "interstitial show" lines, oldest first.
  std::vector<std::string> LogLines() const;
  // Announces every entry as it is logged (a file writer, the window).
  Event<const LogEntry&> logged;

  void OnInput() override;

 private:
  friend class Ad;
  void Log(const Ad& ad, std::string event, std::string detail = {});
  double Now() const;
  void StartLoad(Ad& ad);
  void StartShow(Ad& ad);
  void Close(Ad& ad, bool byPlayer);

  NetworkSettings settings_;
  std::mt19937_64 rng_;
  std::vector<AdPtr> ads_;  // every ad not destroyed
  std::vector<AdPtr> scratch_;
  std::vector<std::pair<AdPtr, std::function<void(AdPtr, const AdError*)>>> appOpenLoads_;
  std::vector<std::function<void()>> initDone_;
  std::vector<LogEntry> log_;
  AdPtr showing_;
  int nextId_ = 1;
  int initializeCalls_ = 0;
};

}  // namespace tv::ads
