#include "game/squad/squad_formation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "game/flow/static_state.h"
#include "game/flow/ui_manager.h"
#include "game/squad/runner.h"
#include "game/squad/squad_media.h"

using Corvane::UIManager;

bool SquadFormation::isRunnerPointEnd = false;

void SquadFormation::ResetStatics() { isRunnerPointEnd = false; }
const bool kStatics = game::RegisterStaticReset("SquadFormation", &SquadFormation::ResetStatics);

tv::Vec3 SquadFormation::SpiralSlot(int n, float radiusFactor, float angleFactor) {
  // 137.5 degrees per step, converted with 0.017453292 per degree.
  const float theta = angleFactor * 137.5f * 0.017453292f * float(n);
  const float r = radiusFactor * std::sqrt(float(n));
  return tv::Vec3(r * std::cos(theta), 0.0f, r * std::sin(theta));
}

float SquadFormation::ShieldBubbleScale(int runners) {
  if (runners < 10) return 0.6f;
  if (runners < 50) return 0.7f;
  if (runners < 100) return 0.9f;
  if (runners < 150) return 1.0f;
  return 1.25f;
}

void SquadFormation::Start() {
  // The first pass runs at once, before the latches are cleared, as the routine starts.
  StartRoutine(FormationRoutine());
  isFinishLineReached = false;
  isRunnerPointEnd = false;
}

tv::Routine SquadFormation::FormationRoutine() {
  for (;;) {
    if (!isRunnerPointEnd && !Runner::isAttacking && UIManager::IsGame()) {
      SpiralPlacement();
    } else {
      EndPointBranches();
    }
    UpdateLabel();
    co_await tv::NextFrame();
  }
}

void SquadFormation::SpiralPlacement() {
  tv::Transform* t = transform();
  const int count = t->childCount();
  // The slots depend only on their number and the two factors: kept until a factor changes.
  if (std::bit_cast<uint32_t>(radiusFactor) != std::bit_cast<uint32_t>(slotsRadius_) ||
      std::bit_cast<uint32_t>(angleFactor) != std::bit_cast<uint32_t>(slotsAngle_)) {
    slots_.clear();
    slotsRadius_ = radiusFactor;
    slotsAngle_ = angleFactor;
  }
  if (slots_.size() < size_t(count)) {
    if (slots_.capacity() < size_t(count)) slots_.reserve(std::max<size_t>(size_t(count), 1024));
    while (slots_.size() < size_t(count)) slots_.push_back(SpiralSlot(int(slots_.size()) + 1, radiusFactor, angleFactor));
  }
  for (int i = 0; i < count; ++i) {
    tv::Transform* child = t->GetChild(i);
    const tv::Vec3 target = slots_[size_t(i)];
    const tv::Vec3 current = child->localPosition();
    child->SetLocalPosition(current + 0.1f * (target - current));
  }
}

float SquadFormation::GetSquadRadius() const { return radiusFactor * std::sqrt(float(RunnerCount())); }

void SquadFormation::UpdateLabel() {
  const int count = RunnerCount();
  tv::TextLabel3D* label = squadAmountText.get();
  if (!label) return;
  if (count <= 0) {
    // Hidden on every pass of an empty squad, so a frame shown again from outside (the run's start
    // shows it) goes straight back.
    if (tv::Transform* frame = label->transform()->parent()) frame->gameObject()->SetActive(false);
    shownCount_ = count;
    return;
  }
  if (count == shownCount_) return;
  shownCount_ = count;
  squad_media::SetLabelText(*label, count);
}

Runner* SquadFormation::SpawnRunner() {
  Runner* prefab = runnerPrefab.get();
  if (!prefab) return nullptr;
  tv::GameObject* go = tv::Instantiate(prefab->gameObject(), transform());
  go->name = "Runner_" + std::to_string(go->transform()->GetSiblingIndex());
  return go->GetComponent<Runner>();
}

void SquadFormation::AddRunners(int amount) {
  for (int i = 0; i < amount; ++i) {
    Runner* r = SpawnRunner();
    if (!r) return;
    Runner::runnerObjs.push_back(r->gameObject());
    r->StartRunning();
  }
}

void SquadFormation::AddRunnersCash(int amount) {
  for (int i = 0; i < amount; ++i)
    if (!SpawnRunner()) return;
}

void SquadFormation::DestroyRunners(int amount) {
  tv::Transform* t = transform();
  // Destruction waits for the end of the frame, so the indices stay put through the loop.
  for (int i = 0; i < amount && i < t->childCount(); ++i) tv::Destroy(t->GetChild(i)->gameObject());
}

void SquadFormation::RunnerShieldBubble() {
  tv::GameObject* bubble = shieldBubble.get();
  if (!bubble) return;
  bubble->SetActive(true);
  // Sized for the crowd as it will be: runners a door has just removed leave only at the end of
  // the frame, but the bubble is meant for the count after the door.
  int count = 0;
  for (const tv::Transform* t : transform()->children()) count += t->gameObject()->pendingDestroy() ? 0 : 1;
  squad_media::ScaleTo(bubble->transform(), ShieldBubbleScale(count), 0.5f);
}
