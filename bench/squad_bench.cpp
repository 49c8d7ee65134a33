// One engine frame of a running squad against its runner count, on a road with hazards and enemies
// ahead, with a finger steering.
//
//   build/<preset>/bench/squad_bench
//
// BM_SquadFrame/N/E: N runners in formation and E enemy boxes in groups of 20 within the runners'
// 40-unit scan, each runner running its five contact checks; the squad moves, steers and looks for
// doors, the boss area, the end trigger and the finish line. Counters: per_runner, the frame time
// divided by the runner count (flat when the frame grows linearly with the crowd), p99_us (the 99th
// percentile of the frames timed one by one, in CPU time), the runner count and the live runners and enemies at
// the end of the measurement.
//
// BM_CombatFrame/1000/300/M: 1000 runners meeting 300 enemies in six groups, M = 0 while the
// enemies still look for runners (every enemy's runner search and every runner's enemy scan run each
// frame), M = 1 while every enemy charges its runner. Counter: enemies.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>


#include "game/combat/group_spawner.h"
#include "game/flow/ui_manager.h"
#include "support/combat_fixture.h"
#include "support/squad_fixture.h"
#include "game/squad/door.h"
#include "game/squad/runner.h"
#include "game/squad/slide_input.h"
#include "game/squad/squad_controller.h"
#include "game/squad/squad_detection.h"
#include "game/squad/squad_formation.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/media/animator.h"
#include "platform/physics/physics.h"

