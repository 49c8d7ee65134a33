#pragma once
// Starting the game: opens the player's store, loads and checks the data files, registers the
// gameplay scene (build index 0) and loads it. The desktop front-end, the scenario runner, the bot
// and the tests all start the game through this one class, so they run the same scene.
//
//   tv::Engine engine({.seed = 7});
//   scene::GameBootstrap game(engine, {.memoryStore = true});
//   engine.Step();   // first frame: MENU, road built
//
// A bad data file throws data::DataError naming the file, the path inside it and what was expected;
// nothing is registered in that case.

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "game/services/services_config.h"
#include "platform/engine/engine.h"

namespace scene {

struct GameConfig;
struct LevelLibrary;

struct GameSetup {
  // Where prefs.db lives; ignored when memoryStore is set. Must exist.
  std::string dataDir;
  // Keep the player's keys in memory only (tests, throw-away bot runs).
  bool memoryStore = false;
  // Or run on a store the caller owns (tests that watch the writes); it must outlive the game.
  tv::Store* store = nullptr;
  // Folder holding game.json and levels.json.
  std::string assetsDir = TARNVALE_ASSETS_DIR;
  // Settings laid over game.json as a JSON merge patch (scripted runs tune a value); null: none.
  // Errors in the result name `configPatchSource` ("run.json: /tuning") as well as the file.
  nlohmann::json configPatch{};
  std::string configPatchSource{};
  // Seeds tv::Random once at start-up (the engine's own seed is used when 0).
  uint64_t seed = 0;
  // Load scene 0 at once (the usual case). Tests that seed the store first pass false and call
  // LoadGameplayScene() themselves.
  bool loadScene = true;
  // The remote-configuration address and the ad network's settings over assets/game.json. Headless
  // runs settle the remote configuration at a fixed frame so they repeat frame for frame; the
  // window takes results as they come (remoteConfigSettleFrames 0).
  services::ServicesOverrides services{.remoteConfigUrl = std::nullopt, .ads = "", .remoteConfigSettleFrames = 30};
};

// Keep the bootstrap alive as long as the engine may load scene 0: the registered builder reads the
// data it owns.
class GameBootstrap {
 public:
  GameBootstrap(tv::Engine& engine, GameSetup setup);
  ~GameBootstrap();
  GameBootstrap(const GameBootstrap&) = delete;
  GameBootstrap& operator=(const GameBootstrap&) = delete;

  // Loads build index 0 now (the first frame then runs every Start).
  void LoadGameplayScene();

  tv::Engine& engine() { return engine_; }
  tv::Store& store();
  const GameConfig& config() const;
  const LevelLibrary& levels() const;

  // Clears every static field of the game's components (process-wide state) through the one
  // registry of game/flow/static_state.h, so a test can start a fresh engine as if the process had
  // just started. The constructor runs it before the scene is first built.
  static void ResetGameStatics();

 private:
  struct Impl;
  tv::Engine& engine_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace scene
