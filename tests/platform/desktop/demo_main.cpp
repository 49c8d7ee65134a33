// desktop_demo: the front-end's demo scene in a window, for the draw benchmark and the screenshots
// of docs/DRAWING.md. A test program, not part of the game.
//
//   desktop_demo [--runners N] [--running] [--frames N] [--report-fps] [--screenshot PATH] [--msaa N]

#include <CLI/CLI.hpp>

#include <cstdint>
#include <exception>
#include <iostream>
#include <string>

#include "platform/desktop/demo_scene.h"
#include "platform/desktop/frontend.h"
#include "platform/engine/engine.h"

// Exit codes: 0 for a finished run, 1 for an exception or a screenshot that could not be saved, 2
// for --screenshot without --frames. CLI11_PARSE returns its own code from main on help or bad
// options.
int main(int argc, char** argv) {
  CLI::App app{"the front-end's demo scene in a window (draw benchmark, screenshots)", "desktop_demo"};
  desktop::DemoOptions demo;
  // Zero frames means no limit and -1 means --msaa was not given. The range checks keep users from
  // entering either value.
  int frames = 0, msaa = -1;
  bool reportFps = false;
  std::string screenshot;
  app.add_option("--runners", demo.runners, "runners in the crowd (default 120)")->check(CLI::Range(0, 5000));
  app.add_flag("--running", demo.running, "skip the menu: the crowd runs at once");
  app.add_option("--frames", frames, "frames to run before stopping (default: until the window closes)")
      ->check(CLI::Range(1, 10000000));
  app.add_flag("--report-fps", reportFps, "step unpaced and print frames per second after a 30-frame warm-up");
  app.add_option("--screenshot", screenshot, "write a PNG of the window after --frames frames");
  app.add_option("--msaa", msaa, "anti-aliasing samples, also on a software renderer")->check(CLI::Range(0, 16));
  CLI11_PARSE(app, argc, argv);
  if (!screenshot.empty() && frames <= 0) {
    std::cerr << "desktop_demo: --screenshot needs --frames N\n";
    return 2;
  }
  try {
    // A fixed seed gives the engine the same random start on each run, which keeps screenshots and
    // timings comparable.
    tv::Engine engine({.seed = 1});
    desktop::FrontendOptions fo;
    fo.audio = false;
    fo.unpaced = reportFps || !screenshot.empty();
    // Zero passes this test too, so --msaa 0 overrides the front-end's default instead of being
    // ignored.
    if (msaa >= 0) {
      fo.window.multisample = msaa;
      fo.window.multisampleInSoftware = true;
    }
    // Declared after the engine, so it is destroyed before it.
    desktop::Frontend frontend(engine, fo);
    desktop::LoadDemoScene(engine, demo);
    constexpr uint64_t kWarmUp = 30;
    uint64_t warmFrames = 0;
    double warmSeconds = 0;
    while (frames <= 0 || frontend.stats().frames < uint64_t(frames)) {
      // Takes the baseline once 30 frames are done, so --frames 330 reports 300. A run of 30
      // frames or fewer leaves the baseline at zero and reports them all.
      if (frontend.stats().frames == kWarmUp) {
        warmFrames = frontend.stats().frames;
        warmSeconds = frontend.stats().seconds;
      }
      if (!frontend.RunOnce()) break;
    }
    if (reportFps) {
      const auto& s = frontend.stats();
      const uint64_t measured = s.frames - warmFrames;
      const double seconds = s.seconds - warmSeconds;
      // The guard avoids dividing by zero when no time was measured.
      std::cout << "frames " << measured << " seconds " << seconds << " fps "
                << (seconds > 0 ? double(measured) / seconds : 0.0) << " renderers " << s.scene.renderers
                << " instances " << s.instances << " draw calls " << s.drawCalls << "\n";
    }
    if (!screenshot.empty()) {
      if (!frontend.SaveScreenshot(screenshot)) return 1;
      std::cout << "wrote " << screenshot << "\n";
    }
  } catch (const std::exception& e) {
    std::cerr << "desktop_demo: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
