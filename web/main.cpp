// The game in a browser page: the same bootstrap, scene and services as `tarnvale play`, on the
// web front-end (platform/web), with the store in the page's localStorage.
//
// The page address may carry options: ?seed=N (default 1), ?tuning=<JSON merge patch over
// assets/game.json> (e.g. {"squad":{"startRunners":500}}), ?ads=<simulated ad network settings, as
// --ads>, ?mute=1, ?aa=0|1 (anti-aliasing; default: on, except on a software rasteriser),
// ?unpaced=1 (one step and one picture per animation frame, for measuring the frame rate).
//
// The page reads the running game back through two exported functions (web/test uses them):
//   tv_web_probe(request) -> the fields, stored keys and object properties a scenario probe reads,
//     request {"fields": ["state", "runners"], "keys": ["LEVEL", "Coin"],
//              "objects": [{"name": "PlayButton", "read": ["screen", "active"]}]}
//   tv_web_stats() -> frames stepped and drawn, the first frame's time, the canvas and letterbox.

#include <emscripten.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/scenario_values.h"
#include "game/data/json_reader.h"
#include "game/scene/game_bootstrap.h"
#include "game/squad/squad_probe.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/services/ad_network.h"
#include "platform/services/host_bridge.h"
#include "platform/services/notifications.h"
#include "platform/store/player_prefs.h"
#include "platform/store/store.h"
#include "platform/web/audio_out.h"
#include "platform/web/frontend.h"

namespace {

using nlohmann::json;

// Start-up on the page's clock (ms since the navigation started).
double g_mainMs = 0;  // when main started (the files downloaded, the wasm compiled)
double g_frontendMs = 0;  // ... when the canvas, the painters and the font atlas were ready
double g_gameMs = 0;      // ... when the data files were read and the scene built

EM_JS(char*, tv_page_option, (const char* namePtr), {
  var v = new URLSearchParams(window.location.search).get(UTF8ToString(namePtr));
  if (v === null) return 0;
  var n = lengthBytesUTF8(v) + 1;
  var p = _malloc(n);
  stringToUTF8(v, p, n);
  return p;
});

EM_JS(void, tv_page_error, (const char* textPtr), {
  var text = UTF8ToString(textPtr);
  if (Module.onGameError) Module.onGameError(text);
  else console.error(text);
});

// Shown only where the player already allowed this page's notifications; the page never asks.
EM_JS(int, tv_page_notify, (const char* titlePtr, const char* textPtr), {
  try {
    if (typeof Notification === 'undefined' || Notification.permission !== 'granted') return 0;
    new Notification(UTF8ToString(titlePtr), {body: UTF8ToString(textPtr)});
    return 1;
  } catch (e) {
    return 0;
  }
});

std::string Option(const char* name, const std::string& fallback = "") {
  char* v = tv_page_option(name);
  if (!v) return fallback;
  std::string s(v);
  std::free(v);
  return s;
}

const char* AdTitle(tv::ads::AdKind kind) {
  switch (kind) {
    case tv::ads::AdKind::AppOpen: return "Test app-open ad";
    case tv::ads::AdKind::Interstitial: return "Test interstitial";
    case tv::ads::AdKind::Rewarded: return "Test rewarded video";
    default: return "Test ad";
  }
}

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Everything the page keeps alive while it plays.
struct Game {
  tv::Engine engine;
  web::Frontend frontend;
  scene::GameBootstrap bootstrap;
  tv::EventToken toastToken{}, adToken{}, hiddenToken{};
  int adOverlay = 0;
  double nextReminderCheck = 0;

  Game(uint64_t seed, web::FrontendOptions fo, scene::GameSetup setup)
      : engine({.seed = seed}), frontend(engine, fo), bootstrap((g_frontendMs = emscripten_get_now(), engine), std::move(setup)) {
    g_gameMs = emscripten_get_now();
    toastToken = tv::HostBridge::toastShown().Add([this](const std::string& text) { frontend.ShowToast(text); });
    hiddenToken = frontend.onHidden.Add([this] {
      // What the game wrote is flushed when the tab goes to the background, as on a phone.
      if (tv::Store* s = engine.store()) s->Save();
    });
    // The simulated ad network's full-screen test ads show as labelled overlays.
    if (tv::ads::AdNetwork* net = tv::ads::AdNetwork::Find()) {
      adToken = net->logged.Add([this, net](const tv::ads::LogEntry& e) {
        if (e.kind == tv::ads::AdKind::Banner || e.kind == tv::ads::AdKind::Native) return;
        if (e.event == "opened") {
          desktop::Overlay o;
          o.title = AdTitle(e.kind);
          o.body = "A test creative from the simulated ad network (unit " + e.unitId + ")." +
                   (e.kind == tv::ads::AdKind::Rewarded ? " Watch to the end for the reward." : "");
          o.onClose = [net] { net->CloseShowing(); };
          adOverlay = frontend.ShowOverlay(std::move(o));
        } else if (e.event == "close" && adOverlay) {
          const int id = adOverlay;
          adOverlay = 0;
          frontend.CloseOverlay(id);
        }
      });
    }
    tv::LocalNotifications::presenter = [](const tv::DeliveredNotification& d) {
      return tv_page_notify(d.title.c_str(), d.text.c_str()) != 0;
    };
  }

