// `tarnvale play`: the game in a window (the default sub-command).
//
//   tarnvale play [--fullscreen] [--width W --height H] [--seed S]
//                 [--screenshot PATH --frames N] [--demo [--runners N] [--running]] [--report-fps]
//
// With --screenshot the program steps N frames as fast as it can, writes a PNG of the window and
// exits, so tests and people can see the game under Xvfb. --demo plays the front-end's built-in demo
// scene instead of the game (the draw benchmark uses it with --running --report-fps).

#include <cstdio>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/commands.h"
#include "platform/services/host_bridge.h"

#ifdef TARNVALE_HAS_DESKTOP
#include "game/scene/game_bootstrap.h"
#include "platform/desktop/demo_scene.h"
#include "platform/desktop/frontend.h"
#include "platform/engine/engine.h"
#include "platform/ui/ui.h"
#endif

namespace app {
namespace {

struct PlayOptions {
  bool fullscreen = false;
  int width = 540, height = 960;
  std::string screenshot;
  int frames = 0;
  std::string script;
  uint64_t seed = 1;
  bool demo = false;
  int runners = 120;
  bool running = false;
  bool reportFps = false;
  bool mute = false;
  int msaa = -1;  // -1: the window's default
  std::vector<std::string> taps;  // "FRAME,X,Y" in logical pixels, origin bottom-left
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
      throw std::invalid_argument("--tap wants FRAME,X,Y (e.g. 30,270,200), not '" + s + "'");
    taps.push_back(t);
  }
  return taps;
}

void Play(const PlayOptions& o, const CommonOptions& common) {
  if (!o.script.empty())
    std::cerr << "tarnvale play: scenario scripts are not available in the window yet; run it headless with "
                 "'tarnvale scenario "
              << o.script << "'. Playing without it.\n";
  if (!o.screenshot.empty() && o.frames <= 0) throw std::invalid_argument("--screenshot needs --frames N (N > 0)");
  const std::vector<Tap> taps = ParseTaps(o.taps);

  tv::Engine engine({.seed = o.seed});
  desktop::FrontendOptions fo;
  fo.window.width = o.width;
  fo.window.height = o.height;
  fo.window.fullscreen = o.fullscreen;
  if (o.msaa >= 0) {
    fo.window.multisample = o.msaa;
    fo.window.multisampleInSoftware = true;
  }
  fo.audio = !o.mute && o.screenshot.empty();
  fo.unpaced = !o.screenshot.empty() || o.reportFps;
  desktop::Frontend frontend(engine, fo);

  std::optional<scene::GameBootstrap> game;
  if (o.demo) {
    desktop::LoadDemoScene(engine, {.runners = o.runners, .running = o.running});
  } else {
    game.emplace(engine, scene::GameSetup{.dataDir = ResolveDataDir(common.dataDir).string(), .seed = o.seed});
  }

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
  while (o.frames <= 0 || frontend.stats().frames < uint64_t(o.frames)) {
    if (frontend.stats().frames == kWarmUp) {
      warmFrames = frontend.stats().frames;
      warmSeconds = frontend.stats().seconds;
    }
    for (size_t i = 0; i < taps.size(); ++i)
      if (!tapped[i] && frontend.stats().frames >= uint64_t(taps[i].frame)) {
        tapped[i] = true;
        tv::UI::QueueTap({taps[i].x, taps[i].y});
      }
    if (!frontend.RunOnce()) break;
  }
  if (o.reportFps) {
    const auto& s = frontend.stats();
    const uint64_t frames = s.frames - warmFrames;
    const double seconds = s.seconds - warmSeconds;
    std::cout << "frames " << frames << " seconds " << seconds << " fps " << (seconds > 0 ? double(frames) / seconds : 0.0)
              << " renderers "
              << s.scene.renderers << " instances " << s.instances << " draw calls " << s.drawCalls << "\n";
  }
  if (!o.screenshot.empty()) {
    if (!frontend.SaveScreenshot(o.screenshot)) throw std::runtime_error("cannot write " + o.screenshot);
    std::cout << "wrote " << o.screenshot << "\n";
  }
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
  cmd->add_option("--script", opts->script, "a scenario file to drive the window")->check(CLI::ExistingFile);
  cmd->add_option("--seed", opts->seed, "random seed (default 1)");
  cmd->add_flag("--demo", opts->demo, "play the front-end's demo scene instead of the game");
  cmd->add_option("--runners", opts->runners, "runners in the demo crowd (default 120)")->check(CLI::Range(0, 5000));
  cmd->add_flag("--running", opts->running, "demo: skip the menu, the crowd runs at once");
  cmd->add_flag("--report-fps", opts->reportFps, "step unpaced and print frames per second at the end");
  cmd->add_flag("--mute", opts->mute, "open no audio device");
  cmd->add_option("--msaa", opts->msaa, "anti-aliasing samples, also on a software renderer (default: 4 on a GPU, none in software)")
      ->check(CLI::Range(0, 16));
  cmd->add_option("--tap", opts->taps, "tap the screen before frame FRAME at X,Y in game pixels from the bottom-left (repeatable)");
  cmd->callback([opts, &common] {
#ifdef TARNVALE_HAS_DESKTOP
    Play(*opts, common);
#else
    (void)common;
    throw std::runtime_error("the window is not in this build (configured without TARNVALE_DESKTOP)");
#endif
  });
  return cmd;
}

}  // namespace app
