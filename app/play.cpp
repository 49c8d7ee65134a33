// `tarnvale play`: the game in a window (the default sub-command).
//
//   tarnvale play [--fullscreen] [--width W --height H] [--seed S]
//                 [--screenshot PATH --frames N] [--report-fps]
//                 [--script FILE] [--window-scale F] [--remote-config URL] [--ads SETTINGS]
//
// With --screenshot the program steps N frames as fast as it can, writes a PNG of the window and
// exits, so tests and people can see the game under Xvfb.
//
// --script plays a scenario file in the window, through the same player as `tarnvale scenario`: the
// file's seed, level, keys and screen size, its inputs fed before their frames and its probes
// printed (and checked) after them, one engine step of the fixed 1/60 s per loop pass so the frames
// are the same as headless; the window is paced to real time unless --screenshot or --report-fps
// asks for speed. It runs the file's frames unless --frames is given, keeps the keys in memory
// unless --data-dir is given, and exits 2 for a bad file and 3 for a failed expectation. Stdout then
// carries only the probe lines.
//
// --window-scale opens the window at F times the screen's size (the script's screen, or --width and
// --height) and draws the whole screen into it: the game lays out, taps and probes on the screen's
// pixels as before, only the picture has fewer pixels (the tests replay the examples at 0.25, where
// a software rasteriser spends about a fifth of the time). A screenshot is the window's picture, and
// its note names its size and the screen's when they differ.
//
// --remote-config fetches the remote switches from URL (http, https, or file; a bare path names a
// file in the assets folder) instead of the address in assets/game.json; --ads sets the simulated
// ad network ("fill=0.8,latency=0.5,fail=interstitial:load"). Test ads show as labelled overlays,
// the banner as a strip along the bottom; minimising the window is the phone's home button.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/commands.h"
#include "app/scenario_script.h"
#include "app/window_services.h"
#include "game/data/json_reader.h"
#include "platform/services/ad_network.h"
#include "platform/services/host_bridge.h"

#ifdef TARNVALE_HAS_DESKTOP
#include "game/scene/game_bootstrap.h"
#include "platform/desktop/frontend.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/time.h"
#include "platform/ui/ui.h"
#endif

namespace app {
namespace {

// Taken while the program's statics are set up, before main: start-up is measured from here to the
// first picture shown (--report-fps prints it).
const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();

struct PlayOptions {
  bool fullscreen = false;
  int width = 540, height = 960;
  std::string screenshot;
  int frames = 0;
  std::string script;
  uint64_t seed = 1;
  bool reportFps = false;
  bool mute = false;
  int msaa = -1;  // -1: the window's default
  double windowScale = 1;  // the window's size over the screen's
  std::vector<std::string> taps;  // "FRAME,X,Y" in logical pixels, origin bottom-left
  std::string remoteConfig;
  std::string ads;
};

#ifdef TARNVALE_HAS_DESKTOP
struct Tap {
  int frame;
  float x, y;
};

std::vector<Tap> ParseTaps(const std::vector<std::string>& specs) {
  std::vector<Tap> taps;
  for (const std::string& s : specs) {
    Tap t{};
    char extra = 0;
    if (std::sscanf(s.c_str(), "%d,%f,%f%c", &t.frame, &t.x, &t.y, &extra) != 3 || t.frame < 0)
      throw UsageError("--tap wants FRAME,X,Y (e.g. 30,270,200), not '" + s + "'");
    taps.push_back(t);
  }
  return taps;
}

// Returns the exit status. `cmd` tells which options were given on the command line.
int Play(const PlayOptions& o, const CommonOptions& common, const CLI::App& cmd) {
  std::optional<ScenarioFile> script;
  if (!o.script.empty()) {
    // The file decides these, so the window plays the same run as `tarnvale scenario`.
    for (const char* opt : {"--seed", "--width", "--height", "--remote-config", "--ads"})
      if (cmd.count(opt))
        throw UsageError(std::string(opt) + " cannot be combined with --script (the script sets the " +
                                    (std::string(opt) == "--seed"     ? "seed"
                                     : std::string(opt) == "--ads"    ? "ad network"
                                     : std::string(opt)[2] == 'r'     ? "remote configuration"
                                                                      : "screen size") +
                                    ")");
    script = LoadScenarioFile(o.script);
    CheckScriptOptions(*script, common);
  }
  // A script runs its own frames (which may be none) unless --frames says otherwise.
  const bool limited = o.frames > 0 || script;
  const int frames = o.frames > 0 ? o.frames : script ? script->frames : 0;
  if (!o.screenshot.empty() && !limited)
    throw UsageError("--screenshot needs --frames N (N > 0)");
  const std::vector<Tap> taps = ParseTaps(o.taps);
  // With a script stdout carries only the probe lines.
  std::ostream& notes = script ? std::cerr : std::cout;

  using Clock = std::chrono::steady_clock;
  auto msSince = [](Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); };
  const double beforeFrontend = msSince(kProgramStart);
  tv::Engine engine({.seed = script ? script->seed : o.seed});
  desktop::FrontendOptions fo;
  fo.window.screenWidth = o.width;
  fo.window.screenHeight = o.height;
  if (script) {
    fo.window.screenWidth = script->screenWidth ? script->screenWidth : tv::Screen::width();
    fo.window.screenHeight = script->screenHeight ? script->screenHeight : tv::Screen::height();
  }
  fo.window.width = std::max(1, int(std::lround(fo.window.screenWidth * o.windowScale)));
  fo.window.height = std::max(1, int(std::lround(fo.window.screenHeight * o.windowScale)));
  fo.window.fullscreen = o.fullscreen;
  if (o.msaa >= 0) {
    fo.window.multisample = o.msaa;
    fo.window.multisampleInSoftware = true;
  }
  const bool fast = !o.screenshot.empty() || o.reportFps;
  fo.audio = !o.mute && o.screenshot.empty();
  // A script needs exactly one step per pass, so the front-end steps unpaced and this loop paces.
  fo.unpaced = fast || script;
  desktop::Frontend frontend(engine, fo);
  const Clock::time_point gameStart = Clock::now();

