/*
 * Turns a level index into a row of road pieces parented to this object. Awake loads the index
 * before Start subscribes to the UI events and builds the first road. Completing a level only
 * advances and stores the index; the road changes when the next-level event calls SpawnLevel. A
 * retry instead rebuilds from levelChunks, which holds templates rather than spawned copies.
 */
#include "game/level/road_manager.h"

#include "game/flow/prefs_manager.h"
#include "game/flow/static_state.h"
#include "game/flow/ui_manager.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/store/player_prefs.h"

namespace Corvane {

tv::Ref<RoadManager> RoadManager::instance;
int RoadManager::randomLevelno = 0;

void RoadManager::ResetStatics() {
  instance.Reset();
  randomLevelno = 0;
}
const bool kStatics = game::RegisterStaticReset("RoadManager", &RoadManager::ResetStatics);

void RoadManager::Awake() { level = tv::PlayerPrefs::GetInt(PrefsManager::LEVELKEY); }

void RoadManager::Start() {
  instance = this;
  levelCompleteToken_ = UIManager::onLevelCompleteSet.Add([this] { IncreaseLevelIndex(); }, this);
  nextToken_ = UIManager::onNextLevelButtonPressed.Add([this] { SpawnLevel(); }, this);
  retryToken_ = UIManager::onRetryButtonPressed.Add([this] { RetryLevel(); }, this);
  subscribed_ = true;
  SpawnLevel();
}

void RoadManager::OnDestroy() {
  // Destroyed before Start ran, the object has no tokens to remove.
  if (subscribed_) {
    UIManager::onLevelCompleteSet.Remove(levelCompleteToken_);
    UIManager::onNextLevelButtonPressed.Remove(nextToken_);
    UIManager::onRetryButtonPressed.Remove(retryToken_);
    subscribed_ = false;
  }
  // A newer manager may have taken the slot in its own Start; its reference must survive.
  if (instance.get() == this) instance.Reset();
}

void RoadManager::SpawnLevel() {
  ClearLevel();
  levelChunks.clear();
  spawnPos = tv::Vec3(0);
  if (levelSequences.empty()) {
    // Outside the data model; the data loader refuses such a file, so this is a wiring mistake.
    tv::Log::Error("road: no level sequences to build");
    return;
  }
  const int n = DEBUG ? levelToPlay : level;
  const int count = int(levelSequences.size());
  // With three sequences, indices 0 to 2 are played in order and 3 onwards falls through to the
  // branches below.
  if (n >= 0 && n < count) {
    SpawnLevelSequence(n);
  } else if (UIManager::isGameOverRetry) {
    // Past the last authored level after a game over: replay the sequence drawn last time.
    SpawnLevelSequence(randomLevelno >= 0 && randomLevelno < count ? randomLevelno : 0);
  } else {
    SpawnLevelSequence(tv::Random::Range(0, count));
  }
}

void RoadManager::SpawnLevelSequence(int currentLevel) {
  randomLevelno = currentLevel;
  for (const tv::Ref<RoadChunk>& chunk : levelSequences[size_t(currentLevel)].chunks) {
    RoadChunk* tpl = chunk.get();
    // An empty reference is skipped and leaves no gap.
    if (!tpl) continue;
    tv::Instantiate(tpl->gameObject(), spawnPos, tv::QuatIdentity(), transform());
    levelChunks.push_back(chunk);
    // Lengths 10 and 20 put the pieces at z 0 and 10, and finishPos at 30.
    spawnPos.z += tpl->length;
  }
  levelChunks.push_back(finishChunk);
  finishPos = spawnPos;
}

// Reads neither level nor the sequences, so it repeats the same road even after the index has
// advanced; finishPos stays as it was.
void RoadManager::RetryLevel() {
  ClearLevel();
  spawnPos = tv::Vec3(0);
  for (const tv::Ref<RoadChunk>& chunk : levelChunks) {
    RoadChunk* tpl = chunk.get();
    if (!tpl) continue;
    tv::Instantiate(tpl->gameObject(), spawnPos, tv::QuatIdentity(), transform());
    spawnPos.z += tpl->length;
  }
}

void RoadManager::IncreaseLevelIndex() {
  level = level + 1;
  tv::PlayerPrefs::SetInt(PrefsManager::LEVELKEY, level);
}

void RoadManager::ClearLevel() {
  tv::Transform* t = transform();
  while (t->childCount() > 0) {
    tv::GameObject* child = t->GetChild(0)->gameObject();
    // Detaching lowers childCount at once, so the loop ends even if destruction is deferred.
    child->transform()->SetParent(nullptr);
    tv::Destroy(child);
  }
}

tv::Vec3 RoadManager::GetFinishPosition() {
  RoadManager* rm = instance.get();
  return rm ? rm->finishPos : tv::Vec3(0);
}

}  // namespace Corvane
