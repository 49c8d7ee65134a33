// One engine frame of a running squad against its runner count, on a road with hazards and enemies
// ahead, with a finger steering.
//
//   build/<preset>/bench/squad_bench
//
// BM_SquadFrame/N: N runners in formation, each running its five contact checks; the squad moves,
// steers and looks for doors, the boss area, the end trigger and the finish line. Counters:
// per_runner, the frame time divided by the runner count (flat when the frame grows linearly with
// the crowd), and the runner count.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "game/flow/ui_manager.h"
#include "game/squad/door.h"
#include "game/squad/runner.h"
#include "game/squad/slide_input.h"
#include "game/squad/squad_controller.h"
#include "game/squad/squad_detection.h"
#include "game/squad/squad_formation.h"
#include "game/squad/squad_statics.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/media/animator.h"
#include "platform/physics/physics.h"

namespace {

enum Layer : int { kRunner = 8, kObstacle, kHole, kEnemy, kGate, kKey, kDoor, kBoss, kTargetEnd, kFinish };
int Mask(int l) { return 1 << l; }

struct Scene {
  std::unique_ptr<tv::Engine> engine;
  tv::GameObject* root = nullptr;

  explicit Scene(int runners) {
    ResetSquadStatics();
    Corvane::UIManager::ResetStatics();
    engine = std::make_unique<tv::Engine>(tv::EngineConfig{.seed = 3});
    tv::GameObject* tpl = tv::GameObject::CreateTemplate("Runner");
    tpl->tag = "Runner";
    tpl->layer = kRunner;
    auto* col = tpl->AddComponent<tv::SphereCollider>();
    col->radius = 0.25f;
    col->isTrigger = true;
    tv::GameObject* figure = tv::GameObject::Create("Figure", tpl->transform());
    auto* anim = figure->AddComponent<tv::Animator>();
    Runner* r = tpl->AddComponent<Runner>();
    r->collider = col;
    r->animator = anim;
    r->obstaclesLayer = Mask(kObstacle);
    r->pathHoleLayer = Mask(kHole);
    r->enemylayer = Mask(kEnemy);
    r->doorOpenLayer = Mask(kGate);
    r->keyRewardLayer = Mask(kKey);

    SquadFormation* formation = nullptr;
    SquadController* controller = nullptr;
    engine->Build([&] {
      root = tv::GameObject::Create("Squad");
      tv::GameObject::Create("Label", root->transform());
      tv::GameObject* parent = tv::GameObject::Create("Runners", root->transform());
      controller = root->AddComponent<SquadController>();
      formation = parent->AddComponent<SquadFormation>();
      auto* detection = parent->AddComponent<SquadDetection>();
      controller->squadFormation = formation;
      formation->runnerPrefab = r;
      detection->squadFormation = formation;
      detection->doorLayer = Mask(kDoor);
      detection->bossLayer = Mask(kBoss);
      detection->targetEnd = Mask(kTargetEnd);
      detection->finishLine = Mask(kFinish);
      auto* slide = root->AddComponent<Corvane::SlideInput>();
      controller->slideInputRef = slide;
      tv::Ref<SquadController> ctl(controller);
      slide->onMouseDown.Add([ctl] { ctl->StoreClickedPosition(); });
      slide->onMouseDrag.Add([ctl](tv::Vec2 v) { ctl->GetSlideValue(v); });
    });
    formation->AddRunners(runners);
    // A long road of hazards beyond reach, enemies within the scan, a door pair far ahead.
    auto box = [](int layer, tv::Vec3 p, tv::Vec3 size) {
      tv::GameObject* go = tv::GameObject::Create("Piece");
      go->layer = layer;
      go->transform()->SetPosition(p);
      auto* b = go->AddComponent<tv::BoxCollider>();
      b->size = size;
      b->isTrigger = true;
    };
    for (int i = 0; i < 200; ++i) {
      box(kObstacle, {float(i % 3) * 3 - 3, 0.5f, 200.0f + 4 * i}, {1.5f, 1, 1});
      box(kHole, {float(i % 2) * 4 - 2, 0, 202.0f + 4 * i}, {3, 0.6f, 2});
    }
    for (int i = 0; i < 20; ++i) box(kEnemy, {float(i % 5) - 2, 0.5f, 40.0f + i}, {0.8f, 1, 0.8f});
    box(kDoor, {-2.5f, 1.5f, 180}, {4.8f, 3, 0.3f});
    box(kDoor, {2.5f, 1.5f, 180}, {4.8f, 3, 0.3f});
    Corvane::UIManager::gameState = Corvane::UIManager::GameState::GAME;
    controller->moveSpeed = 0.5f;  // stays clear of the hazards for the whole measurement
    tv::Input::QueuePointerDown({270, 300}, true);
    engine->StepFrames(120);
  }
  ~Scene() {
    engine.reset();
    ResetSquadStatics();
    Corvane::UIManager::ResetStatics();
  }
};

void BM_SquadFrame(benchmark::State& state) {
  const int runners = int(state.range(0));
  Scene scene(runners);
  int f = 0;
  for (auto _ : state) {
    tv::Input::QueuePointerMove({270.0f + ((f++ / 30) % 2 ? -150.0f : 150.0f), 300});
    scene.engine->Step();
  }
  state.counters["runners"] = runners;
  // Seconds of frame per runner: flat across the counts when the frame grows linearly.
  state.counters["per_runner"] = benchmark::Counter(double(state.iterations()) * runners,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SquadFrame)->Arg(100)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
