#include "game/scene/game_bootstrap.h"

#include <filesystem>
#include <stdexcept>

#include "game/flow/prefs_manager.h"
#include "game/flow/static_state.h"
#include "game/scene/game_data.h"
#include "game/scene/gameplay_scene.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/physics/layer_mask.h"
#include "platform/store/sqlite_store.h"
#include "platform/store/store.h"

namespace scene {

struct GameBootstrap::Impl {
  GameConfig config;
  LevelLibrary levels;
  std::unique_ptr<tv::Store> store;  // owned, unless the caller brought one
  tv::Store* activeStore = nullptr;
  SceneAssets assets;
};

namespace {

// Names the physics layers the game's data uses; a clash (two names on one layer) is a data error.
void ApplyLayers(const GameConfig& cfg) {
  tv::LayerMask::ResetNames();
  for (const auto& [name, index] : cfg.layers.byName) {
    try {
      tv::LayerMask::SetLayerName(index, name);
    } catch (const std::exception& e) {
      throw data::DataError(cfg.file + ": /layers/" + name + ": " + e.what());
    }
  }
}

}  // namespace

GameBootstrap::GameBootstrap(tv::Engine& engine, GameSetup setup) : engine_(engine), impl_(std::make_unique<Impl>()) {
  const std::filesystem::path assets(setup.assetsDir);
  // Both files are read and checked before anything else changes.
  // Errors name the files as the player's folder holds them: "assets/…" for the game's own data,
  // the full path for data read from elsewhere.
  const bool own = std::filesystem::weakly_canonical(assets) == std::filesystem::weakly_canonical(TARNVALE_ASSETS_DIR);
  auto shown = [&](const char* file) { return own ? std::string("assets/") + file : (assets / file).string(); };
  if (setup.configPatch.is_null()) {
    impl_->config = LoadGameConfig((assets / "game.json").string(), shown("game.json"));
  } else {
    nlohmann::json doc = data::LoadJsonFile((assets / "game.json").string(), shown("game.json"));
    doc.merge_patch(setup.configPatch);
    impl_->config = ParseGameConfig(doc, setup.configPatchSource + " over " + shown("game.json"));
  }
  impl_->levels = LoadLevelLibrary((assets / "levels.json").string(), shown("levels.json"));
  const services::ServicesConfig servicesConfig =
      services::ReadServicesConfig(data::JsonReader(impl_->config.doc, impl_->config.file), setup.assetsDir);
  ApplyLayers(impl_->config);

  tv::Store* store = setup.store;
  if (store) {
    // The caller's store.
  } else if (setup.memoryStore) {
    impl_->store = std::make_unique<tv::MemoryStore>();
  } else {
    if (setup.dataDir.empty()) throw std::invalid_argument("GameSetup: give a dataDir, a store, or memoryStore");
    std::string report;
    // From a damaged file the catalogue's keys are carried out first, the level and the coins ahead.
    impl_->store = tv::OpenPrefsStore(setup.dataDir, &report, {.keysFirst = Corvane::StoredKeyNames()});
  }
  if (!store) store = impl_->store.get();
  impl_->activeStore = store;
  engine_.SetStore(store);
  if (setup.seed != 0) tv::Random::InitState(setup.seed);
  services::ConfigureServices(servicesConfig, setup.services, setup.assetsDir);

  ResetGameStatics();
  impl_->assets.config = &impl_->config;
  impl_->assets.levels = &impl_->levels;
  impl_->assets.chunkTemplates = BuildChunkTemplates(impl_->config, impl_->levels);
  const SceneAssets* sceneAssets = &impl_->assets;
  engine_.RegisterScene(0, [sceneAssets] { BuildGameplayScene(*sceneAssets); });
  if (setup.loadScene) LoadGameplayScene();
}

GameBootstrap::~GameBootstrap() {
  if (tv::Engine::Current() == &engine_ && engine_.store() == impl_->activeStore) engine_.SetStore(nullptr);
}

void GameBootstrap::LoadGameplayScene() { engine_.LoadScene(0); }

tv::Store& GameBootstrap::store() { return *impl_->activeStore; }
const GameConfig& GameBootstrap::config() const { return impl_->config; }
const LevelLibrary& GameBootstrap::levels() const { return impl_->levels; }

void GameBootstrap::ResetGameStatics() { game::ResetStatics(); }

}  // namespace scene