  std::unique_ptr<ScriptedGame> scripted;
  std::unique_ptr<scene::GameBootstrap> own;
  scene::GameBootstrap* game = nullptr;
  if (script) {
    scripted = StartScriptedGame(engine, *script, common);
    game = &scripted->game();
  } else {
    scene::GameSetup setup{.dataDir = ResolveDataDir(common.dataDir).string(), .seed = o.seed};
    if (cmd.count("--remote-config")) setup.services.remoteConfigUrl = o.remoteConfig;
    setup.services.ads = o.ads;
    // Interactive play takes the remote answer when it comes.
    setup.services.remoteConfigSettleFrames = 0;
    own = std::make_unique<scene::GameBootstrap>(engine, setup);
    game = own.get();
  }
  std::optional<WindowServices> services;
  if (game) services.emplace(frontend, engine);
  // The terms and privacy links open in the browser when a person plays.
  if (game && !script && o.screenshot.empty()) tv::Links::SetMode(tv::Links::Mode::Launch);
  std::optional<ScenarioPlayer> player;
  if (script) player.emplace(*script, "tarnvale play");

  // Toasts the game asks the host for show in the window.
  tv::EventToken toastToken = tv::HostBridge::toastShown().Add([&](const std::string& text) { frontend.ShowToast(text); });
  struct ToastListener {
    tv::EventToken token;
    ~ToastListener() { tv::HostBridge::toastShown().Remove(token); }
  } toastListener{toastToken};

  // Frames are engine steps. A tap is queued before the first pass at or after the frame it names
  // (a paced pass may run more than one step after a stall).
  std::vector<bool> tapped(taps.size(), false);
  // The frame rate is measured after a short warm-up, so building the scene does not count.
  constexpr uint64_t kWarmUp = 30;
  uint64_t warmFrames = 0;
  double warmSeconds = 0;
  if (player) player->AfterStep(0, *game);
  uint64_t fedFor = 0;  // the frame whose script inputs went in last
  double firstPicture = -1;  // milliseconds from the program's start to the first picture shown
  const double gameMs = msSince(gameStart);
  double firstFrameMs = 0;
  while (!limited || frontend.stats().frames < uint64_t(frames)) {
    const auto passStart = std::chrono::steady_clock::now();
    const uint64_t before = frontend.stats().frames;
    if (before == kWarmUp) {
      warmFrames = frontend.stats().frames;
      warmSeconds = frontend.stats().seconds;
    }
    for (size_t i = 0; i < taps.size(); ++i)
      if (!tapped[i] && before >= uint64_t(taps[i].frame)) {
        tapped[i] = true;
        tv::UI::QueueTap({taps[i].x, taps[i].y});
      }
    // A pass that does not step (the window minimised) keeps what was fed for the next one.
    if (player && fedFor < before + 1) {
      fedFor = before + 1;
      player->BeforeStep(int(fedFor), engine);
    }
    const Clock::time_point runStart = Clock::now();
    const bool open = frontend.RunOnce();
    if (firstPicture < 0 && frontend.stats().presented > 0) {
      firstPicture = msSince(kProgramStart);
      firstFrameMs = msSince(runStart);
    }
    if (services) services->AfterPass();
    const uint64_t after = frontend.stats().frames;
    if (player && after > before) player->AfterStep(int(after), *game);
    if (!open) break;
    if (script && (!fast || after == before)) {
      const int fps = std::max(1, tv::Time::targetFrameRate() > 0 ? tv::Time::targetFrameRate() : 60);
      std::this_thread::sleep_until(passStart + std::chrono::microseconds(1000000 / fps));
    }
  }
  if (player && player->probesLeft())
    std::cerr << "tarnvale play: " << script->file << ": stopped at frame " << frontend.stats().frames << " with "
              << player->probesLeft() << " probe(s) not read, the next at frame " << player->nextProbe()->frame << "\n";
  if (o.reportFps) {
    const auto& s = frontend.stats();
    const uint64_t measured = s.frames - warmFrames;
    const double seconds = s.seconds - warmSeconds;
    notes << "frames " << measured << " seconds " << seconds << " fps " << (seconds > 0 ? double(measured) / seconds : 0.0)
          << " renderers " << s.scene.renderers << " instances " << s.instances << " draw calls " << s.drawCalls << "\n";
    notes << "start to first picture " << firstPicture << " ms\n";
    const desktop::StartupTimes& st = s.startup;
    notes << "start-up: before the window " << beforeFrontend << " ms, video " << st.video << " ms, window "
          << st.window << " ms, context " << st.context << " ms, font " << st.font << " ms, painters " << st.painters
          << " ms, sound and controllers " << st.devices << " ms, game " << gameMs << " ms, first frame "
          << firstFrameMs << " ms\n";
  }
  if (!o.screenshot.empty()) {
    if (!frontend.SaveScreenshot(o.screenshot)) throw std::runtime_error("cannot write " + o.screenshot);
    notes << "wrote " << o.screenshot;
    // The picture is the window's drawable; say so where that is not the screen's size.
    const desktop::Letterbox& box = frontend.window().letterbox();
    if (box.drawableWidth != box.logicalWidth || box.drawableHeight != box.logicalHeight)
      notes << " (" << box.drawableWidth << "x" << box.drawableHeight << " pixels, the window's; the screen is "
            << box.logicalWidth << "x" << box.logicalHeight << ")";
    notes << "\n";
  }
  return player ? player->status() : 0;
}
#endif

}  // namespace

