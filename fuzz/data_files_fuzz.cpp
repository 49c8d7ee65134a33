// The game's data files, read the way start-up reads them: the input stands in for one of
// game.json or levels.json (chosen at build time), the other file is the game's own, and the whole
// start-up check runs (the files, every component's section, the road-piece templates).

#include <cstdint>
#include <filesystem>

#include "fuzz/fuzz_support.h"
#include "game/scene/game_bootstrap.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tv::Log::SetCapture([](const std::string&) {});
  const fs::path assets = fuzzsupport::WorkDir() / "assets";
  fs::create_directories(assets);
  for (const char* f : {"game.json", "levels.json", "remote_config.json"})
    fs::copy_file(fs::path(TARNVALE_ASSETS_DIR) / f, assets / f, fs::copy_options::overwrite_existing);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path assets = fuzzsupport::WorkDir() / "assets";
  fuzzsupport::WriteFile(assets / TARNVALE_FUZZ_FILE, data, size);
  fuzzsupport::ExpectOnlyDataErrors([&] {
    tv::Engine engine;
    scene::GameSetup setup;
    setup.memoryStore = true;
    setup.assetsDir = assets.string();
    setup.loadScene = false;
    setup.services.remoteConfigUrl = "";
    scene::GameBootstrap game(engine, setup);
  });
  return 0;
}
