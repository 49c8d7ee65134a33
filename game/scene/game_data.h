#pragma once
// The game's data files, read and checked once at start-up:
//   assets/game.json    the values the scene editor would hold (speeds, rewards, road width, layers…)
//   assets/levels.json  the road-piece templates ("chunks") and the authored level sequences
// Every bad value stops start-up with a data::DataError naming the file, the JSON path inside it and
// what was expected.

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/audio/sound_play_time.h"
#include "game/data/json_reader.h"
#include "game/level/piece_kind.h"
#include "platform/engine/math.h"

namespace scene {

using pieces::LayerTable;
using pieces::PieceSpec;

struct GameConfig {
  nlohmann::json doc;  // the whole file, for components that read their own section
  std::string file;

  float roadWidth = 10;
  tv::Color roadColor{0.5f, 0.5f, 0.55f, 1};
  tv::Color roadEdgeColor{0.9f, 0.9f, 0.9f, 1};

  bool roadDebug = false;
  int levelToPlay = 0;

  tv::Vec3 cameraPosition{0, 16, -14};
  tv::Vec3 cameraEuler{38, 0, 0};
  float cameraFieldOfView = 60;

  float coinsMultiplyLvlComplete = 1;
  float coinsMultiplyGOver = 2;
  int totalRunnerLimit = 10;
  float shieldOnSeconds = 10;

  bool isTestAds = true;
  bool isNativeAdGameover = true;
  bool isNativeAdExitgame = true;
  int nativeCoinPool = 5;

  struct SoundEntry {
    std::string name;
    bool music = false;
    std::string clip;
    float length = 1;
    bool loop = false;
  };
  std::vector<SoundEntry> sounds;
  // Timed sound players of effect objects by name ("fireworks", "bossFight").
  std::map<std::string, SoundPlayerSpec> soundPlayers;

  std::string privacyPolicySite;
  LayerTable layers;

  data::JsonReader Root() const { return data::JsonReader(doc, file); }
};

struct ChunkSpec {
  std::string name;
  float length = 0;
  std::vector<PieceSpec> pieces;
  bool hasFortress = false;  // holds a piece of a kind that ends a level
};

struct LevelSpec {
  std::string name;
  std::vector<int> chunks;  // indices into LevelLibrary::chunks
};

struct LevelLibrary {
  nlohmann::json doc;
  std::string file;
  std::vector<ChunkSpec> chunks;
  int finishChunk = -1;
  std::vector<LevelSpec> levels;

  int ChunkIndex(const std::string& name) const;
  data::JsonReader PieceReader(const PieceSpec& piece) const;
};

// Parse and check. `displayName` is what errors call the file ("assets/game.json").
GameConfig ParseGameConfig(const nlohmann::json& doc, const std::string& displayName);
LevelLibrary ParseLevelLibrary(const nlohmann::json& doc, const std::string& displayName);
GameConfig LoadGameConfig(const std::string& path, const std::string& displayName);
LevelLibrary LoadLevelLibrary(const std::string& path, const std::string& displayName);

// The looping-motion kinds by the names used in levels.json ("SpikeMove", "Hammer", …).
int AnimationKindFromName(const std::string& name);  // -1 when unknown

}  // namespace scene
