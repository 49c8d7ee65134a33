/*
 * Builds one engine and one game per test on the fixture's own store, then drops both and puts the
 * static state back. StartGame must run before the helpers that step, load or count, because it
 * fills the pointers they use.
 */
#include "support/game_fixture.h"

#include "platform/engine/game_object.h"
#include "platform/services/host_bridge.h"
#include "platform/ui/button.h"

namespace testsupport {

void GameSceneTest::StartGame(bool load, uint64_t seed) {
  engine = std::make_unique<tv::Engine>(tv::EngineConfig{.seed = seed});
  scene::GameSetup setup;
  setup.store = &store;
  setup.loadScene = load;
  setup.services = services;
  game = std::make_unique<scene::GameBootstrap>(*engine, setup);
}

void GameSceneTest::LoadScene() { game->LoadGameplayScene(); }

void GameSceneTest::TearDown() {
  // The engine first: its teardown still runs on the test's store.
  engine.reset();
  game.reset();
  scene::GameBootstrap::ResetGameStatics();
  // Reachability is static, so a test that switched it off would otherwise leave the next one
  // offline.
  tv::Network::SetReachable(true);
}

tv::GameObject* GameSceneTest::Find(const std::string& name) {
  tv::GameObject* go = tv::FindObjectByName(name, true);
  EXPECT_NE(go, nullptr) << "no object named " << name;
  return go;
}

bool GameSceneTest::IsActive(const std::string& name) {
  tv::GameObject* go = Find(name);
  return go && go->activeInHierarchy();
}

bool GameSceneTest::Press(const std::string& name) {
  tv::GameObject* go = Find(name);
  if (!go) return false;
  tv::Button* b = go->GetComponent<tv::Button>();
  EXPECT_NE(b, nullptr) << name << " is not a button";
  // A failed EXPECT_NE lets the test run on, so the null check still has to guard the call.
  return b && b->Press();
}

int GameSceneTest::CountNamed(const std::string& name) {
  int n = 0;
  engine->ForEachObject([&](tv::GameObject* go) {
    // An object already marked for destruction does not count, even while the engine still visits
    // it.
    if (go->name == name && !go->pendingDestroy()) ++n;
  });
  return n;
}

}  // namespace testsupport
