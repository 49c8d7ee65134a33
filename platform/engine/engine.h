#pragma once
// The engine: owns every scene object, runs the frame, loads scenes.
//
// Frame order (Engine::Step; pinned by tests/platform/engine/lifecycle_test.cpp):
//    1. pending scene load (LoadScene called during a frame, LoadSceneAsync)
//    2. main-thread dispatcher: work posted from other threads
//    3. input: queued pointer/key events applied, focus/pause changes delivered, UI pointer routing
//    4. Start of components that have not started
//    5. Update
//    6. routines waiting for the next frame, for time or for a condition; delayed destroys come due
//    7. tweens
//    8. physics step: bodies move, trigger enters are delivered
//    9. LateUpdate
//   10. render (the front-end's callback; nothing headless)
//   11. end-of-frame routines
//   12. deferred destroys: OnDisable, OnDestroy, routines end, handles read as none
//
// Objects created during a phase join the frame's lists but wait: a component created in Start or
// later starts (and first updates) next frame. Lists are walked by index and memory is freed only
// at step 12, so destroying, creating or reparenting from any hook is safe. DestroyImmediate inside
// a frame runs the hooks and makes handles read as none at once; the memory goes at step 12.
// LoadScene inside a frame (or inside any hook outside one) waits for step 1 of the next frame.
// An exception from a hook leaves Step at once; one from a resumed routine ends that routine and is
// rethrown by Step after step 12.
//
// Headless runs step with a fixed 1/60 s, so the same seed and inputs give the same run.

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/event.h"
#include "platform/engine/event_hub.h"
#include "platform/engine/game_object.h"
#include "platform/engine/routine.h"

namespace tv {

class Store;

// A subsystem that takes part in the frame (physics, tweens, UI routing). Registered at engine
// construction; reached through Engine::Module<T>().
class EngineModule {
 public:
  virtual ~EngineModule() = default;
  virtual void OnInput() {}
  virtual void OnTweens(float deltaTime, float unscaledDeltaTime) {}
  virtual void OnPhysics(float deltaTime) {}
  // After a scene's objects were destroyed and before the next one is built.
  virtual void OnSceneUnloaded() {}
  // Before an object's components are destroyed (at the end of a frame or at a scene unload).
  virtual void OnObjectDestroyed(GameObject* go) {}
};

struct EngineConfig {
  float fixedDeltaTime = 1.0f / 60.0f;
  uint64_t seed = 1;
};

class AsyncOperation {
 public:
  bool isDone = false;
  float progress = 0;
  Event<> completed;
};

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The running engine. There is one at a time.
  static Engine& Get();
  static Engine* Current();

  // One frame of the fixed step, or of a given real duration (the desktop loop).
  void Step();
  void Step(float realDeltaSeconds);
  void StepFrames(int frames);
  // Steps until pred() holds or maxFrames pass; returns whether it held.
  bool StepUntil(const std::function<bool()>& pred, int maxFrames);
  void StepSeconds(float seconds);
  bool inFrame() const { return inFrame_; }

  // Scenes.
  void RegisterScene(int buildIndex, std::function<void()> builder);
  void LoadScene(int buildIndex);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
  int activeSceneIndex() const { return activeScene_; }
  int sceneLoadCount() const { return sceneLoads_; }
  // Builds objects with Awake held back until the builder returns, as a scene load does (so a
  // builder can set fields after AddComponent and Awake sees them).
  void Build(const std::function<void()>& builder);
  Event<int> sceneLoaded;

  // Application.
  void SetApplicationFocus(bool focused);
  void SetApplicationPause(bool paused);
  bool applicationFocused() const { return focused_; }
  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // Store used by the game for persistent keys (not owned).
  void SetStore(Store* store) { store_ = store; }
  Store* store() const { return store_; }

  // The front-end's drawing, run at the render phase.
  std::function<void()> renderCallback;

  template <class T>
  T& Module() {
    auto it = modules_.find(std::type_index(typeid(T)));
    return *static_cast<T*>(it->second);
  }
  template <class T>
  T* FindModule() {
    auto it = modules_.find(std::type_index(typeid(T)));
    return it == modules_.end() ? nullptr : static_cast<T*>(it->second);
  }
  template <class T, class... Args>
  T& AddModule(Args&&... args) {
    auto m = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = m.get();
    modules_[std::type_index(typeid(T))] = raw;
    moduleList_.push_back(std::move(m));
    return *raw;
  }

  // Typed events between components (platform/engine/event_hub.h); lives as long as the engine.
  EventHub& events() { return events_; }

  RoutineScheduler& routines() { return routines_; }
  const EngineConfig& config() const { return config_; }

  // Time state (read through tv::Time).
  struct Clock {
    float deltaTime = 0, unscaledDeltaTime = 0, timeScale = 1;
    double time = 0, unscaledTime = 0, realtime = 0;
    uint64_t frameCount = 0;
    int targetFrameRate = 60;
  };
  Clock& clock() { return clock_; }

