#pragma once
// Test helpers for the engine suites: a component and a module that write every hook they receive
// into a shared log, and a component whose hooks are lambdas for one-off behaviour.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace tvtest {

using Log = std::vector<std::string>;

// Records "<label>.<Hook>" for every hook.
struct ProbeComponent : tv::Behaviour<ProbeComponent> {
  Log* log = nullptr;
  std::string label = "probe";
  int updates = 0;
  void Put(const char* hook) {
    if (log) log->push_back(label + "." + hook);
  }
  void Awake() override { Put("Awake"); }
  void OnEnable() override { Put("OnEnable"); }
  void Start() override { Put("Start"); }
  void Update() override {
    ++updates;
    Put("Update");
  }
  void LateUpdate() override { Put("LateUpdate"); }
  void OnDisable() override { Put("OnDisable"); }
  void OnDestroy() override { Put("OnDestroy"); }
};

struct ProbeModule : tv::EngineModule {
  explicit ProbeModule(Log* l) : log(l) {}
  Log* log;
  void OnInput() override { log->push_back("module.OnInput"); }
  void OnTweens(float, float) override { log->push_back("module.OnTweens"); }
  void OnPhysics(float) override { log->push_back("module.OnPhysics"); }
};

// A component whose hooks are set per test.
struct Script : tv::Behaviour<Script> {
  std::function<void(Script&)> awake, onEnable, start, update, lateUpdate, onDisable, onDestroy;
  int updates = 0;
  void Awake() override { if (awake) awake(*this); }
  void OnEnable() override { if (onEnable) onEnable(*this); }
  void Start() override { if (start) start(*this); }
  void Update() override {
    ++updates;
    if (update) update(*this);
  }
  void LateUpdate() override { if (lateUpdate) lateUpdate(*this); }
  void OnDisable() override { if (onDisable) onDisable(*this); }
  void OnDestroy() override { if (onDestroy) onDestroy(*this); }
};

inline Script* AddScript(const std::string& name, tv::Transform* parent = nullptr) {
  return tv::GameObject::Create(name, parent)->AddComponent<Script>();
}

}  // namespace tvtest