CLI::App* AddPlayCommand(CLI::App& app, CommonOptions& common) {
  auto opts = std::make_shared<PlayOptions>();
  CLI::App* cmd = app.add_subcommand("play", "play in a window (the default)");
  cmd->add_flag("--fullscreen", opts->fullscreen, "fill the screen (the picture keeps its portrait shape)");
  cmd->add_option("--width", opts->width, "window width in pixels (default 540)")->check(CLI::Range(120, 8192));
  cmd->add_option("--height", opts->height, "window height in pixels (default 960)")->check(CLI::Range(160, 8192));
  cmd->add_option("--screenshot", opts->screenshot, "write a PNG of the window after --frames frames, then exit");
  cmd->add_option("--frames", opts->frames, "frames to run before stopping")->check(CLI::Range(1, 10000000));
  cmd->add_option("--script", opts->script,
                  "play a scenario file in the window (its seed, keys, inputs and probes; see examples/)");
  cmd->add_option("--seed", opts->seed, "random seed (default 1)");
  cmd->add_flag("--report-fps", opts->reportFps, "step unpaced and print frames per second at the end");
  cmd->add_flag("--mute", opts->mute, "open no audio device");
  cmd->add_option("--window-scale", opts->windowScale,
                  "open the window at F times the screen's size; the game, taps and probes keep the screen's (default 1)")
      ->check([](const std::string& v) {
        char* end = nullptr;
        const double f = std::strtod(v.c_str(), &end);
        if (end != v.c_str() && *end == '\0' && f >= 0.1 && f <= 4) return std::string();
        return "wants a scale from 0.1 to 4 (1: the screen's size), not " + v;
      });
  cmd->add_option("--msaa", opts->msaa, "anti-aliasing samples, also on a software renderer (default: 4 on a GPU, none in software)")
      ->check(CLI::Range(0, 16));
  AddDataDirOption(*cmd, common);
  cmd->add_option("--remote-config", opts->remoteConfig,
                  "fetch the remote switches from URL (http, https or file; a bare path: a file in assets/)");
  cmd->add_option("--ads", opts->ads, "simulated ad network: fill=F,latency=S,fail=MODES,close=S,reward=S,seed=N")
      ->check([](const std::string& v) {
        try {
          tv::ads::NetworkSettings::Parse(v, {});
          return std::string();
        } catch (const std::invalid_argument& e) {
          // The message without its "--ads: " (CLI names the option itself).
          return std::string(e.what()).substr(7);
        }
      });
  cmd->add_option("--tap", opts->taps, "tap the screen before frame FRAME at X,Y in game pixels from the bottom-left (repeatable)");
  cmd->callback([opts, &common, cmd] {
#ifdef TARNVALE_HAS_DESKTOP
    int status = 0;
    try {
      status = Play(*opts, common, *cmd);
    } catch (const data::DataError& e) {
      if (opts->script.empty()) throw;
      std::cerr << "tarnvale play: " << e.what() << "\n";
      status = ScriptErrorStatus(opts->script, e);
    }
    if (status != 0) throw CLI::RuntimeError(status);
#else
    (void)common;
    throw std::runtime_error("the window is not in this build (configured without TARNVALE_DESKTOP)");
#endif
  });
  return cmd;
}

}  // namespace app
