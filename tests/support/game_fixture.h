#pragma once
// The gameplay scene in a test: an engine with a fixed step, the real data files, a store the test
// can inspect, and helpers to find objects and press buttons by name.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/scene/game_bootstrap.h"
#include "platform/engine/engine.h"
#include "platform/store/store.h"

namespace testsupport {

// A MemoryStore that counts flushes.
class CountingStore final : public tv::Store {
 public:
  int GetInt(const std::string& key) override { return inner.GetInt(key); }
  void SetInt(const std::string& key, int value) override {
    ++writes;
    inner.SetInt(key, value);
  }
  std::string GetString(const std::string& key) override { return inner.GetString(key); }
  void SetString(const std::string& key, const std::string& value) override {
    ++writes;
    inner.SetString(key, value);
  }
  bool HasKey(const std::string& key) override { return inner.HasKey(key); }
  void Save() override { ++saves; }
  void DeleteKey(const std::string& key) override { inner.DeleteKey(key); }

  tv::MemoryStore inner;
  int saves = 0;
  int writes = 0;
};

class GameSceneTest : public ::testing::Test {
 protected:
  // Builds the engine and the game; the scene loads now unless `load` is false (seed keys first,
  // then call LoadScene()).
  void StartGame(bool load = true, uint64_t seed = 7);
  void LoadScene();
  void TearDown() override;

  // Runs frames until the first-frame starts have happened.
  void FirstFrame() { engine->Step(); }
  void StepSeconds(float s) { engine->StepSeconds(s); }

  tv::GameObject* Find(const std::string& name);  // includes inactive objects; fails the test if absent
  bool IsActive(const std::string& name);         // active in the hierarchy
  // Presses a button by its object name as a tap would; returns whether it was taken.
  bool Press(const std::string& name);
  int CountNamed(const std::string& name);

  int Int(const std::string& key) { return store.GetInt(key); }
  void SetInt(const std::string& key, int v) { store.SetInt(key, v); }

  CountingStore store;
  // Remote configuration and ad network settings for StartGame.
  services::ServicesOverrides services{.remoteConfigUrl = std::nullopt, .ads = "", .remoteConfigSettleFrames = 30};
  std::unique_ptr<tv::Engine> engine;
  std::unique_ptr<scene::GameBootstrap> game;
};

}  // namespace testsupport
