#pragma once
// The gameplay scene (build index 0): the service objects that survive reloads, the camera, the road
// manager with the authored sequences, the squad's root, the economy and sound components, the state
// machine with its five canvases (MENU, GAME, LEVELCOMPLETE, GAMEOVER, SETTINGS) and the in-play
// controls. Objects carry names a test or a scenario finds them by ("StartButton", "NextButton",
// "RetryButton", "PlayButton", "SettingsButton", "SettingsCloseButton", …).

#include <vector>

#include "game/level/road_chunk.h"
#include "game/scene/game_data.h"

namespace scene {

struct SceneAssets {
  const GameConfig* config = nullptr;
  const LevelLibrary* levels = nullptr;
  // One template per chunk of the library, in library order.
  std::vector<tv::Ref<Corvane::RoadChunk>> chunkTemplates;
};

// Road-piece templates, built once per engine: they live outside every scene.
std::vector<tv::Ref<Corvane::RoadChunk>> BuildChunkTemplates(const GameConfig& config, const LevelLibrary& levels);

// Composes scene 0. Run inside a scene load (Engine::RegisterScene), so Awake sees the fields set
// here.
void BuildGameplayScene(const SceneAssets& assets);

}  // namespace scene