namespace {

using namespace squadtest;

// The tests' squad scene with a finger steering it, on a road of hazards beyond reach, enemies within
// the scan and a door pair far ahead.
struct Scene : SquadScene {
  Scene(int runners, int enemies) : SquadScene(3) {
    auto* slide = root->AddComponent<Corvane::SlideInput>();
    controller->slideInputRef = slide;
    tv::Ref<SquadController> ctl(controller);
    slide->onMouseDown.Add([ctl] { ctl->StoreClickedPosition(); });
    slide->onMouseDrag.Add([ctl](tv::Vec2 v) { ctl->GetSlideValue(v); });
    AddRunners(runners);
    for (int i = 0; i < 200; ++i) {
      AddBox("Obstacle", kObstacle, {float(i % 3) * 3 - 3, 0.5f, 200.0f + 4 * i}, {1.5f, 1, 1});
      AddBox("Hole", kHole, {float(i % 2) * 4 - 2, 0, 202.0f + 4 * i}, {3, 0.6f, 2});
    }
    // Groups of 20 (5 across, 4 deep), one group every 3 units ahead of the squad.
    for (int i = 0; i < enemies; ++i) {
      const int group = i / 20, k = i % 20;
      enemyObjs.emplace_back(
          AddBox("Enemy", kEnemy, {float(k % 5) - 2, 0.5f, 40.0f + group * 3.0f + float(k / 5) * 0.7f}, {0.8f, 1, 0.8f}));
    }
    AddBox("Door", kDoor, {-2.5f, 1.5f, 180}, {4.8f, 3, 0.3f});
    AddBox("Door", kDoor, {2.5f, 1.5f, 180}, {4.8f, 3, 0.3f});
    EnterGame();
    controller->moveSpeed = 0.5f;  // stays clear of the hazards for the whole measurement
    tv::Input::QueuePointerDown({270, 300}, true);
    Step(120);
  }
  std::vector<tv::Ref<tv::GameObject>> enemyObjs;
};

double ThreadCpuMicros() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

void BM_SquadFrame(benchmark::State& state) {
  const int runners = int(state.range(0));
  Scene scene(runners, int(state.range(1)));
  const tv::Vec3 start = scene.root->transform()->position();
  int f = 0;
  std::vector<double> frames;
  frames.reserve(1 << 20);
  for (auto _ : state) {
    const double t0 = ThreadCpuMicros();
    tv::Input::QueuePointerMove({270.0f + ((f++ / 30) % 2 ? -150.0f : 150.0f), 300});
    scene.engine->Step();
    // Back to the start every 100 frames: the squad keeps running the same stretch, enemies ahead
    // in its scan and the hazards out of reach, however long the measurement lasts.
    if (f % 100 == 0) scene.root->transform()->SetPosition(start);
    if (frames.size() < frames.capacity())
      frames.push_back(ThreadCpuMicros() - t0);
  }
  // The 99th percentile of the frames measured one by one (microseconds of this thread's CPU time,
  // so a busy machine taking the core away does not count as frame time).
  if (!frames.empty()) {
    const size_t k = std::min(frames.size() - 1, size_t(double(frames.size()) * 0.99));
    std::nth_element(frames.begin(), frames.begin() + long(k), frames.end());
    state.counters["p99_us"] = frames[k];
  }
  state.counters["runners"] = runners;
  state.counters["live_runners"] = scene.RunnerCount();
  int enemies = 0;
  for (const auto& e : scene.enemyObjs)
    if (e && e->activeInHierarchy()) ++enemies;
  state.counters["enemies"] = enemies;
  // Seconds of frame per runner: flat across the counts when the frame grows linearly.
  state.counters["per_runner"] = benchmark::Counter(double(state.iterations()) * runners,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SquadFrame)
    ->ArgsProduct({{100, 500, 1000, 2000}, {20, 300}})
    ->Unit(benchmark::kMicrosecond);

// 200 steady frames of BM_SquadFrame/1000/300's scene after 100 of warm-up, in one function a
// profiler can be told to look at alone: the instructions of a frame, free of the machine's noise,
//   valgrind --tool=callgrind --toggle-collect='*ProfiledFrames*' build/release/bench/squad_bench \
//       --benchmark_filter=SquadSteadyFrames
// (the counts divided by 200).
[[gnu::noinline]] void ProfiledFrames(Scene& scene, const tv::Vec3& start, int first, int frames) {
  for (int f = first; f < first + frames; ++f) {
    tv::Input::QueuePointerMove({270.0f + ((f / 30) % 2 ? -150.0f : 150.0f), 300});
    scene.engine->Step();
    if ((f + 1) % 100 == 0) scene.root->transform()->SetPosition(start);
  }
}

void BM_SquadSteadyFrames(benchmark::State& state) {
  for (auto _ : state) {
    Scene scene(1000, 300);
    const tv::Vec3 start = scene.root->transform()->position();
    for (int f = 0; f < 100; ++f) {
      tv::Input::QueuePointerMove({270.0f + ((f / 30) % 2 ? -150.0f : 150.0f), 300});
      scene.engine->Step();
      if ((f + 1) % 100 == 0) scene.root->transform()->SetPosition(start);
    }
    ProfiledFrames(scene, start, 100, 200);
    state.counters["live_runners"] = scene.RunnerCount();
  }
}
BENCHMARK(BM_SquadSteadyFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

// The squad of the combat fixture on a road with enemy groups ahead: within the runners' 40-unit
// scan, and either just out of their own detection reach (searching) or in reach, charging slowly.
void BM_CombatFrame(benchmark::State& state) {
  const int runners = int(state.range(0));
  const int enemies = int(state.range(1));
  const bool charging = state.range(2) != 0;
  combattest::CombatScene scene(3);
  scene.sounds.reserve(1 << 16);
  scene.AddRunners(runners);
  constexpr int kGroups = 6;
  for (int g = 0; g < kGroups; ++g)
    scene.AddGroup(enemies / kGroups, {float(g % 3 - 1) * 3, 0, 24.0f + 4 * float(g / 3)}, charging ? 40 : 6,
                   charging ? 0.2f : 0);
  scene.EnterGame();
  scene.controller->moveSpeed = 0.0f;
  scene.Step(30);  // the copies are made and laid out; charging enemies have picked their runners
  for (auto _ : state) {
    scene.engine->Step();
    if (!charging) scene.controller->moveSpeed = 0;  // a charge contact would set it; none happens
  }
  state.counters["runners"] = runners;
  state.counters["enemies"] = double(enemies);
  state.counters["charging"] = double(GroupSpawner::enemyObjs.size());
}
BENCHMARK(BM_CombatFrame)->Args({1000, 300, 0})->Args({1000, 300, 1})->Unit(benchmark::kMicrosecond);

}  // namespace
