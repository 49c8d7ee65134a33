#pragma once
// A small squad scene for tests: the squad root (SquadController) whose child 1 is the runners'
// parent (SquadFormation, SquadDetection), a runner template (Runner, sphere collider, tag
// "Runner"), and helpers that place hazards, holes, keys, door pairs and trigger volumes on named
// layers. Every game static is reset on construction and on destruction.

#include <memory>
#include <string>

#include "game/squad/bonus_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/event_hub.h"
#include "platform/physics/physics.h"

class SquadController;
class SquadFormation;
class SquadDetection;
class Runner;
class Door;

namespace squadtest {

// Layer numbers the fixture uses.
enum Layer : int {
  kRunnerLayer = 8,
  kObstacle = 9,
  kHole = 10,
  kEnemy = 11,
  kGate = 12,
  kKey = 13,
  kDoor = 14,
  kBoss = 15,
  kTargetEnd = 16,
  kFinish = 17,
};

inline int Mask(int layer) { return 1 << layer; }

// The explosion colour runners start with (the squad colour).
inline constexpr tv::Color kSquadColor{0.1f, 0.3f, 0.9f, 1.0f};

// Resets the statics of every game component (the same registry the game start walks) and the
// platform settings the squad tests change (physics settings, host bridge).
void ResetSquadStatics();

// Owns a test's subscriptions on the hub.
struct HubListener : tv::Behaviour<HubListener> {};

struct SquadScene {
  explicit SquadScene(uint64_t seed = 1);
  ~SquadScene();

  std::unique_ptr<tv::Engine> engine;
  tv::GameObject* root = nullptr;
  tv::GameObject* runners = nullptr;
  tv::GameObject* runnerTemplate = nullptr;
  SquadController* controller = nullptr;
  SquadFormation* formation = nullptr;
  SquadDetection* detection = nullptr;

  // Runners made as door runners (listed, running) or bought runners.
  void AddRunners(int n);
  int RunnerCount() const;
  Runner* RunnerAt(int i) const;

  // Trigger volumes and hazards at a world position.
  tv::GameObject* AddBox(const std::string& name, int layer, tv::Vec3 position, tv::Vec3 size);
  tv::GameObject* AddSphere(const std::string& name, int layer, tv::Vec3 position, float radius);
  // A door pair across the road at z: two 4.8-wide trigger boxes on kDoor centred at x = -doorX
  // (left, created first) and +doorX (right).
  Door* AddDoorPair(float z, Bonus left, Bonus right, float doorX = 2.5f);

  // Subscribes a handler on the engine's hub, owned by this scene's listener object.
  template <class E, class F>
  void On(F&& handler) {
    tv::EventHub::Get().On<E>(Listener(), std::forward<F>(handler));
  }
  HubListener* Listener();

  // Enters GAME through the state machine's state field (no UIManager in this scene).
  void EnterGame();
  void Step(int frames = 1) { engine->StepFrames(frames); }

 private:
  tv::Ref<tv::GameObject> listener_;
};

}  // namespace squadtest
