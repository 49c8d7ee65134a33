/*
 * Simulates an ad service whose results arrive through OnInput. Load and show requests only record
 * an outcome in the ad: a due time, an error or a pending opening. OnInput later turns that record
 * into a state change, a log entry and callbacks. A full-screen ad goes from Loading to Loaded,
 * Showing and Shown, then back to Idle, and showing_ keeps a second one from opening meanwhile.
 * Fill is drawn from a seeded generator, so the same requests in the same order draw the same
 * numbers.
 */
#include "platform/services/ad_network.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "platform/engine/time.h"

namespace tv::ads {
namespace {

const bool g_registered =
    RegisterModuleFactory(module_order::kAdNetwork, "ad network", [](Engine& e) { e.AddModule<AdNetwork>(); });

// As a due time this is never reached, so a hung load stays Loading until the ad is loaded again
// or destroyed.
constexpr double kNever = std::numeric_limits<double>::infinity();

double ParseNumber(const std::string& key, const std::string& text, double lo, double hi) {
  size_t used = 0;
  double v = 0;
  try {
    v = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // std::stod stops at the first character it can't use: "5x" yields 5 with used at 1, and the
  // length check rejects it. It also parses "inf" and "nan", hence the isfinite test.
  if (used != text.size() || text.empty() || !std::isfinite(v) || v < lo || v > hi) {
    std::ostringstream os;
    os << "--ads: " << key << " wants a number from " << lo << " to " << hi << ", not '" << text << "'";
    throw std::invalid_argument(os.str());
  }
  return v;
}

}  // namespace

// KindFromName compares against these strings, so changing one changes both the log lines and the
// spelling the fail setting accepts.
const char* KindName(AdKind kind) {
  switch (kind) {
    case AdKind::Banner: return "banner";
    case AdKind::AppOpen: return "appopen";
    case AdKind::Interstitial: return "interstitial";
    case AdKind::Rewarded: return "rewarded";
    case AdKind::Native: return "native";
  }
  return "?";
}

std::optional<AdKind> KindFromName(const std::string& name) {
  for (AdKind k : {AdKind::Banner, AdKind::AppOpen, AdKind::Interstitial, AdKind::Rewarded, AdKind::Native})
    if (name == KindName(k)) return k;
  return std::nullopt;
}

// Settings the text doesn't name keep their values from s, and a repeated key takes its last
// value. For example, "fail=load+rewarded:show" fails loads of every kind but shows of rewarded
// ads only.
NetworkSettings NetworkSettings::Parse(const std::string& spec, NetworkSettings s) {
  std::stringstream parts(spec);
  std::string part;
  while (std::getline(parts, part, ',')) {
    if (part.empty()) continue;
    const auto eq = part.find('=');
    if (eq == std::string::npos) throw std::invalid_argument("--ads: '" + part + "' is not key=value");
    const std::string key = part.substr(0, eq), value = part.substr(eq + 1);
    if (key == "fill") {
      s.fill = ParseNumber(key, value, 0, 1);
    } else if (key == "latency") {
      s.latency = ParseNumber(key, value, 0, 3600);
    } else if (key == "close") {
      s.closeSeconds = ParseNumber(key, value, 0, 3600);
    } else if (key == "reward") {
      s.rewardSeconds = ParseNumber(key, value, 0, 3600);
    } else if (key == "seed") {
      // The upper limit lies below 2^53, so a double holds every whole seed in the range exactly;
      // a fraction is cut off.
      s.seed = uint64_t(ParseNumber(key, value, 0, 9e15));
    } else if (key == "fail") {
      s.fail.clear();
      std::stringstream modes(value);
      std::string m;
      while (std::getline(modes, m, '+')) {
        Failure f;
        const auto colon = m.find(':');
        if (colon != std::string::npos) {
          f.kind = KindFromName(m.substr(0, colon));
          if (!f.kind)
            throw std::invalid_argument("--ads: fail: no ad kind '" + m.substr(0, colon) +
                                        "' (banner, appopen, interstitial, rewarded, native)");
          m = m.substr(colon + 1);
        }
        // Adds no entry, so "fail=none" ends with the list cleared above and drops failures
        // inherited from s.
        if (m == "none") continue;
        if (m != "load" && m != "show" && m != "hang")
          throw std::invalid_argument("--ads: fail: no failure mode '" + m + "' (load, show, hang, none)");
        f.mode = m;
        s.fail.push_back(f);
      }
    } else {
      throw std::invalid_argument("--ads: unknown setting '" + key + "' (fill, latency, fail, close, reward, seed)");
    }
  }
  return s;
}

bool NetworkSettings::Fails(AdKind kind, const std::string& mode) const {
  return std::any_of(fail.begin(), fail.end(),
                     [&](const Failure& f) { return f.mode == mode && (!f.kind || *f.kind == kind); });
}

std::string LogEntry::Line() const { return std::string(KindName(kind)) + " " + event; }

// ---- Ad ----

Ad::Ad(AdNetwork& network, AdKind kind, std::string unitId, int id)
    : network_(network), kind_(kind), unitId_(std::move(unitId)), id_(id) {
  if (kind_ == AdKind::Native)
    content_ = {"Test native ad", "A sample creative from the simulated network.", "Install", "Tarnvale test network"};
}

void Ad::Load() {
  // An ad on its way to the screen or on it can't reload, since StartLoad would overwrite the
  // state that opening and closing depend on. A Loading or Loaded ad may, and starts over with a
  // new draw and due time.
  if (state_ == State::Destroyed || state_ == State::Showing || state_ == State::Shown) return;
  network_.StartLoad(*this);
}

void Ad::Show() {
  if (state_ == State::Destroyed) return;
  // These kinds take no showing_ slot and need not be loaded first; banner() still waits for
  // Loaded before returning one.
  if (kind_ == AdKind::Banner || kind_ == AdKind::Native) {
    visible_ = true;
    network_.Log(*this, "show");
    return;
  }
  network_.StartShow(*this);
}

void Ad::Hide() {
  if (state_ == State::Destroyed) return;
  visible_ = false;
  network_.Log(*this, "hide");
}

void Ad::Destroy() {
  if (state_ == State::Destroyed) return;
  state_ = State::Destroyed;
  visible_ = false;
  // Releases the slot, or StartShow would keep refusing other ads. No closed event is raised on
  // this path.
  if (network_.showing_.get() == this) network_.showing_.reset();
  network_.Log(*this, "destroy");
}

int Ad::widthPixels() const { return kind_ == AdKind::Banner ? 1080 : 0; }
int Ad::heightPixels() const { return kind_ == AdKind::Banner ? 168 : 0; }

// ---- AdNetwork ----

AdNetwork::AdNetwork() : rng_(settings_.seed) {}

AdNetwork* AdNetwork::Find() {
  Engine* e = Engine::Current();
  return e ? e->FindModule<AdNetwork>() : nullptr;
}

void AdNetwork::Configure(NetworkSettings settings) {
  settings_ = std::move(settings);
  // Restarts the sequence of fill draws, even when the seed is unchanged.
  rng_.seed(settings_.seed);
}

double AdNetwork::Now() const { return Engine::Current() ? Time::realtimeSinceStartup() : 0; }

void AdNetwork::Initialize(std::function<void()> done) {
  ++initializeCalls_;
  if (done) initDone_.push_back(std::move(done));
}

AdPtr AdNetwork::Create(AdKind kind, std::string unitId) {
  auto ad = std::make_shared<Ad>(*this, kind, std::move(unitId), nextId_++);
  ads_.push_back(ad);
  return ad;
}

void AdNetwork::LoadAppOpen(std::string unitId, std::function<void(AdPtr, const AdError*)> done) {
  AdPtr ad = Create(AdKind::AppOpen, std::move(unitId));
  appOpenLoads_.emplace_back(ad, std::move(done));
  ad->Load();
}

void AdNetwork::StartLoad(Ad& ad) {
  ad.state_ = Ad::State::Loading;
  // Each load makes a banner visible again, even after Hide, so it appears once loaded without a
  // Show call.
  ad.visible_ = ad.kind_ == AdKind::Banner ? true : ad.visible_;
  // The fill is drawn at the request, so the draws follow the order of the requests.
  const double draw = std::uniform_real_distribution<double>(0, 1)(rng_);
  ad.due_ = settings_.Fails(ad.kind_, "hang") ? kNever : Now() + settings_.latency;
  ad.loadError_.reset();
  // The first matching cause wins: a bad unit id, then a forced failure, then the fill. With fill
  // 0.25 a draw of 0.3 finds no ad; draws stay below 1, so fill 1 always succeeds.
  if (ad.unitId_.empty() || ad.unitId_ == "unused")
    ad.loadError_ = AdError{1, "Invalid ad unit id", "unit '" + ad.unitId_ + "'"};
  else if (settings_.Fails(ad.kind_, "load"))
    ad.loadError_ = AdError{2, "Network error", "simulated load failure"};
  else if (draw >= settings_.fill)
    ad.loadError_ = AdError{3, "No fill", "no ad to show (fill " + std::to_string(settings_.fill) + ")"};
  Log(ad, "request");
}

void AdNetwork::StartShow(Ad& ad) {
  ad.showError_.reset();
  if (ad.state_ != Ad::State::Loaded) {
    ad.showError_ = AdError{4, "The ad is not ready", ""};
  } else if (showing_) {
    // Unlike a simulated show failure, this leaves the ad Loaded, so it can be shown once the slot
    // is free.
    ad.showError_ = AdError{5, "Another ad is showing", ""};
  } else if (settings_.Fails(ad.kind_, "show")) {
    // A show that fails spends the ad.
    ad.showError_ = AdError{6, "Failed to present", "simulated show failure"};
    ad.state_ = Ad::State::Idle;
  } else {
    ad.state_ = Ad::State::Showing;
    for (auto& p : ads_)
      if (p.get() == &ad) showing_ = p;
  }
  // Set for failures too, so either outcome is reported from OnInput and not from inside Show.
  ad.openPending_ = true;
  Log(ad, "show");
}

void AdNetwork::Close(Ad& ad, bool byPlayer) {
  // Holds the ad through the callbacks below, because the next line drops the network's showing
  // reference. The slot is emptied first so that a handler can show another loaded ad right away.
  AdPtr keep = showing_;
  showing_.reset();
  ad.state_ = Ad::State::Idle;
  const double up = Now() - ad.shownAt_;
  // The small margin absorbs rounding in the subtraction. With rewardSeconds 5, closing after 4.9
  // seconds earns nothing, while closing after 5 raises the reward and then closed.
  const bool earned = ad.kind_ == AdKind::Rewarded && up + 1e-9 >= settings_.rewardSeconds;
  Log(ad, "close", byPlayer ? "by the player" : "by itself");
  if (earned) {
    Log(ad, "reward");
    ad.earnedReward("coins", 1.0);
  }
  ad.closed();
}

bool AdNetwork::CloseShowing() {
  // Between Show and the pass that opens it an ad is only Showing, and can't be closed yet.
  if (!showing_ || showing_->state_ != Ad::State::Shown) return false;
  Close(*showing_, true);
  return true;
}

AdPtr AdNetwork::showing() const { return showing_ && showing_->state_ == Ad::State::Shown ? showing_ : nullptr; }

AdPtr AdNetwork::banner() const {
  for (const AdPtr& a : ads_)
    if (a->kind_ == AdKind::Banner && a->state_ == Ad::State::Loaded && a->visible_) return a;
  return nullptr;
}

void AdNetwork::OnInput() {
  if (!initDone_.empty()) {
    std::vector<std::function<void()>> init;
    // Swapped out before the calls, so a callback that calls Initialize queues for the next pass
    // instead of growing the list being walked.
    init.swap(initDone_);
    for (auto& fn : init) fn();
  }
  if (ads_.empty()) return;

  const double now = Now();
  // A snapshot (its memory kept from frame to frame): handlers create, load and destroy ads.
  std::vector<AdPtr>& ads = scratch_;
  ads.assign(ads_.begin(), ads_.end());
  for (const AdPtr& ad : ads) {
    if (ad->openPending_) {
      // Cleared before any handler runs, so a Show made from a handler sets it again and is
      // delivered on a later pass.
      ad->openPending_ = false;
      if (ad->showError_) {
        const AdError err = *ad->showError_;
        ad->showError_.reset();
        Log(*ad, "show-failed", err.message);
        ad->failedToShow(err);
      } else if (ad->state_ == Ad::State::Showing) {
        ad->state_ = Ad::State::Shown;
        ad->shownAt_ = now;
        Log(*ad, "opened");
        ad->opened();
        ad->impression();
        ad->paid("USD", 1000);
      }
    } else if (ad->state_ == Ad::State::Loading && now + 1e-9 >= ad->due_) {
      // The callback is moved out and its entry erased before the call, so it may start another
      // LoadAppOpen without disturbing this search.
      std::function<void(AdPtr, const AdError*)> appOpenDone;
      for (auto it = appOpenLoads_.begin(); it != appOpenLoads_.end(); ++it)
        if (it->first == ad) {
          appOpenDone = std::move(it->second);
          appOpenLoads_.erase(it);
          break;
        }
      if (ad->loadError_) {
        const AdError err = *ad->loadError_;
        ad->loadError_.reset();
        ad->state_ = Ad::State::Idle;
        Log(*ad, "failed", err.message);
        if (appOpenDone) {
          // The caller receives null and never the ad itself, so the ad is retired here and leaves
          // the list at the end of the pass.
          ad->state_ = Ad::State::Destroyed;
          appOpenDone(nullptr, &err);
        } else {
          ad->failedToLoad(err);
        }
      } else {
        ad->state_ = Ad::State::Loaded;
        Log(*ad, "loaded");
        if (appOpenDone)
          appOpenDone(ad, nullptr);
        else
          ad->loaded();
      }
    } else if (ad->state_ == Ad::State::Shown && showing_ == ad && settings_.closeSeconds > 0 &&
               now + 1e-9 >= ad->shownAt_ + settings_.closeSeconds) {
      Close(*ad, false);
    }
  }
  // Must come before the cleanup: the snapshot's references would keep use_count above 1, and no
  // abandoned ad would be dropped.
  ads.clear();
  // Ads nobody holds any more, and destroyed ones, leave the list.
  ads_.erase(std::remove_if(ads_.begin(), ads_.end(),
                            [&](const AdPtr& a) {
                              // A count of 1 means only ads_ holds the ad. Ads still loading or
                              // waiting to open are kept so that their result is delivered.
                              return a->state_ == Ad::State::Destroyed ||
                                     (a.use_count() == 1 && a->state_ != Ad::State::Loading && !a->openPending_);
                            }),
             ads_.end());
}

void AdNetwork::Log(const Ad& ad, std::string event, std::string detail) {
  LogEntry e;
  e.frame = Engine::Current() ? Time::frameCount() : 0;
  e.time = Now();
  e.kind = ad.kind_;
  e.unitId = ad.unitId_;
  e.event = std::move(event);
  e.detail = std::move(detail);
  log_.push_back(e);
  logged(log_.back());
}

std::vector<std::string> AdNetwork::LogLines() const {
  std::vector<std::string> out;
  out.reserve(log_.size());
  for (const LogEntry& e : log_) out.push_back(e.Line());
  return out;
}

}  // namespace tv::ads