  void AfterPass() {
    tv::ads::AdNetwork* net = tv::ads::AdNetwork::Find();
    tv::ads::AdPtr banner = net ? net->banner() : nullptr;
    frontend.overlays().SetBanner(banner ? "Simulated banner  \xC2\xB7  " + banner->unitId() : "");
    const double now = Seconds();
    if (now >= nextReminderCheck) {
      nextReminderCheck = now + 1;
      tv::LocalNotifications::DeliverDue(tv::LocalNotifications::clock(), frontend.hidden());
    }
  }
};

Game* g_game = nullptr;
std::string g_answer;

json Probe(const json& request) {
  json out;
  out["frame"] = tv::Time::frameCount();
  const SquadSnapshot snap = TakeSquadSnapshot();
  if (request.contains("fields"))
    for (const auto& f : request["fields"]) {
      const app::ProbeField* field = f.is_string() ? app::FindProbeField(f.get<std::string>()) : nullptr;
      if (!field) throw std::invalid_argument("no such field " + f.dump() + " (" + app::ProbeFieldNames() + ")");
      out[field->name] = field->read(snap);
    }
  if (request.contains("keys")) {
    json keys = json::object();
    for (const auto& k : request["keys"]) {
      const std::string key = k.get<std::string>();
      keys[key] = tv::PlayerPrefs::GetInt(key);
    }
    out["keys"] = keys;
  }
  if (request.contains("objects")) {
    json objects = json::object();
    for (const auto& o : request["objects"]) {
      const std::string name = o.at("name").get<std::string>();
      const std::vector<tv::GameObject*> found = app::ObjectsNamed(name);
      json props = json::object();
      props["exists"] = !found.empty();
      if (!found.empty() && o.contains("read"))
        for (const auto& p : o["read"]) {
          const app::ObjectProperty* prop = app::FindObjectProperty(p.get<std::string>());
          if (!prop || !prop->read) throw std::invalid_argument("no such property " + p.dump());
          props[prop->name] = prop->read(*found.front());
        }
      objects[name] = props;
    }
    out["objects"] = objects;
  }
  return out;
}

}  // namespace

extern "C" {

// The answer stays valid until the next call of either function.
EMSCRIPTEN_KEEPALIVE const char* tv_web_probe(const char* request) {
  json out;
  try {
    if (!g_game) throw std::runtime_error("the game is not running");
    out = Probe(json::parse(request ? request : "{}"));
  } catch (const std::exception& e) {
    out = json{{"error", e.what()}};
  }
  g_answer = out.dump();
  return g_answer.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* tv_web_stats() {
  json out;
  if (g_game) {
    const web::Frontend& f = g_game->frontend;
    const web::FrameStats& s = f.stats();
    const desktop::Letterbox& b = f.letterbox();
    out = {{"frames", s.frames},
           {"presented", s.presented},
           {"passes", s.passes},
           {"firstFrameMs", s.firstFrameMs},
           {"mainMs", g_mainMs},
           {"frontendMs", g_frontendMs},
           {"gameMs", g_gameMs},
           {"workMs", s.drawMs},
           {"renderMs", s.renderMs},
           {"renderers", s.scene.renderers},
           {"instances", s.instances},
           {"drawCalls", s.drawCalls},
           {"logical", {f.logicalWidth(), f.logicalHeight()}},
           {"drawable", {b.drawableWidth, b.drawableHeight}},
           {"viewport", {b.x, b.y, b.width, b.height}},
           {"scale", b.scale},
           {"devicePixelRatio", f.devicePixelRatio()},
           {"hidden", f.hidden()},
           {"audio", web::AudioRunning()},
           {"renderer", f.renderer()},
           {"antialias", f.antialiased()},
           {"storePersistent", g_game->engine.store() && g_game->engine.store()->persistent()}};
    // The front-end's own overlay on top (a test ad) and where its close control is (logical pixels).
    const desktop::OverlayStack& overlays = g_game->frontend.overlays();
    if (const desktop::Overlay* top = overlays.top()) {
      tv::Vec2 min, max;
      desktop::OverlayStack::CloseRect(f.logicalWidth(), f.logicalHeight(), min, max);
      out["overlay"] = {{"title", top->title}, {"close", {min.x, min.y, max.x, max.y}}};
    } else {
      out["overlay"] = nullptr;
    }
  }
  g_answer = out.dump();
  return g_answer.c_str();
}

EMSCRIPTEN_KEEPALIVE void tv_web_reset_stats() {
  if (g_game) g_game->frontend.ResetStats();
}

}  // extern "C"

int main() {
  g_mainMs = emscripten_get_now();
  try {
    const uint64_t seed = std::strtoull(Option("seed", "1").c_str(), nullptr, 10);
    web::FrontendOptions fo;
    fo.audio = Option("mute") != "1";
    const std::string aa = Option("aa");
    if (!aa.empty()) fo.antialias = aa == "0" ? 0 : 1;
    fo.unpaced = Option("unpaced") == "1";

    scene::GameSetup setup{.dataDir = "/tarnvale", .seed = seed ? seed : 1};
    setup.services.remoteConfigSettleFrames = 0;  // interactive: the remote answer applies when it comes
    setup.services.ads = Option("ads");
    if (!setup.services.ads.empty()) tv::ads::NetworkSettings::Parse(setup.services.ads, {});
    const std::string tuning = Option("tuning");
    if (!tuning.empty()) {
      setup.configPatch = json::parse(tuning, nullptr, false);
      if (setup.configPatch.is_discarded() || !setup.configPatch.is_object())
        throw std::invalid_argument("the page option tuning is not a JSON object: " + tuning);
      setup.configPatchSource = "page option tuning";
    }
    g_game = new Game(seed ? seed : 1, fo, std::move(setup));
    // The terms and privacy links open in a new tab.
    tv::Links::SetMode(tv::Links::Mode::Launch);
    g_game->frontend.Start([] { g_game->AfterPass(); });
  } catch (const std::exception& e) {
    tv::Log::Error("tarnvale: {}", e.what());
    tv_page_error(e.what());
    return 1;
  }
  return 0;
}