  // ---- used by GameObject / Component ----
  void OnObjectCreated(GameObject* go);
  void OnComponentAttached(Component* c);
  void ScheduleDestroy(GameObject* go, float delay);
  void ScheduleDestroy(Component* c);
  void DestroyNow(GameObject* go);
  void OnActiveChanged(GameObject* go, bool nowActive);
  void OnEnabledChanged(Component* c);
  GameObject* Clone(const GameObject* original, Transform* parent, const Vec3* worldPosition = nullptr,
                    const Quat* worldRotation = nullptr);
  void ForEachLive(const std::function<void(Component*)>& fn, bool includeInactive);
  // Every scene object (not templates), creation order, including those pending destruction.
  template <class F>
  void ForEachObject(F&& fn) const {
    for (const auto& o : owned_)
      if (!o->templateRoot_ && !o->isTemplate() && !o->destroyedNow_) fn(o.get());
  }
  size_t objectCount() const;
  bool deferringAwake() const { return deferAwake_ > 0; }

 private:
  void RunSceneLoad(int index);
  // Lists a new scene component: every component, and those with an Update or LateUpdate.
  void ListComponent(Component* c);
  void UnloadScene();
  void ActivateTree(GameObject* go);
  void AwakeAndEnable(Component* c);
  void Disable(Component* c);
  void DestroyTree(GameObject* go);
  void Teardown(GameObject* go);
  // retire: end the component's identity now (false inside a tree teardown, which retires the whole
  // tree once every hook of it ran).
  void TeardownComponent(Component* c, bool retire);
  void FlushDestroys();
  void DeliverFocus();
  void Compact();
  // True while some engine list is being walked or some hook runs: freeing memory or replacing the
  // scene must wait.
  bool Busy() const;
  void RunPendingLoad();
  void CompactIfIdle();

  EngineConfig config_;
  Clock clock_;
  RoutineScheduler routines_;
  std::unordered_map<int, std::function<void()>> scenes_;
  int activeScene_ = -1;
  int pendingScene_ = -1;
  std::vector<std::shared_ptr<AsyncOperation>> pendingAsync_;  // all complete at the next load
  std::vector<std::shared_ptr<AsyncOperation>> completing_;
  int sceneLoads_ = 0;

  std::vector<std::unique_ptr<GameObject>> owned_;  // every object, scene and template, creation order
  std::vector<Component*> components_;           // live scene components, creation order
  // The same, only those whose class has an Update (LateUpdate): the frame's passes walk these.
  std::vector<Component*> updaters_, lateUpdaters_;
  // The listing serials of owned_, components_, updaters_ and lateUpdaters_, index for index
  // (rising, as the lists keep their order): compaction finds the dead by serial without reading
  // the live entries.
  std::vector<uint64_t> ownedAt_, componentsAt_, updatersAt_, lateUpdatersAt_;
  uint64_t nextOwned_ = 1, nextListed_ = 1;
  std::vector<uint64_t> deadSerials_;
  std::vector<Component*> pendingStart_;
  std::vector<Component*> deferredAwake_;
  std::vector<Handle> destroyQueue_;           // objects, then their trees
  std::vector<Handle> componentDestroyQueue_;
  std::vector<Handle> delayedDestroys_;
  std::vector<GameObject*> teardown_;  // trees being torn down (nested teardowns stack up)
  int deferAwake_ = 0;
  int hooks_ = 0;  // Awake/OnEnable/OnDisable/OnDestroy calls in progress
  bool inFrame_ = false;
  bool dirty_ = false;  // torn-down objects wait for Compact
  // Torn down since the last Compact: only these can be dead, so Compact looks for nothing else.
  std::vector<Component*> deadComponents_;
  std::vector<GameObject*> deadObjects_;
  std::vector<GameObject*> loneOwners_;  // objects that lost a component destroyed on its own

  bool focused_ = true;
  bool paused_ = false;
  std::vector<std::pair<int, bool>> appEvents_;  // 0 focus, 1 pause
  bool quitRequested_ = false;
  Store* store_ = nullptr;

  EventHub events_;
  std::vector<std::unique_ptr<EngineModule>> moduleList_;
  std::unordered_map<std::type_index, EngineModule*> modules_;
};

// Modules register a factory once per process (a static initializer in the file that defines the
// module's accessor) with an order value; every new Engine creates one of each, and within every
// hook of the frame the modules run by increasing order (equal orders by name), whatever the order
// of static initialisation. The engine's own modules:
namespace module_order {
constexpr int kPhysics = 100;       // input: the grid follows moved colliders before pointers are routed
constexpr int kUi = 200;            // input: pointer routing; tweens: canvas layout and fades before tweens
constexpr int kTweens = 300;        // tweens: every running tween steps
constexpr int kAdNetwork = 400;     // input: the simulated ad network's due callbacks
constexpr int kRemoteConfig = 500;  // input: the remote configuration's due callbacks, after the ads'
}  // namespace module_order
bool RegisterModuleFactory(int order, const char* name, void (*factory)(Engine&));

// The registered modules by name, in the order they run.
std::vector<std::string> RegisteredModules();

class SceneManager {
 public:
  static void LoadScene(int buildIndex) { Engine::Get().LoadScene(buildIndex); }
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex) {
    return Engine::Get().LoadSceneAsync(buildIndex);
  }
  static int GetActiveSceneIndex() { return Engine::Get().activeSceneIndex(); }
};

class Application {
 public:
  static void Quit() { Engine::Get().Quit(); }
  static bool isFocused() { return Engine::Get().applicationFocused(); }
};

}  // namespace tv
