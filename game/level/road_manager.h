#pragma once
// Builds the current level's road: picks a sequence by the stored level index (or a random one past
// the last authored level), spawns its pieces end to end along +z under itself, remembers where the
// road ends for the progress bar, and advances the stored level when a level is completed.

#include <vector>

#include "game/level/level_sequence.h"
#include "game/level/road_chunk.h"
#include "platform/engine/event.h"
#include "platform/engine/game_object.h"

namespace Corvane {

class RoadManager : public tv::Behaviour<RoadManager> {
 public:
  // Editor values.
  bool DEBUG = false;
  int levelToPlay = 0;
  tv::Ref<RoadChunk> finishChunk;
  std::vector<LevelSequence> levelSequences;

  // Run time.
  int level = 0;
  std::vector<tv::Ref<RoadChunk>> levelChunks;
  tv::Vec3 spawnPos{0};
  tv::Vec3 finishPos{0};

  static tv::Ref<RoadManager> instance;
  // The sequence built last; survives scene reloads so a game over past the last authored level
  // replays the same random sequence.
  static int randomLevelno;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void SpawnLevel();
  void SpawnLevelSequence(int currentLevel);
  void RetryLevel();
  void IncreaseLevelIndex();
  void ClearLevel();
  static tv::Vec3 GetFinishPosition();

  static void ResetStatics();

 private:
  tv::EventToken levelCompleteToken_ = 0, nextToken_ = 0, retryToken_ = 0;
  bool subscribed_ = false;
};

}  // namespace Corvane
