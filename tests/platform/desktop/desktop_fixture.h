#pragma once
// Helpers for the front-end tests: a skip when there is no display, and a window-backed fixture
// with the demo scene.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/desktop/demo_scene.h"
#include "platform/desktop/frontend.h"
#include "platform/engine/engine.h"
#include "platform/media/audio_source.h"

namespace desktop::test {

inline bool HaveDisplay() {
  const char* d = std::getenv("DISPLAY");
  return d && *d;
}

#define TV_REQUIRE_DISPLAY()                                                  \
  do {                                                                        \
    if (!::desktop::test::HaveDisplay()) GTEST_SKIP() << "no DISPLAY (run under xvfb-run)"; \
  } while (0)

// A real window (hidden from nobody: Xvfb) over a fresh engine with the demo scene.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TV_REQUIRE_DISPLAY();
    tv::AudioListener::Reset();
    engine = std::make_unique<tv::Engine>(tv::EngineConfig{.seed = 3});
    FrontendOptions o;
    o.audio = false;
    o.unpaced = true;
    frontend = std::make_unique<Frontend>(*engine, o);
  }
  void TearDown() override {
    frontend.reset();
    engine.reset();
  }
  void LoadDemo(DemoOptions d) {
    LoadDemoScene(*engine, d);
    frontend->RunOnce();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) frontend->RunOnce();
  }

  std::unique_ptr<tv::Engine> engine;
  std::unique_ptr<Frontend> frontend;
};

}  // namespace desktop::test
