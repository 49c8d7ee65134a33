#pragma once
// A built-in demo of what the front-end draws: a long road with lane lines, a crowd of runners in a
// golden-angle formation running forward and swaying, door pairs with their labels, spinning saws,
// spikes, a hammer, a roller, a hole, keys and coins, a fortress with gates and a flag at the end,
// and a menu canvas with a title and a start button. It is not part of the game: the front-end
// tests draw it, and the test program `desktop_demo` (demo_main.cpp) shows it in a window for the
// draw benchmark and its screenshots.

#include "platform/engine/engine.h"

namespace desktop {

struct DemoOptions {
  int runners = 120;
  // Skip the menu: the crowd runs from the first frame (benchmarks, run screenshots).
  bool running = false;
};

// Registers the demo as build index 0 and loads it.
void LoadDemoScene(tv::Engine& engine, DemoOptions options);

// Objects the tests look at, by name: "DemoStart" (the start button), "DemoSquad" (the crowd's root,
// whose children are the runners), "DemoMenu" (the menu canvas).
namespace demo {
// Whether the demo's crowd is running (the start button was pressed, or running was set).
bool Running();
}

}  // namespace desktop
