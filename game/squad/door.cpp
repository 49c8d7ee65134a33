#include "game/squad/door.h"

#include "game/squad/squad_media.h"

void Door::RemapRefs(const tv::CloneMap& map) {
  map.RemapAll(doorsColliders);
  map.Remap(rightDoorText);
  map.Remap(leftDoorText);
}

void Door::Start() {
  if (randomBonuses) SetRandomBonuses();
  ConfigureBonusTexts();
}

void Door::SetRandomBonuses() {
  // Right first, then left: the order the draws are taken in is part of a seeded run.
  rightBonus = BonusManager::GetRandomBonus();
  leftBonus = BonusManager::GetRandomBonus();
}

void Door::ConfigureBonusTexts() {
  if (tv::TextLabel3D* t = rightDoorText.get()) squad_media::SetLabelText(*t, BonusManager::GetBonusString(rightBonus));
  if (tv::TextLabel3D* t = leftDoorText.get()) squad_media::SetLabelText(*t, BonusManager::GetBonusString(leftBonus));
}

void Door::DisableDoors() {
  for (auto& c : doorsColliders)
    if (tv::Collider* col = c.get()) col->SetEnabled(false);
}

const Bonus& Door::BonusFor(const tv::Collider& collidedDoor) const {
  return collidedDoor.transform()->position().x > 0 ? rightBonus : leftBonus;
}

void Door::Consume(tv::Collider* collidedDoor) {
  DisableDoors();
  // Sink the touched door 2.5 below where it stood when the pair was first touched: both
  // operations run in the same frame and aim at the same end height, so it sinks once.
  tv::Transform* t = collidedDoor->transform();
  if (!sinkTarget_ || sunk_ != collidedDoor->transform()) {
    sunk_ = t;
    sinkY_ = t->localPosition().y - 2.5f;
    sinkTarget_ = true;
  }
  squad_media::MoveLocalY(t, sinkY_, 0.4f);
}

int Door::GetRunnersAmountToAdd(tv::Collider* collidedDoor, int currentRunnersAmount) {
  if (!collidedDoor) return 0;
  Consume(collidedDoor);
  return BonusManager::GetRunnersAmountToAdd(currentRunnersAmount, BonusFor(*collidedDoor));
}

std::pair<bool, int> Door::GetRunnersAmountToSubtract(tv::Collider* collidedDoor, int currentRunnersAmount) {
  if (!collidedDoor) return {false, 0};
  Consume(collidedDoor);
  return BonusManager::GetRunnersAmount(currentRunnersAmount, BonusFor(*collidedDoor));
}
